// Tests of date values: joining and splitting, the walk over every day, shifting,
// differences, formatting, file times, the clock and time stamps.
#include "core/DateValue.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

#include "codec/Utf16.h"
#include "platform/OsLayer.h"
#ifndef _WIN32
#include "support/TempDir.h"  // a scratch folder and a time zone of the test's choosing
#endif

namespace {

// Shifts and differences are 32-bit counts of seconds, so this limit is 24855 days and 11647
// seconds, about 68 years.
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
// Its negative does not fit in an int32_t, so code that turns a shift round has to leave this
// value out.
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// Plain ints, so that -1 can stand for "no value", which the unsigned 16-bit fields of SYSTEMTIME
// could not show.
struct Parts {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

// GoogleTest prints failing operands and table parameters through this operator; without it a
// failure would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Parts& p)
{
    return os << p.nYear << "-" << p.nMonth << "-" << p.nDay << " " << p.nHour << ":" << p.nMinute
              << ":" << p.nSecond;
}

// The result of SetParts is dropped here, so parts that name no date come back as an invalid value
// and the caller has to test IsValid. The casts cut to 16 bits: -1 would arrive as 65535.
CDateValue Make(const Parts& p)
{
    CDateValue v;
    v.SetParts(static_cast<uint16_t>(p.nYear), static_cast<uint16_t>(p.nMonth),
               static_cast<uint16_t>(p.nDay), static_cast<uint16_t>(p.nHour),
               static_cast<uint16_t>(p.nMinute), static_cast<uint16_t>(p.nSecond));
    return v;
}

// The parts as the getters give them; -1 everywhere for an invalid value.
Parts Got(const CDateValue& v)
{
    return {v.Year(), v.Month(), v.Day(), v.Hour(), v.Minute(), v.Second()};
}

// EXPECT_EQ compares with this operator. No operator!= is written, which is why the checks below
// say !(a == b).
bool operator==(const Parts& a, const Parts& b)
{
    return a.nYear == b.nYear && a.nMonth == b.nMonth && a.nDay == b.nDay && a.nHour == b.nHour &&
           a.nMinute == b.nMinute && a.nSecond == b.nSecond;
}

// Matches what the getters give for an invalid value. The case tables also use it to mean "must
// fail", which cannot be mistaken for a real date since no part of one is negative.
constexpr Parts kNoParts{-1, -1, -1, -1, -1, -1};

// UTF-8 lets results be compared with ordinary char literals and read in failure messages.
std::string Narrow(const std::u16string& s)
{
    return EncodeUtf8(s);
}

// ---------------------------------------------------------------------------------------
// Every day of the range, counted by a calendar of the test's own.

bool IsLeap(int y)
{
    // The Gregorian rule is applied to every year from 100 on, including those before that
    // calendar was introduced: 1900 is no leap year, 2000 is one.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Expects m from 1 to 12; the table index is not checked.
int DaysInMonth(int y, int m)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Two counters, the day number and the weekday, advance by one per day and never consult the class
// under test. A wrong month length or leap year in the class therefore shows up at the first day
// after it.
TEST(DateValueWalk, EveryDayFrom100To9999RoundTrips)
{
    double expectedDay = -657434;  // 1 January 100
    int expectedWeekday = 5;       // a Friday
    int failures = 0;
    // Records a failure and returns true from the tenth on. Used as "bad && fail(...)", it lets
    // the walk go on past single errors but ends the test before a systematic one prints millions
    // of lines.
    auto fail = [&](const Parts& p, const char* what) {
        ADD_FAILURE() << what << " at " << p;
        return ++failures >= 10;
    };
    for (int y = 100; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d, ++expectedDay) {
                // Midnight: the day number is the whole day count, one more than the day before.
                const Parts midnight{y, m, d, 0, 0, 0};
                CDateValue v = Make(midnight);
                if (!v.IsValid() && fail(midnight, "invalid"))
                    return;
                // Exact comparison of doubles is fine here because a whole day count of this size
                // is represented without rounding.
                if (v.GetDayNumber() != expectedDay && fail(midnight, "day number"))
                    return;
                // A time that changes from day to day, the last second of the day included.
                const int n = static_cast<int>(expectedDay) + 657434;
                // n is 0 on 1 January 100, so the time follows from the date alone and a failure
                // can be repeated. Day 0 gets 00:00:59 and day 1 gets 01:07:13. The largest n is
                // about 3.6 million, so n * 13 stays within an int.
                const Parts p{y, m, d, n % 24, (n * 7) % 60, n % 3 == 0 ? 59 : (n * 13) % 60};
                v = Make(p);
                if (!(Got(v) == p) && fail(p, "getters"))
                    return;
                SYSTEMTIME st;
                if (!v.ToSystemTime(st) && fail(p, "ToSystemTime"))
                    return;
                const Parts fromSt{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
                if ((!(fromSt == p) || st.wMilliseconds != 0) && fail(p, "SYSTEMTIME"))
                    return;
                // SYSTEMTIME counts weekdays from Sunday as 0, so the starting 5 is the Friday.
                if (st.wDayOfWeek != expectedWeekday && fail(p, "day of week"))
                    return;
                expectedWeekday = (expectedWeekday + 1) % 7;
                CDateValue back;
                // The number rebuilt from the structure must be identical, not merely close:
                // joining from parts and joining from a SYSTEMTIME have to end in the same double.
                if ((!back.FromSystemTime(st) || back.GetDayNumber() != v.GetDayNumber()) &&
                    fail(p, "FromSystemTime"))
                    return;
            }
        }
    }
    // The loop steps once after its last day. This catches a mistake in the test's own calendar,
    // which would otherwise shift the range unnoticed.
    EXPECT_EQ(expectedDay, 2958466);  // one past 31 December 9999
}

// ---------------------------------------------------------------------------------------
// Joining parts: which parts name a real date and time.

struct JoinCase {
    Parts parts;
    bool bValid;
};

// Prints the expected outcome with the parts, so the name of a failing case tells which way it
// went wrong.
std::ostream& operator<<(std::ostream& os, const JoinCase& c)
{
    return os << c.parts << (c.bValid ? " valid" : " invalid");
}

class DateValueJoin : public testing::TestWithParam<JoinCase> {};

// Checks that the return value of SetParts, the status and the success of the split all agree for
// the same parts.
TEST_P(DateValueJoin, ValidOnlyForRealDates)
{
    const JoinCase& c = GetParam();
    CDateValue v;
    EXPECT_EQ(v.SetParts(c.parts.nYear, c.parts.nMonth, c.parts.nDay, c.parts.nHour,
                         c.parts.nMinute, c.parts.nSecond),
              c.bValid);
    EXPECT_EQ(v.IsValid(), c.bValid);
    SYSTEMTIME st;
    // A marker year that no case uses. If the split wrote to the structure before finding the
    // value invalid, the marker would be gone.
    st.wYear = 4321;
    const bool bSplit = v.ToSystemTime(st);
    EXPECT_EQ(bSplit, c.bValid);
    if (c.bValid) {
        EXPECT_EQ(Got(v), c.parts);
    } else {
        EXPECT_EQ(Got(v), kNoParts);
        EXPECT_EQ(st.wYear, 4321) << "an invalid value must leave the structure alone";
        EXPECT_EQ(Narrow(v.Format(kDisplayDateFormat)), "Invalid DateTime");
    }
}

// The valid rows are the ends of the range, day 0 and real leap days; the others mostly break one
// field by the smallest step, such as hour 24 or day 0. Year 99 is refused, not read as 1999 or
// 2099: SetParts has no two-digit rule. The last row fills every field with the largest 16-bit
// number.
const JoinCase kJoinCases[] = {
    {{2012, 2, 29, 12, 0, 0}, true},
    {{100, 1, 1, 0, 0, 0}, true},
    {{9999, 12, 31, 23, 59, 59}, true},
    {{1899, 12, 30, 0, 0, 0}, true},
    {{2000, 2, 29, 0, 0, 0}, true},
    {{2011, 4, 31, 12, 0, 0}, false},
    {{2011, 2, 29, 12, 0, 0}, false},
    {{1900, 2, 29, 0, 0, 0}, false},
    {{2011, 3, 5, 24, 0, 0}, false},
    {{2011, 3, 5, 12, 60, 0}, false},
    {{2011, 3, 5, 12, 0, 60}, false},
    {{2011, 0, 5, 12, 0, 0}, false},
    {{2011, 13, 5, 12, 0, 0}, false},
    {{2011, 3, 0, 12, 0, 0}, false},
    {{2011, 3, 32, 12, 0, 0}, false},
    {{99, 12, 31, 23, 59, 59}, false},
    {{10000, 1, 1, 0, 0, 0}, false},
    {{0, 1, 1, 0, 0, 0}, false},
    {{65535, 65535, 65535, 65535, 65535, 65535}, false},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueJoin, testing::ValuesIn(kJoinCases));

// ---------------------------------------------------------------------------------------
// The day number: pinned values both ways, and the split's rounding to the second.

struct DayNumberCase {
    Parts parts;
    double dDayNumber;
};

std::ostream& operator<<(std::ostream& os, const DayNumberCase& c)
{
    return os << c.parts << " = " << c.dDayNumber;
}

class DateValueDayNumber : public testing::TestWithParam<DayNumberCase> {};

// Joining is compared with a tolerance of 1e-9 days, under a tenth of a millisecond, because the
// time fraction may be rounded differently in its last bits. Splitting has to give the exact
// parts.
TEST_P(DateValueDayNumber, PartsAndDayNumberAgree)
{
    const DayNumberCase& c = GetParam();
    const CDateValue joined = Make(c.parts);
    ASSERT_TRUE(joined.IsValid());
    EXPECT_NEAR(joined.GetDayNumber(), c.dDayNumber, 1e-9);
    EXPECT_EQ(Got(CDateValue(c.dDayNumber, CDateValue::valid)), c.parts);
}

// The whole part names the day and the fraction counts forward from its midnight, whatever the
// sign. So -1.25 is day -1, 29 December, plus a quarter day: 06:00, not 18:00 on the 28th. On 5
// March, 14 * 3600 + 7 * 60 + 9 makes 50829 seconds.
const DayNumberCase kDayNumberCases[] = {
    {{2011, 3, 5, 14, 7, 9}, 40607 + 50829 / 86400.0},
    {{1899, 12, 29, 6, 0, 0}, -1.25},
    {{1899, 12, 28, 18, 0, 0}, -2.75},
    {{1899, 12, 30, 0, 0, 0}, 0.0},
    {{1899, 12, 30, 12, 0, 0}, 0.5},
    {{1899, 12, 31, 0, 0, 0}, 1.0},
    {{100, 1, 1, 0, 0, 0}, -657434.0},
    {{100, 1, 1, 23, 59, 59}, -657434 - 86399 / 86400.0},
    {{9999, 12, 31, 23, 59, 59}, 2958465 + 86399 / 86400.0},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueDayNumber, testing::ValuesIn(kDayNumberCases));

struct SplitCase {
    double dDayNumber;
    Parts parts;  // kNoParts when the split fails
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c)
{
    // The comma operator sets the precision before anything is written. The cases differ by
    // fractions of a second, and 17 digits are enough to tell any two doubles apart.
    return os.precision(17), os << c.dDayNumber << " -> " << c.parts;
}

class DateValueSplit : public testing::TestWithParam<SplitCase> {};

// The value is built with the status valid, so a failing split comes from the number being out of
// range and not from the status.
TEST_P(DateValueSplit, RoundsToTheNearestSecondWithCarry)
{
    const SplitCase& c = GetParam();
    const CDateValue v(c.dDayNumber, CDateValue::valid);
    EXPECT_EQ(Got(v), c.parts);
    SYSTEMTIME st;
    EXPECT_EQ(v.ToSystemTime(st), !(c.parts == kNoParts));
}

// One second as a fraction of a day.
constexpr double kSecond = 1 / 86400.0;
const SplitCase kSplitCases[] = {
    {40607 + (50829 + 0.4) * kSecond, {2011, 3, 5, 14, 7, 9}},
    {40607 + (50829 + 0.6) * kSecond, {2011, 3, 5, 14, 7, 10}},
    {40607 + (86399 + 0.6) * kSecond, {2011, 3, 6, 0, 0, 0}},
    {40908 + (86399 + 0.6) * kSecond, {2012, 1, 1, 0, 0, 0}},  // 31 December 2011
    // Before day 0 the fraction still counts forward from the day named by the whole part.
    {-2 - (86399 + 0.6) * kSecond, {1899, 12, 29, 0, 0, 0}},
    {-1 - 0.4 * kSecond, {1899, 12, 29, 0, 0, 0}},
    {-0.25, {1899, 12, 30, 6, 0, 0}},
    {2958465 + (86399 + 0.6) * kSecond, kNoParts},  // would be 1 January 10000
    {2958466.0, kNoParts},
    {-657434 - (86399 + 0.6) * kSecond, {100, 1, 2, 0, 0, 0}},
    {-657436 + 0.4 * kSecond, {100, 1, 1, 0, 0, 0}},  // 31 December 99 23:59:59.6
    {-657436 + 0.6 * kSecond, kNoParts},              // 31 December 99 23:59:59.4
    {-657435.0, kNoParts},
    {-657434 - (86399 + 0.4) * kSecond, {100, 1, 1, 23, 59, 59}},
    {1e300, kNoParts},
    {-1e300, kNoParts},
    {std::numeric_limits<double>::quiet_NaN(), kNoParts},
    {std::numeric_limits<double>::infinity(), kNoParts},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueSplit, testing::ValuesIn(kSplitCases));

// The number 40607.5 alone would split into noon on 5 March 2011, so only the status can make this
// fail.
TEST(DateValueSplit, InvalidStatusGivesNoPartsWhateverTheNumber)
{
    const CDateValue v(40607.5, CDateValue::invalid);
    EXPECT_EQ(Got(v), kNoParts);
    SYSTEMTIME st;
    st.wDay = 17;
    EXPECT_FALSE(v.ToSystemTime(st));
    EXPECT_EQ(st.wDay, 17);
}

// ---------------------------------------------------------------------------------------
// Shifting by seconds.

struct ShiftCase {
    Parts from;
    int32_t nSeconds;
    Parts to;
};

std::ostream& operator<<(std::ostream& os, const ShiftCase& c)
{
    return os << c.from << " + " << c.nSeconds << " s = " << c.to;
}

class DateValueShift : public testing::TestWithParam<ShiftCase> {};

// Checks each shift in three ways: the parts reached, the way back, and the difference between
// both ends. SecondsBetween thus has to undo Shifted exactly, also across day 0.
TEST_P(DateValueShift, MovesAcrossDayZeroAndMonthEnds)
{
    const ShiftCase& c = GetParam();
    const CDateValue from = Make(c.from);
    ASSERT_TRUE(from.IsValid());
    const CDateValue to = from.Shifted(c.nSeconds);
    EXPECT_TRUE(to.IsValid());
    EXPECT_EQ(Got(to), c.to);
    // Shifting back lands on the start, and the difference is the shift.
    if (c.nSeconds != kInt32Min) {
        // The smallest 32-bit number is skipped because negating it overflows, which is undefined
        // for a signed int.
        EXPECT_EQ(Got(to.Shifted(-c.nSeconds)), c.from);
    }
    EXPECT_EQ(CDateValue::SecondsBetween(from, to), c.nSeconds);
}

// Adding seconds / 86400 to the day number would fail before day 0. One second back from 0.0 would
// give about -0.0000116, which reads as 00:00:01 on the same day, while 23:59:59 on 29 December is
// -1 - 86399 / 86400. A shift has to work on an evenly running count of seconds and convert back.
const ShiftCase kShiftCases[] = {
    {{1899, 12, 29, 6, 0, 0}, 64800, {1899, 12, 30, 0, 0, 0}},
    {{1899, 12, 30, 0, 0, 0}, -1, {1899, 12, 29, 23, 59, 59}},
    {{1899, 12, 29, 23, 59, 59}, 2, {1899, 12, 30, 0, 0, 1}},
    {{1899, 12, 28, 12, 0, 0}, 3 * 86400 + 1, {1899, 12, 31, 12, 0, 1}},
    {{1899, 12, 31, 12, 0, 0}, -3 * 86400, {1899, 12, 28, 12, 0, 0}},
    {{2012, 2, 28, 23, 59, 30}, 40, {2012, 2, 29, 0, 0, 10}},
    {{2011, 2, 28, 23, 59, 30}, 40, {2011, 3, 1, 0, 0, 10}},
    {{2012, 1, 1, 0, 0, 5}, -10, {2011, 12, 31, 23, 59, 55}},
    {{2011, 3, 5, 14, 7, 9}, 0, {2011, 3, 5, 14, 7, 9}},
    {{1970, 1, 1, 0, 0, 0}, kInt32Max, {2038, 1, 19, 3, 14, 7}},
    {{1970, 1, 1, 0, 0, 0}, kInt32Min, {1901, 12, 13, 20, 45, 52}},
    {{1850, 6, 15, 0, 0, 0}, kInt32Max, {1918, 7, 4, 3, 14, 7}},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueShift, testing::ValuesIn(kShiftCases));

TEST(DateValueShift, ResultIsValidWhateverTheOperand)
{
    // The rename job shifts a file's date even when the file time could not be read.
    const CDateValue invalid(0.0, CDateValue::invalid);
    // The status of the operand is ignored and its number 0.0 is used, so an hour later is 01:00
    // on 30 December 1899. Callers cannot tell from the result that the start was invalid.
    const CDateValue shifted = invalid.Shifted(3600);
    EXPECT_TRUE(shifted.IsValid());
    EXPECT_EQ(Got(shifted), (Parts{1899, 12, 30, 1, 0, 0}));
    // Out of range it is still valid; only the split fails.
    const CDateValue beyond = Make({9999, 12, 31, 23, 59, 59}).Shifted(1);
    EXPECT_TRUE(beyond.IsValid());
    EXPECT_EQ(Narrow(beyond.Format(kDisplayDateFormat)), "Invalid DateTime");
}

// ---------------------------------------------------------------------------------------
// Differences in seconds, on values built directly as day numbers.

struct BetweenCase {
    double dFrom, dTo;
    int32_t nSeconds;
};

// The dates are printed as raw day numbers because several cases differ by less than a second,
// which parts would hide.
std::ostream& operator<<(std::ostream& os, const BetweenCase& c)
{
    os.precision(17);
    return os << c.dFrom << " -> " << c.dTo << " = " << c.nSeconds;
}

class DateValueBetween : public testing::TestWithParam<BetweenCase> {};

// Unlike a split, a difference is not taken from times rounded beforehand: the fractions of a
// second count, and rounding is done once on the result. Results too large for 32 bits stop at the
// nearer limit instead of wrapping.
TEST_P(DateValueBetween, RoundsHalvesAwayFromZeroAndClamps)
{
    const BetweenCase& c = GetParam();
    // Statuses are the callers' business.
    const CDateValue from(c.dFrom, CDateValue::invalid);
    const CDateValue to(c.dTo, CDateValue::valid);
    EXPECT_EQ(CDateValue::SecondsBetween(from, to), c.nSeconds);
}

constexpr double kDay2011 = 40607;  // 5 March 2011
// Plain subtraction is wrong across day 0: from -2.5 to 1.5 it gives four days, but the dates are
// 28 and 31 December at noon, three days apart. For the same reason -0.5 * kSecond lies half a
// second after midnight of day 0 and gives 1, whereas -2 + 0.5 * kSecond lies half a second before
// it and gives -1.
const BetweenCase kBetweenCases[] = {
    {kDay2011 + 50829 * kSecond, kDay2011 + 50830 * kSecond, 1},
    {kDay2011 + 50830 * kSecond, kDay2011 + 50829 * kSecond, -1},
    {kDay2011 + 0.25, kDay2011 + 0.25, 0},
    {kDay2011 + 0.25, kDay2011 + 1.25, 86400},
    // Across day 0: 29 December 1899 23:59:59 to 30 December 1899 00:00:01.
    {-1 - 86399 * kSecond, 1 * kSecond, 2},
    {1 * kSecond, -1 - 86399 * kSecond, -2},
    {-2.5, 1.5, 3 * 86400},  // 28 December 12:00 to 31 December 12:00
    {-1.25, -0.75, 129600},  // 29 December 06:00 to 30 December 18:00
    // Near a whole second.
    {0.0, 0.4 * kSecond, 0},
    {0.0, 0.5 * kSecond, 1},
    {0.0, 0.6 * kSecond, 1},
    {0.0, -0.5 * kSecond, 1},  // still day 0: the fraction counts forward
    // Half a second and more before day 0 lies on day -1.
    {0.0, -2 + 0.4 * kSecond, 0},
    {0.0, -2 + 0.5 * kSecond, -1},
    {0.0, -2 + 0.6 * kSecond, -1},
    {kDay2011, kDay2011 + 1.4 * kSecond, 1},
    {kDay2011, kDay2011 + 1.6 * kSecond, 2},
    {kDay2011 + 1.6 * kSecond, kDay2011, -2},
    {-3.0, -3 - 0.4 * kSecond, 0},
    {-3.0, -3 - 0.6 * kSecond, 1},
    // The 32-bit range, and beyond it the nearest limit.
    {25569.0, 25569 + 24855 + 11647 * kSecond, kInt32Max},  // 1970 to 2038-01-19 03:14:07
    {25569.0, 25569 + 24855 + 11648 * kSecond, kInt32Max},
    {25569.0, 713 + 74752 * kSecond, kInt32Min},  // 1970 to 1901-12-13 20:45:52
    {25569.0, 713 + 74751 * kSecond, kInt32Min},
    {-657434.0, 2958465 + 86399 * kSecond, kInt32Max},
    {2958465 + 86399 * kSecond, -657434.0, kInt32Min},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueBetween, testing::ValuesIn(kBetweenCases));

// ---------------------------------------------------------------------------------------
// Formatting.

struct FormatCase {
    double dDayNumber;
    const char16_t* pattern;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c)
{
    return os << c.dDayNumber << " \"" << Narrow(c.pattern) << "\"";
}

class DateValueFormat : public testing::TestWithParam<FormatCase> {};

// Relies on no other locale being in force; names such as "Sat" and "Mar" are those of the C
// locale.
TEST_P(DateValueFormat, ExpandsInTheCLocale)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(Narrow(CDateValue(c.dDayNumber, CDateValue::valid).Format(c.pattern)), c.expected);
}

const double kMarch2011 = 40607 + 50829 * kSecond;  // 5 March 2011 14:07:09, a Saturday
const double kYear850 = -383321 - 0.5;              // 1 July 850 12:00:00
// Day -18089 plus three quarters of a day. The fraction is subtracted only because the whole part
// is negative; it still counts forward from midnight.
const double kYear1850 = -18089 - 0.75;             // 21 June 1850 18:00:00
const double kYear2005 = 38353.0;                   // 1 January 2005
// Years below 1000 are padded to four digits, and %y takes the last two of any century. A lone %
// at the end is kept as text. %z and %Z give nothing, since a date value carries no zone. A result
// that grows too long is empty, not cut off: each "Saturday" has eight letters, so 32 of them
// already make 256.
const FormatCase kFormatCases[] = {
    {0.0, u"%d.%m.%Y %H:%M:%S", "30.12.1899 00:00:00"},
    {kMarch2011, u"%d.%m.%Y %H:%M:%S", "05.03.2011 14:07:09"},
    {kMarch2011, u"%y%m%d%H%M%S", "110305140709"},
    {kMarch2011, u"%Y.%m.%d_%H.%M.%S", "2011.03.05_14.07.09"},
    {-1.25, u"%d.%m.%Y %H:%M:%S", "29.12.1899 06:00:00"},
    {kYear850, u"%Y-%m-%d %H", "0850-07-01 12"},
    {kYear850, u"%y", "50"},
    {kYear1850, u"%y|%Y %d.%m. %H", "50|1850 21.06. 18"},
    {-657434.0, u"%Y %y", "0100 00"},
    {kYear2005, u"%y", "05"},
    {kMarch2011, u"", ""},
    {kMarch2011, u"100%% %d", "100% 05"},
    {kMarch2011, u"Ende %", "Ende %"},
    {kMarch2011, u"Datum – äöü 𝄞 %d", "Datum – äöü 𝄞 05"},
    // Conversions beyond the program's own patterns go to the C library.
    {kMarch2011, u"%a %A %b %B", "Sat Saturday Mar March"},
    {kMarch2011, u"%j %e %C %u %w", "064  5 20 6 6"},
    {kMarch2011, u"%F %T %D %p %I", "2011-03-05 14:07:09 03/05/11 PM 02"},
    {kMarch2011, u"%-d.%-m. %_H", "5.3. 14"},
    {kMarch2011, u"[%z%Z]", "[]"},
    {kMarch2011, u"%c", "Sat Mar  5 14:07:09 2011"},
    {kYear850, u"%j %a %U", "182 Fri 26"},
    {kMarch2011, u"%300Y", ""},
    {kMarch2011, u"%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A%A", ""},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueFormat, testing::ValuesIn(kFormatCases));

// The limit applies to the characters of the result, not of the pattern, and must be the same for
// plain text, for the program's own conversions and for those the C library expands.
TEST(DateValueFormat, ResultHoldsAtMost255Characters)
{
    const CDateValue v(kMarch2011, CDateValue::valid);
    const std::u16string text(300, u'x');
    EXPECT_EQ(v.Format(text), u"");
    EXPECT_EQ(v.Format(text.substr(0, 255)), text.substr(0, 255));
    EXPECT_EQ(v.Format(text.substr(0, 256)), u"");

    // 63 years, a day and a dash: 255 characters; one dash more is too many.
    std::u16string pattern;
    std::u16string expected;
    // 63 times four digits are 252 characters; the day and the dash added below bring them to 255.
    for (int i = 0; i < 63; ++i) {
        pattern += u"%Y";
        expected += u"2011";
    }
    pattern += u"%d-";
    expected += u"05-";
    EXPECT_EQ(v.Format(pattern), expected);
    EXPECT_EQ(v.Format(pattern + u"-"), u"");
    // The two percent signs become one character, which makes 256.
    EXPECT_EQ(v.Format(u"%%" + pattern), u"");

    // The same limit for a conversion that the C library expands.
    EXPECT_EQ(v.Format(u"%250Y|%Y"), std::u16string(246, u'0') + u"2011|2011");
    EXPECT_EQ(v.Format(u"%250Y|%Y|"), u"");
    EXPECT_EQ(v.Format(u"%255Y"), std::u16string(251, u'0') + u"2011");
    EXPECT_EQ(v.Format(u"%256Y"), u"");
}

// Validity is decided before the pattern is looked at, so even an empty pattern gives the error
// text. A caller that needs to know must ask IsValid and also allow for a valid status with a
// number out of range.
TEST(DateValueFormat, InvalidGivesTheSameTextForEveryPattern)
{
    const CDateValue invalid(kMarch2011, CDateValue::invalid);
    const CDateValue outOfRange(2958466.0, CDateValue::valid);
    for (const char16_t* pattern : {u"", u"%d.%m.%Y %H:%M:%S", u"%y", u"%A", u"text"}) {
        EXPECT_EQ(Narrow(invalid.Format(pattern)), "Invalid DateTime") << Narrow(pattern);
        EXPECT_EQ(Narrow(outOfRange.Format(pattern)), "Invalid DateTime") << Narrow(pattern);
    }
}

#ifndef _WIN32
// Sets a German locale: an installed one, or else one compiled into a temporary directory
// from the system's locale sources. Returns false when neither is possible.
bool SetGermanLocale(const TempDir& scratch)
{
    // The same locale is installed under different names on different systems. setlocale returns
    // null for an unknown one and leaves the current locale as it was.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name))
            return true;
    }
    const std::string command = "localedef -i de_DE -f UTF-8 '" + scratch.Path() +
                                "/de_DE.UTF-8' >/dev/null 2>&1";
    // A nonzero status also covers a system without the localedef tool, where the test is then
    // skipped.
    if (std::system(command.c_str()) != 0)
        return false;
    // LOCPATH tells the C library where to look for compiled locales. It is needed only while
    // setlocale loads the data and is removed right after, so that later lookups use the usual
    // places.
    setenv("LOCPATH", scratch.Path().c_str(), 1);
    const bool bSet = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return bSet;
}

