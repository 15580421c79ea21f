// Compares the conversions with the C library's own strftime in the C locale, over every
// conversion, flag, width and modifier and dates across the years 100 to 9999.
#include "core/TimeFormat.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Moment {
    TimeFormatParts parts;
    std::tm tm;
};

// The calendar comes from the C library too (gmtime), so the parts do not depend on the
// program's own date arithmetic.
Moment MomentAt(int64_t nDay, int nSecondOfDay)
{
    const time_t time = static_cast<time_t>(nDay * 86400 + nSecondOfDay);
    std::tm utc{};
    gmtime_r(&time, &utc);
    Moment m;
    m.parts.nYear = utc.tm_year + 1900;
    m.parts.nMonth = utc.tm_mon + 1;
    m.parts.nDay = utc.tm_mday;
    m.parts.nHour = utc.tm_hour;
    m.parts.nMinute = utc.tm_min;
    m.parts.nSecond = utc.tm_sec;
    m.parts.nDayOfWeek = utc.tm_wday;
    m.parts.nDayOfYear = utc.tm_yday;
    // The value has no zone, as in the program: no daylight-saving state (so %z writes
    // nothing rather than +0000 from tm_gmtoff) and no zone name.
    m.tm = std::tm{};
    m.tm.tm_year = utc.tm_year;
    m.tm.tm_mon = utc.tm_mon;
    m.tm.tm_mday = utc.tm_mday;
    m.tm.tm_hour = utc.tm_hour;
    m.tm.tm_min = utc.tm_min;
    m.tm.tm_sec = utc.tm_sec;
    m.tm.tm_wday = utc.tm_wday;
    m.tm.tm_yday = utc.tm_yday;
    m.tm.tm_isdst = -1;
    return m;
}

int64_t DayOf(int nYear, int nMonth, int nDay)
{
    std::tm t{};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    return static_cast<int64_t>(timegm(&t)) / 86400;
}

std::string Narrow(std::u16string_view text)
{
    std::string result;
    for (char16_t c : text) result += c < 0x80 ? static_cast<char>(c) : '?';
    return result;
}

bool SameText(std::u16string_view text, std::string_view ascii)
{
    return std::equal(text.begin(), text.end(), ascii.begin(), ascii.end(),
                      [](char16_t a, char b) { return a == static_cast<unsigned char>(b); });
}

std::string Describe(const TimeFormatParts& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.nYear, p.nMonth, p.nDay,
                  p.nHour, p.nMinute, p.nSecond);
    return text;
}

constexpr const char* kEveryFlag[] = {"", "_", "-", "0", "^", "#", "^#", "_0", "0-"};
constexpr const char* kEveryWidth[] = {"", "1", "5", "12"};

// Each conversion character with each flag set (no flag, each flag, and two pairs where the
// last padding flag wins), each width and no modifier, E or O.
template <size_t nFlags, size_t nWidths>
std::vector<std::string> Conversions(const std::string& chars,
                                     const char* const (&flagSets)[nFlags],
                                     const char* const (&widths)[nWidths])
{
    std::vector<std::string> result;
    for (const char* flags : flagSets) {
        for (const char* width : widths) {
            for (const char* modifier : {"", "E", "O"}) {
                for (char c : chars)
                    result.push_back(std::string("%") + flags + width + modifier + c);
            }
        }
    }
    return result;
}

std::vector<std::string> Conversions(const std::string& chars)
{
    return Conversions(chars, kEveryFlag, kEveryWidth);
}

// %s goes through mktime, which reads the zone: UTC makes it the seconds the program writes.
class TimeFormatPosix : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = std::getenv("TZ"))
            m_oldTz = tz;
        setenv("TZ", "UTC0", 1);
        tzset();
        m_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        ASSERT_NE(m_locale, static_cast<locale_t>(0));
    }
    void TearDown() override
    {
        if (m_oldTz)
            setenv("TZ", m_oldTz->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        if (m_locale != static_cast<locale_t>(0))
            freelocale(m_locale);
    }

    // Expands every conversion for every moment both ways; reports the first differences.
    void ExpectSameAsLibrary(const std::vector<Moment>& moments,
                             const std::vector<std::string>& conversions)
    {
        // A leading blank tells the empty expansion from a failed one.
        std::vector<std::string> formats;
        std::vector<std::u16string> inputs;
        for (const std::string& conversion : conversions) {
            formats.push_back(" " + conversion);
            inputs.emplace_back(conversion.begin(), conversion.end());
        }
        int nFailures = 0;
        std::u16string actual;
        for (const Moment& m : moments) {
            for (size_t i = 0; i < formats.size(); ++i) {
                char expected[64];
                const size_t n =
                    strftime_l(expected, sizeof expected, formats[i].c_str(), &m.tm, m_locale);
                actual.clear();
                const size_t nLength = AppendConversion(inputs[i], m.parts, actual);
                if (n > 0 && SameText(actual, std::string_view(expected + 1, n - 1)) &&
                    nLength == actual.size())
                    continue;
                if (++nFailures <= 20) {
                    ADD_FAILURE() << "\"" << conversions[i] << "\" on " << Describe(m.parts)
                                  << ": library \"" << (n > 0 ? expected + 1 : "(too long)")
                                  << "\", ours \"" << Narrow(actual) << "\" (" << nLength << ")";
                }
            }
        }
        EXPECT_EQ(nFailures, 0);
    }

private:
    std::optional<std::string> m_oldTz;
    locale_t m_locale = static_cast<locale_t>(0);
};

