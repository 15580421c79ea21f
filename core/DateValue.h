// Date values: a local date and time as an OLE Automation day number, to the second.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class OsLayer;

// Calendar parts as they travel between the date value, the time-stamp conversion and
// the pickers. Same fields as the Windows structure of that name.
struct SYSTEMTIME {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// A file time: 100-nanosecond intervals since 1601-01-01 00:00:00 UTC.
struct FILETIME {
    uint64_t nTicks = 0;
};

// Converts POSIX seconds (and nanoseconds) since 1970 UTC to a file time.
// Returns false for a moment before 1601.
bool FileTimeFromUnix(int64_t nSeconds, int64_t nNanoseconds, FILETIME& ft);

// Local calendar parts to seconds since 1970 UTC with one fixed offset east of UTC: the way
// back of FromFileTime with that offset.
int64_t UtcSecondsFromLocal(const SYSTEMTIME& st, int64_t nUtcOffsetSeconds);

// Day number 0 is 30 December 1899. Before that day the whole part, rounded toward zero,
// names the day and the fraction is still the (positive) time of day, so 29 December 1899
// 06:00 is -1.25. All arithmetic goes through the linear day count, which is continuous.
class CDateValue {
public:
    enum DateStatus : int32_t { valid = 0, invalid = 1 };

    CDateValue() = default;
    CDateValue(double dDayNumber, DateStatus status) : m_dt(dDayNumber), m_status(status) {}

    // Joins calendar parts. The value is valid only if it names a real date and time in
    // the years 100 to 9999 (the split gives back exactly the parts); returns that.
    bool SetParts(uint16_t nYear, uint16_t nMonth, uint16_t nDay, uint16_t nHour, uint16_t nMinute,
                  uint16_t nSecond);
    // As SetParts; day of week and milliseconds are ignored.
    bool FromSystemTime(const SYSTEMTIME& st);
    // UTC file time to local time with the offset in force now (whole seconds, cut).
    bool FromFileTime(OsLayer& os, const FILETIME& ft);
    // The same with a given offset east of UTC, for callers that convert many times in a row.
    bool FromFileTime(const FILETIME& ft, int64_t nUtcOffsetSeconds);
    // The current local time to the whole second; invalid if the clock cannot be converted.
    static CDateValue Now(OsLayer& os);

    // Moved by seconds (negative = earlier). Always valid; the operand's status is not looked at.
    CDateValue Shifted(int32_t nSeconds) const;
    // to - from in whole seconds, halves away from zero, clamped to the 32-bit range.
    // The callers check both statuses first.
    static int32_t SecondsBetween(const CDateValue& from, const CDateValue& to);

    // Parts after rounding to the nearest second; -1 when invalid or out of range.
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;

    // Fills st (day of week included, milliseconds 0). False, st untouched, when the value
    // is invalid or lies outside the years 100 to 9999.
    bool ToSystemTime(SYSTEMTIME& st) const;

    // Expands a strftime pattern in the C locale. "Invalid DateTime" when the value is
    // invalid or cannot be split; the empty text when the result would exceed 255 characters.
    std::u16string Format(std::u16string_view pattern) const;
    // The same text appended to out (nothing appended in the 255 case), so that callers that
    // format many values can reuse one buffer. False when "Invalid DateTime" was appended.
    bool FormatTo(std::u16string_view pattern, std::u16string& out) const;

    double GetDayNumber() const { return m_dt; }
    DateStatus GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == valid; }
    void SetStatus(DateStatus status) { m_status = status; }

private:
    double m_dt = 0.0;
    DateStatus m_status = valid;
};

// The display form of dates in both previews.
inline constexpr std::u16string_view kDisplayDateFormat = u"%d.%m.%Y %H:%M:%S";

// Why a time stamp could not be formed. The two errors must stay apart: a field out of
// range is a plain failure, a moment outside the time stamp's range an invalid argument.
enum class TimeStampError { none, fail, invalidArg };

struct TimeStampResult {
    int64_t nTime = 0;  // seconds since 1970-01-01 00:00:00 UTC
    TimeStampError error = TimeStampError::none;
};

// Local calendar parts to a time stamp, daylight saving decided by the zone at that date.
// A year below 1900 gives 0 without error; fields out of range give fail; a moment before
// 1970-01-01 00:00:00 UTC or after 3000-12-31 23:59:59 UTC gives invalidArg.
TimeStampResult TimeStampFromSystemTime(OsLayer& os, const SYSTEMTIME& st);