TEST(DateValueFormat, UserLocaleDoesNotChangeTheOutput)
{
    // Copied into a string because the next setlocale call may overwrite the text the pointer
    // refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    TempDir scratch;
    // When this fails no setlocale call has succeeded, so nothing has to be restored before
    // skipping.
    if (!SetGermanLocale(scratch))
        GTEST_SKIP() << "no German locale installed and none can be built (localedef)";
    // The locale really is German: the C library itself would now write other names.
    char buffer[64];
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so 111 and 2 mean March 2011.
    t.tm_year = 111;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_wday = 6;
    std::strftime(buffer, sizeof buffer, "%b", &t);
    EXPECT_STRNE(buffer, "Mar");
    const CDateValue v(kMarch2011, CDateValue::valid);
    // The text is produced while German is in force and compared only after the old locale is
    // back, so a mismatch does not leave the locale changed for later tests.
    const std::string text = Narrow(v.Format(u"%a %b %d.%m.%Y %H:%M:%S %p"));
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(text, "Sat Mar 05.03.2011 14:07:09 PM");
}
#endif  // !_WIN32

// ---------------------------------------------------------------------------------------
// File times.

struct UnixCase {
    // The nanoseconds always count forward from the second, also for times before 1970. An empty
    // ticks means the conversion must refuse the time.
    int64_t nSeconds, nNanoseconds;
    std::optional<uint64_t> ticks;
};

