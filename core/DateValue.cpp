// Date values: calendar arithmetic on the day number, splitting, formatting and the
// conversions from file times, the clock and to time stamps.
#include "core/DateValue.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "core/Calendar.h"
#include "core/Decimal.h"
#include "core/TimeFormat.h"
#include "platform/OsLayer.h"

namespace {

// The day number counts from 30 December 1899.
constexpr int64_t kDayZero = DaysFromCivil(1899, 12, 30);             // -25569
constexpr int64_t kFirstDay = DaysFromCivil(100, 1, 1) - kDayZero;    // -657434
constexpr int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kDayZero;  // 2958465
static_assert(kFirstDay == -657434 && kLastDay == 2958465);

constexpr double kSecondsPerDay = 86400.0;

// The day number is not continuous at 0: before it, the whole part names the day and the
// fraction still counts forward. The linear count L runs straight through.
double LinearFromDayNumber(double v)
{
    return v >= 0 ? v : 2 * std::ceil(v) - v;
}

double DayNumberFromLinear(double l)
{
    return l >= 0 ? l : 2 * std::floor(l) - l;
}

struct DateParts {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
    int64_t nSerial;  // days since 1970-01-01, for the weekday and the day of the year
};

int DayOfWeek(const DateParts& parts)  // 0 = Sunday
{
    return WeekdayFromDays(parts.nSerial);
}

int DayOfYear(const DateParts& parts)  // 0 = 1 January
{
    return static_cast<int>(parts.nSerial - DaysFromCivil(parts.nYear, 1, 1));
}

// Splits a day number into parts, the time of day rounded to the nearest second (halves
// up) with the carry going into the date. False outside 1 January 100 to 31 December 9999.
bool SplitDayNumber(double v, DateParts& parts)
{
    const double l = LinearFromDayNumber(v);
    if (!std::isfinite(l))
        return false;
    const double whole = std::floor(l);
    if (whole < kFirstDay - 1 || whole > kLastDay)
        return false;
    int64_t day = static_cast<int64_t>(whole);
    // The fraction is never negative, so cutting and comparing the exact remainder rounds as
    // llround does, without the call.
    const double exact = (l - whole) * kSecondsPerDay;
    int64_t seconds = static_cast<int64_t>(exact);
    if (exact - static_cast<double>(seconds) >= 0.5)
        ++seconds;
    if (seconds >= 86400) {
        ++day;
        seconds = 0;
    }
    if (day < kFirstDay || day > kLastDay)
        return false;
    const int64_t serial = day + kDayZero;
    const CivilDate date = CivilFromDays(serial);
    parts.nYear = static_cast<int>(date.nYear);
    parts.nMonth = date.nMonth;
    parts.nDay = date.nDay;
    const int nSeconds = static_cast<int>(seconds);
    parts.nHour = nSeconds / 3600;
    parts.nMinute = nSeconds / 60 % 60;
    parts.nSecond = nSeconds % 60;
    parts.nSerial = serial;
    return true;
}

constexpr std::u16string_view kInvalidText = u"Invalid DateTime";
constexpr size_t kMaxFormatLength = 255;

// "00" to "99" end to end: one copy per field instead of a division (callgrind: 741 to 677
// instructions per date in the display form, 100,000 dates).
constexpr std::array<char16_t, 200> kDigitPairs = [] {
    std::array<char16_t, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char16_t>(u'0' + i / 10);
        pairs[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
    }
    return pairs;
}();

// Appends into a fixed buffer of kMaxFormatLength characters; remembers an overflow.
class FormatBuffer {
public:
    void Put(char16_t c)
    {
        if (m_p != std::end(m_buffer))
            *m_p++ = c;
        else
            m_bOverflow = true;
    }
    void Put(std::u16string_view run)
    {
        for (char16_t c : run) Put(c);
    }
    // The fields of the program's own patterns, two digits each, copied from a table.
    void PutTwoDigits(int value)
    {
        if (static_cast<unsigned>(value) > 99 || std::end(m_buffer) - m_p < 2)
            return PutDigits(value, 2);
        std::memcpy(m_p, &kDigitPairs[2 * value], 2 * sizeof(char16_t));
        m_p += 2;
    }
    void PutDigits(int value, int width)
    {
        char16_t digits[20];
        const char16_t* p = WriteDecimalBackwards(digits + 20, static_cast<uint64_t>(value),
                                                  static_cast<size_t>(width));
        Put(std::u16string_view(p, static_cast<size_t>(digits + 20 - p)));
    }
    bool Overflow() const { return m_bOverflow; }
    std::u16string_view View() const { return {m_buffer, m_p}; }

private:
    char16_t m_buffer[kMaxFormatLength];
    char16_t* m_p = m_buffer;
    bool m_bOverflow = false;
};

bool IsStrftimeFlag(char16_t c)
{
    return c == u'_' || c == u'-' || c == u'0' || c == u'^' || c == u'#';
}

}  // namespace