constexpr const char* kAllConversions = "aAbBcCdDeFgGhHIjklmMnpPrRsStTuUVwWxXyYzZ%";

TEST_F(TimeFormatPosix, WeeksAroundNewYear)
{
    // Both kinds of year start and the years where the ISO year runs into the next or
    // previous one, at the ends of the range and around leap centuries.
    std::vector<Moment> moments;
    for (int nYear : {100,  101,  399,  400,  850,  1582, 1899, 1900, 1969, 1970, 1998, 1999,
                      2000, 2003, 2004, 2005, 2008, 2009, 2010, 2015, 2020, 2021, 2100, 9998}) {
        const int64_t nFirst = DayOf(nYear, 12, 20);
        for (int64_t nDay = nFirst; nDay < nFirst + 22; ++nDay)
            moments.push_back(
                MomentAt(nDay, static_cast<int>((nDay * 7919 % 86400 + 86400) % 86400)));
    }
    for (int64_t nDay = DayOf(100, 1, 1); nDay < DayOf(100, 1, 12); ++nDay)
        moments.push_back(MomentAt(nDay, 0));
    for (int64_t nDay = DayOf(9999, 12, 20); nDay <= DayOf(9999, 12, 31); ++nDay)
        moments.push_back(MomentAt(nDay, 86399));
    ExpectSameAsLibrary(moments, Conversions("aAgGjuUVwWyYC"));
}

std::vector<Moment> RandomMoments(std::mt19937& random, int nCount)
{
    std::uniform_int_distribution<int64_t> day(DayOf(100, 1, 1), DayOf(9999, 12, 31));
    std::uniform_int_distribution<int> second(0, 86399);
    std::vector<Moment> moments;
    for (int i = 0; i < nCount; ++i) moments.push_back(MomentAt(day(random), second(random)));
    return moments;
}

// The forms do not depend on the date, the values do: every form on some hundred moments,
// the plain conversions on many more.
TEST_F(TimeFormatPosix, RandomMomentsInEveryForm)
{
    std::mt19937 random(20111);
    std::vector<Moment> moments = RandomMoments(random, 200);
    // Midnight and noon decide AM and PM and the 12-hour clock.
    moments.push_back(MomentAt(DayOf(2011, 3, 5), 0));
    moments.push_back(MomentAt(DayOf(2011, 3, 5), 12 * 3600));
    moments.push_back(MomentAt(DayOf(2011, 3, 5), 12 * 3600 - 1));
    moments.push_back(MomentAt(DayOf(1970, 1, 1), 0));
    ExpectSameAsLibrary(moments, Conversions(kAllConversions));
}

TEST_F(TimeFormatPosix, RandomMomentsPlain)
{
    std::mt19937 random(850);
    const char* const noFlag[] = {""};
    const char* const noWidth[] = {""};
    ExpectSameAsLibrary(RandomMoments(random, 3000), Conversions(kAllConversions, noFlag, noWidth));
}

TEST_F(TimeFormatPosix, UnknownAndCutShortConversions)
{
    std::vector<std::string> conversions = Conversions("q+E!");
    for (const char* cut : {"%", "%_", "%-", "%0", "%^", "%#", "%5", "%12", "%05", "%_12", "%^#",
                            "%E", "%O", "%5E", "%_O", "%00", "%^12O"})
        conversions.push_back(cut);
    std::vector<Moment> moments = {MomentAt(DayOf(2011, 3, 5), 50829),
                                   MomentAt(DayOf(850, 7, 1), 43200)};
    ExpectSameAsLibrary(moments, conversions);
}

}  // namespace