std::ostream& operator<<(std::ostream& os, const UnixCase& c)
{
    return os << c.nSeconds << " s " << c.nNanoseconds << " ns";
}

class DateValueFileTimeFromUnix : public testing::TestWithParam<UnixCase> {};

// The 42 is a marker: a refused time must leave the FILETIME untouched, which value_or(42) checks
// in the same line.
TEST_P(DateValueFileTimeFromUnix, CountsTicksSince1601)
{
    const UnixCase& c = GetParam();
    FILETIME ft;
    ft.nTicks = 42;
    EXPECT_EQ(FileTimeFromUnix(c.nSeconds, c.nNanoseconds, ft), c.ticks.has_value());
    EXPECT_EQ(ft.nTicks, c.ticks.value_or(42));
}

// A tick is 100 nanoseconds and part of one is dropped: 99 ns after the start of 1601 is still
// tick 0, 100 ns is tick 1. One nanosecond before 1601 is refused, since the unsigned count would
// wrap. For the largest and smallest seconds, multiplying by ten million would overflow 64 bits,
// so the range must be tested first.
const UnixCase kUnixCases[] = {
    {0, 0, 116444736000000000ull},
    {1299334029, 999999999, 129438076290000000ull + 9999999},
    {-11644473600, 0, 0ull},
    {-11644473600, 99, 0ull},
    {-11644473600, 100, 1ull},
    {-11644473601, 999999999, std::nullopt},
    {-11644473601, 0, std::nullopt},
    {std::numeric_limits<int64_t>::min(), 0, std::nullopt},
    {std::numeric_limits<int64_t>::max(), 0, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueFileTimeFromUnix, testing::ValuesIn(kUnixCases));

struct FileTimeCase {
    uint64_t nTicks;
    int64_t nOffset;
    Parts parts;  // kNoParts when invalid
};

std::ostream& operator<<(std::ostream& os, const FileTimeCase& c)
{
    return os << c.nTicks << " ticks, offset " << c.nOffset;
}

class DateValueFromFileTime : public testing::TestWithParam<FileTimeCase> {};

// The offset is in seconds and is added to UTC, so positive means east. A parts entry of kNoParts
// also requires FromFileTime to return false.
TEST_P(DateValueFromFileTime, LocalWithTheGivenOffsetCutToTheSecond)
{
    const FileTimeCase& c = GetParam();
    CDateValue v;
    EXPECT_EQ(v.FromFileTime(FILETIME{c.nTicks}, c.nOffset), !(c.parts == kNoParts));
    EXPECT_EQ(Got(v), c.parts);
}

// Called while the table below is being initialised, before any test runs, so that the cases can
// be written in Unix seconds.
uint64_t Ticks(int64_t unixSeconds, int64_t nanoseconds = 0)
{
    FILETIME ft;
    EXPECT_TRUE(FileTimeFromUnix(unixSeconds, nanoseconds, ft));
    return ft.nTicks;
}

// The limits apply after the offset is added: tick 0 with offset -1 falls before 1601, and the
// last second of 9999 with offset 1 falls into the year 10000. Both are refused. The two extreme
// offsets would overflow if simply added.
const FileTimeCase kFileTimeCases[] = {
    // 2011-03-05 11:00:00.999 UTC is 12:00:00.999 an hour east: cut, not rounded.
    {Ticks(1299322800, 999999999), 3600, {2011, 3, 5, 12, 0, 0}},
    {Ticks(1299334029), 0, {2011, 3, 5, 14, 7, 9}},
    {Ticks(1299334029), 7200, {2011, 3, 5, 16, 7, 9}},
    {Ticks(1298939400), -3600, {2011, 2, 28, 23, 30, 0}},  // 2011-03-01 00:30 UTC
    {Ticks(1298939400), 86400 * 365, {2012, 2, 29, 0, 30, 0}},
    {0, 0, {1601, 1, 1, 0, 0, 0}},
    {0, -1, kNoParts},
    {Ticks(253402300799, 999999999), 0, {9999, 12, 31, 23, 59, 59}},
    {Ticks(253402300799), 1, kNoParts},  // the year 10000
    {uint64_t(1) << 63, 0, kNoParts},
    {~uint64_t(0), 0, kNoParts},
    {Ticks(0), std::numeric_limits<int64_t>::max(), kNoParts},
    {Ticks(0), std::numeric_limits<int64_t>::min(), kNoParts},
};
INSTANTIATE_TEST_SUITE_P(DateValue, DateValueFromFileTime, testing::ValuesIn(kFileTimeCases));

// A clock and zone of the test's choosing on top of the real layer.
class FakeClockLayer : public OsLayerWrapper {
public:
    FakeClockLayer() : OsLayerWrapper(SystemOsLayer()) {}
    int64_t GetCurrentTime() override { return m_nNow; }
    int64_t GetUtcOffsetNow() override { return m_nOffset; }
    // With m_bLocalWorks cleared, both conversions fail the way a system call can, which the real
    // layer cannot be made to do on demand.
    bool ToLocalParts(int64_t nUtcSeconds, LocalParts& parts) override
    {
        return m_bLocalWorks && OsLayerWrapper::ToLocalParts(nUtcSeconds, parts);
    }
    std::optional<int64_t> FromLocalParts(const LocalParts& parts) override
    {
        if (!m_bLocalWorks)
            return std::nullopt;
        return OsLayerWrapper::FromLocalParts(parts);
    }

    int64_t m_nNow = 1299334029;  // 2011-03-05 14:07:09 UTC
    int64_t m_nOffset = 0;
    bool m_bLocalWorks = true;
};

// The overload that takes a layer has to ask it for the offset. Minus 5400 seconds is an hour and
// a half west, an unusual value that a default of 0 or the machine's own zone would hardly give:
// 14:07:09 becomes 12:37:09.
TEST(DateValueFromFileTime, UsesTheOffsetInForceNow)
{
    FakeClockLayer layer;
    layer.m_nOffset = -5400;
    CDateValue v;
    EXPECT_TRUE(v.FromFileTime(layer, FILETIME{Ticks(1299334029)}));
    EXPECT_EQ(Got(v), (Parts{2011, 3, 5, 12, 37, 9}));
}

#ifndef _WIN32
TEST(DateValueNow, LocalTimeOfTheClock)
{
    FakeClockLayer layer;
    {
        ScopedTimeZone tz("UTC0");
        EXPECT_EQ(Got(CDateValue::Now(layer)), (Parts{2011, 3, 5, 14, 7, 9}));
    }
    {
        // POSIX zone text counts west as positive, so -1 means one hour east of UTC. Summer time
        // runs from the last Sunday in March to the last Sunday in October. The braces end one
        // zone before the next is set.
        ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(Got(CDateValue::Now(layer)), (Parts{2011, 3, 5, 15, 7, 9}));
        // Moving only the clock shows that the offset belongs to the moment converted: one hour in
        // March, two in July.
        layer.m_nNow = 1309514400;  // 2011-07-01 10:00:00 UTC, summer time
        EXPECT_EQ(Got(CDateValue::Now(layer)), (Parts{2011, 7, 1, 12, 0, 0}));
    }
    // If the layer cannot convert to local time, the result is an invalid value and not the UTC
    // time.
    layer.m_bLocalWorks = false;
    EXPECT_FALSE(CDateValue::Now(layer).IsValid());
}
#endif  // !_WIN32

// Only a lower bound can be tested here, and it relies on the machine's clock being set.
TEST(DateValueNow, RealClockGivesAValidValue)
{
    const CDateValue now = CDateValue::Now(SystemOsLayer());
    EXPECT_TRUE(now.IsValid());
    EXPECT_GE(now.Year(), 2024);
}

#ifndef _WIN32  // the zones below are set through TZ
// ---------------------------------------------------------------------------------------
// Time stamps from local parts, on the real layer with the zone set here.

constexpr const char* kUtc = "UTC0";
// Local time is ahead of UTC, so a stamp is 3600 seconds less than the same parts in UTC in winter
// and 7200 less in summer.
constexpr const char* kCet = "CET-1CEST,M3.5.0,M10.5.0/3";

// nTime is 0 for errors, but also for a correct 1 January 1970 and for years up to 1899, so only
// the error field tells these apart.
struct TimeStampCase {
    const char* tz;
    Parts parts;
    int64_t nTime;
    TimeStampError error;
};

std::ostream& operator<<(std::ostream& os, const TimeStampCase& c)
{
    return os << c.tz << " " << c.parts;
}

class TimeStampFromParts : public testing::TestWithParam<TimeStampCase> {};

TEST_P(TimeStampFromParts, KeepsTheRangeAndTellsTheErrorsApart)
{
    const TimeStampCase& c = GetParam();
    // Has to be in place before the conversion, which reads the zone of the process; the
    // destructor ends it before the next case.
    ScopedTimeZone tz(c.tz);
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(c.parts.nYear);
    st.wMonth = static_cast<uint16_t>(c.parts.nMonth);
    st.wDay = static_cast<uint16_t>(c.parts.nDay);
    st.wHour = static_cast<uint16_t>(c.parts.nHour);
    st.wMinute = static_cast<uint16_t>(c.parts.nMinute);
    st.wSecond = static_cast<uint16_t>(c.parts.nSecond);
    const TimeStampResult r = TimeStampFromSystemTime(SystemOsLayer(), st);
    // Cast to int because a scoped enumeration does not convert by itself, and the numbers make
    // the failure message readable.
    EXPECT_EQ(static_cast<int>(r.error), static_cast<int>(c.error));
    EXPECT_EQ(r.nTime, c.nTime);
}

using E = TimeStampError;
// The order of the checks shows in the rows: 1899 gives 0 without error even with month 13, then a
// field out of bounds is fail, and only then is the range tested. Days are checked against 31
// alone, so 31 April passes and becomes 1 May. The range is that of UTC, from 0 to 32535215999: in
// the eastern zone midnight of 1 January 1970 is 3600 seconds too early, while 00:59:59 on 1
// January 3001 is still the last accepted second.
const TimeStampCase kTimeStampCases[] = {
    {kUtc, {1899, 12, 31, 23, 59, 59}, 0, E::none},
    {kUtc, {1899, 13, 0, 99, 99, 99}, 0, E::none},  // the year is looked at first
    {kUtc, {1900, 1, 1, 0, 0, 0}, 0, E::invalidArg},
    {kUtc, {1965, 6, 1, 12, 0, 0}, 0, E::invalidArg},
    {kUtc, {1969, 12, 31, 23, 59, 59}, 0, E::invalidArg},
    {kUtc, {1970, 1, 1, 0, 0, 0}, 0, E::none},
    {kCet, {1970, 1, 1, 0, 0, 0}, 0, E::invalidArg},
    {kCet, {1970, 1, 1, 1, 0, 0}, 0, E::none},
    {kUtc, {2011, 3, 5, 14, 7, 9}, 1299334029, E::none},
    {kCet, {2011, 3, 5, 14, 7, 9}, 1299334029 - 3600, E::none},
    {kCet, {2011, 7, 1, 12, 0, 0}, 1309514400, E::none},
    {kUtc, {2011, 4, 31, 0, 0, 0}, 1304208000, E::none},  // carried into 1 May
    {kUtc, {3000, 12, 31, 23, 59, 59}, 32535215999, E::none},
    {kCet, {3001, 1, 1, 0, 59, 59}, 32535215999, E::none},
    {kCet, {3001, 1, 1, 1, 0, 0}, 0, E::invalidArg},
    {kUtc, {3001, 1, 1, 0, 0, 0}, 0, E::invalidArg},
    {kUtc, {9999, 12, 31, 23, 59, 59}, 0, E::invalidArg},
    {kUtc, {2011, 13, 1, 0, 0, 0}, 0, E::fail},
    {kUtc, {2011, 0, 1, 0, 0, 0}, 0, E::fail},
    {kUtc, {2011, 1, 0, 0, 0, 0}, 0, E::fail},
    {kUtc, {2011, 1, 32, 0, 0, 0}, 0, E::fail},
    {kUtc, {2011, 1, 1, 24, 0, 0}, 0, E::fail},
    {kUtc, {2011, 1, 1, 0, 60, 0}, 0, E::fail},
    {kUtc, {2011, 1, 1, 0, 0, 60}, 0, E::fail},
    {kUtc, {1969, 13, 1, 0, 0, 0}, 0, E::fail},  // a bad field before the range
};
INSTANTIATE_TEST_SUITE_P(TimeStamp, TimeStampFromParts, testing::ValuesIn(kTimeStampCases));
#endif  // !_WIN32

// The parts pass every field check, so the error can only come from the layer's empty result. It
// is reported as invalidArg, like a time out of range, and not as fail, which stands for a bad
// field.
TEST(TimeStampFromParts, UnconvertiblePartsAreAnInvalidArgument)
{
    FakeClockLayer layer;
    layer.m_bLocalWorks = false;
    SYSTEMTIME st;
    st.wYear = 2011;
    st.wMonth = 3;
    st.wDay = 5;
    const TimeStampResult r = TimeStampFromSystemTime(layer, st);
    EXPECT_EQ(static_cast<int>(r.error), static_cast<int>(TimeStampError::invalidArg));
}

}  // namespace