namespace {

// a + b, or false when the sum leaves the range of int64_t.
bool AddChecked(int64_t a, int64_t b, int64_t& sum)
{
    if ((b > 0 && a > INT64_MAX - b) || (b < 0 && a < INT64_MIN - b))
        return false;
    sum = a + b;
    return true;
}

}  // namespace

bool FileTimeFromUnix(int64_t nSeconds, int64_t nNanoseconds, FILETIME& ft)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    constexpr int64_t kTicksPerSecond = 10000000;
    // Nanoseconds outside [0, 1e9) are carried into the seconds.
    int64_t carry = nNanoseconds / 1000000000;
    int64_t nanoseconds = nNanoseconds % 1000000000;
    if (nanoseconds < 0) {
        nanoseconds += 1000000000;
        --carry;
    }
    int64_t seconds = 0;
    if (!AddChecked(nSeconds, carry, seconds) ||
        !AddChecked(seconds, kSecondsFrom1601To1970, seconds) || seconds < 0 ||
        seconds > (INT64_MAX - nanoseconds / 100) / kTicksPerSecond)
        return false;
    ft.nTicks = static_cast<uint64_t>(seconds * kTicksPerSecond + nanoseconds / 100);
    return true;
}

int64_t UtcSecondsFromLocal(const SYSTEMTIME& st, int64_t nUtcOffsetSeconds)
{
    const int64_t nLocal = DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 + st.wHour * 3600 +
                           st.wMinute * 60 + st.wSecond;
    return nLocal - nUtcOffsetSeconds;
}

bool CDateValue::SetParts(uint16_t nYear, uint16_t nMonth, uint16_t nDay, uint16_t nHour,
                          uint16_t nMinute, uint16_t nSecond)
{
    // A month outside the year cannot be converted at all; the day number is then 0.
    if (nMonth < 1 || nMonth > 12) {
        m_dt = 0.0;
        m_status = invalid;
        return false;
    }
    // Days and times out of range are carried over into the value, which is then invalid.
    const int64_t day = DaysFromCivil(nYear, nMonth, nDay) - kDayZero;
    const double fraction = (nHour * 3600.0 + nMinute * 60.0 + nSecond) / kSecondsPerDay;
    m_dt = DayNumberFromLinear(static_cast<double>(day) + fraction);

    // The parts are a date exactly when they are what splitting the value gives back; tested
    // on the parts directly, as splitting here took about 5 % of the instructions of a
    // set-date run. (A value of whole seconds within the years 100 to 9999 splits back
    // exactly.)
    static constexpr uint8_t kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bLeap = nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0);
    const int nDaysInMonth = kDaysInMonth[nMonth - 1] + (nMonth == 2 && bLeap);
    const bool ok = nDay >= 1 && nDay <= nDaysInMonth && nHour < 24 && nMinute < 60 &&
                    nSecond < 60 && day >= kFirstDay && day <= kLastDay;
    m_status = ok ? valid : invalid;
    return ok;
}

bool CDateValue::FromSystemTime(const SYSTEMTIME& st)
{
    return SetParts(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

bool CDateValue::FromFileTime(OsLayer& os, const FILETIME& ft)
{
    // The offset in force now, not the one at the file's date: the times shown and written
    // back must follow one rule, the one the program has always used.
    return FromFileTime(ft, os.GetUtcOffsetNow());
}

bool CDateValue::FromFileTime(const FILETIME& ft, int64_t nUtcOffsetSeconds)
{
    // Whole seconds, cut: the parts carry no fraction of a second.
    const uint64_t kMaxTicks = uint64_t(1) << 63;  // a file time beyond cannot be converted
    int64_t local = 0;
    if (ft.nTicks >= kMaxTicks ||
        !AddChecked(static_cast<int64_t>(ft.nTicks / 10000000), nUtcOffsetSeconds, local) ||
        local < 0 || local >= static_cast<int64_t>(kMaxTicks / 10000000)) {
        m_dt = 0.0;
        m_status = invalid;
        return false;
    }
    const int64_t serial = local / 86400 + DaysFromCivil(1601, 1, 1);
    const int64_t seconds = local % 86400;
    const CivilDate date = CivilFromDays(serial);  // year at most 30828
    return SetParts(static_cast<uint16_t>(date.nYear), static_cast<uint16_t>(date.nMonth),
                    static_cast<uint16_t>(date.nDay), static_cast<uint16_t>(seconds / 3600),
                    static_cast<uint16_t>(seconds / 60 % 60), static_cast<uint16_t>(seconds % 60));
}

CDateValue CDateValue::Now(OsLayer& os)
{
    LocalParts parts;
    CDateValue value;
    if (!os.ToLocalParts(os.GetCurrentTime(), parts)) {
        value.m_status = invalid;
        return value;
    }
    const int fields[6] = {parts.nYear + 1900, parts.nMonth + 1, parts.nDay,
                           parts.nHour,        parts.nMinute,    parts.nSecond};
    for (int field : fields) {
        if (field < 0 || field > 0xFFFF) {
            value.m_status = invalid;
            return value;
        }
    }
    value.SetParts(static_cast<uint16_t>(fields[0]), static_cast<uint16_t>(fields[1]),
                   static_cast<uint16_t>(fields[2]), static_cast<uint16_t>(fields[3]),
                   static_cast<uint16_t>(fields[4]), static_cast<uint16_t>(fields[5]));
    return value;
}

CDateValue CDateValue::Shifted(int32_t nSeconds) const
{
    const double span = nSeconds / kSecondsPerDay;
    return CDateValue(DayNumberFromLinear(LinearFromDayNumber(m_dt) + span), valid);
}

int32_t CDateValue::SecondsBetween(const CDateValue& from, const CDateValue& to)
{
    const double d = LinearFromDayNumber(to.m_dt) - LinearFromDayNumber(from.m_dt);
    const double h = 0.5 / kSecondsPerDay;
    const double seconds = std::trunc((d >= 0 ? d + h : d - h) * kSecondsPerDay);
    // A difference beyond the 32-bit range (about 68 years) gives the nearest limit rather
    // than wrapping round to a count of the other sign.
    if (std::isnan(seconds))
        return 0;
    if (seconds >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (seconds <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(seconds);
}

int CDateValue::Year() const
{
    DateParts parts;
    return IsValid() && SplitDayNumber(m_dt, parts) ? parts.nYear : -1;
}

int CDateValue::Month() const
{
    DateParts parts;
    return IsValid() && SplitDayNumber(m_dt, parts) ? parts.nMonth : -1;
}

int CDateValue::Day() const
{
    DateParts parts;
    return IsValid() && SplitDayNumber(m_dt, parts) ? parts.nDay : -1;
}

int CDateValue::Hour() const
{
    DateParts parts;
    return IsValid() && SplitDayNumber(m_dt, parts) ? parts.nHour : -1;
}

int CDateValue::Minute() const
{
    DateParts parts;
    return IsValid() && SplitDayNumber(m_dt, parts) ? parts.nMinute : -1;
}

int CDateValue::Second() const
{
    DateParts parts;
    return IsValid() && SplitDayNumber(m_dt, parts) ? parts.nSecond : -1;
}

bool CDateValue::ToSystemTime(SYSTEMTIME& st) const
{
    DateParts parts;
    if (!IsValid() || !SplitDayNumber(m_dt, parts))
        return false;
    st.wYear = static_cast<uint16_t>(parts.nYear);
    st.wMonth = static_cast<uint16_t>(parts.nMonth);
    st.wDayOfWeek = static_cast<uint16_t>(DayOfWeek(parts));
    st.wDay = static_cast<uint16_t>(parts.nDay);
    st.wHour = static_cast<uint16_t>(parts.nHour);
    st.wMinute = static_cast<uint16_t>(parts.nMinute);
    st.wSecond = static_cast<uint16_t>(parts.nSecond);
    st.wMilliseconds = 0;
    return true;
}

std::u16string CDateValue::Format(std::u16string_view pattern) const
{
    std::u16string text;
    FormatTo(pattern, text);
    return text;
}

bool CDateValue::FormatTo(std::u16string_view pattern, std::u16string& text) const
{
    DateParts parts;
    if (!IsValid() || !SplitDayNumber(m_dt, parts)) {
        text += kInvalidText;
        return false;
    }

    // The conversions of the program's own patterns are expanded here, as the C locale
    // would expand them: the preview formats every file of a directory. Anything else goes
    // to AppendConversion.
    FormatBuffer out;
    std::u16string strExpansion;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c != u'%' || i + 1 == pattern.size()) {
            out.Put(c);
            continue;
        }
        switch (pattern[++i]) {
            case u'Y':
                out.PutTwoDigits(parts.nYear / 100);
                out.PutTwoDigits(parts.nYear % 100);
                break;
            case u'y':
                // Also for years before 1900, where the C function leaves it undefined: the
                // last two digits of the year, so 1850 gives "50".
                out.PutTwoDigits(parts.nYear % 100);
                break;
            case u'm':
                out.PutTwoDigits(parts.nMonth);
                break;
            case u'd':
                out.PutTwoDigits(parts.nDay);
                break;
            case u'H':
                out.PutTwoDigits(parts.nHour);
                break;
            case u'M':
                out.PutTwoDigits(parts.nMinute);
                break;
            case u'S':
                out.PutTwoDigits(parts.nSecond);
                break;
            case u'%':
                out.Put(u'%');
                break;
            default: {
                size_t end = i;
                while (end < pattern.size() && IsStrftimeFlag(pattern[end])) ++end;
                while (end < pattern.size() && pattern[end] >= u'0' && pattern[end] <= u'9') ++end;
                if (end < pattern.size() && (pattern[end] == u'E' || pattern[end] == u'O'))
                    ++end;
                if (end == pattern.size())
                    --end;  // a conversion cut short by the end of the pattern
                // One character beyond the limit is enough to mark the overflow.
                strExpansion.clear();
                const TimeFormatParts timeParts{parts.nYear,       parts.nMonth,     parts.nDay,
                                                parts.nHour,       parts.nMinute,    parts.nSecond,
                                                DayOfWeek(parts), DayOfYear(parts)};
                AppendConversion(pattern.substr(i - 1, end - i + 2), timeParts, strExpansion,
                                 kMaxFormatLength + 1);
                out.Put(strExpansion);
                i = end;
            }
        }
    }
    if (!out.Overflow())
        text += out.View();
    return true;
}

TimeStampResult TimeStampFromSystemTime(OsLayer& os, const SYSTEMTIME& st)
{
    // The C library's range of the time stamp.
    constexpr int64_t kLastTimeStamp = 32535215999;  // 3000-12-31 23:59:59 UTC

    if (st.wYear < 1900)
        return {0, TimeStampError::none};
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31 || st.wHour > 23 ||
        st.wMinute > 59 || st.wSecond > 59)
        return {0, TimeStampError::fail};
    // A day beyond the month's end (31 April) is carried into the next month, as mktime does.
    LocalParts parts;
    parts.nYear = st.wYear - 1900;
    parts.nMonth = st.wMonth - 1;
    parts.nDay = st.wDay;
    parts.nHour = st.wHour;
    parts.nMinute = st.wMinute;
    parts.nSecond = st.wSecond;
    const std::optional<int64_t> time = os.FromLocalParts(parts);
    if (!time || *time < 0 || *time > kLastTimeStamp)
        return {0, TimeStampError::invalidArg};
    return {*time, TimeStampError::none};
}
