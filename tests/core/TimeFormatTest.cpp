// Tests of the strftime conversions: pinned results of the C library in the C locale that
// hold on every platform.
#include "core/TimeFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

TimeFormatParts At(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0, int nSecond = 0)
{
    constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool bLeap = nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0);
    TimeFormatParts p;
    p.nYear = nYear;
    p.nMonth = nMonth;
    p.nDay = nDay;
    p.nHour = nHour;
    p.nMinute = nMinute;
    p.nSecond = nSecond;
    p.nDayOfYear = kDaysBeforeMonth[nMonth - 1] + (nMonth > 2 && bLeap) + nDay - 1;
    // 1 January of the year 1 was a Monday.
    const int y = nYear - 1;
    p.nDayOfWeek = (1 + y * 365 + y / 4 - y / 100 + y / 400 + p.nDayOfYear) % 7;
    return p;
}

std::string Narrow(std::u16string_view text)
{
    std::string result;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            result += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            result += escape;
        }
    }
    return result;
}

std::string Describe(const TimeFormatParts& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.nYear, p.nMonth, p.nDay,
                  p.nHour, p.nMinute, p.nSecond);
    return text;
}

// Expands each blank-separated conversion of a list on its own; the results joined by "|".
std::u16string ExpandEach(std::u16string_view list, const TimeFormatParts& parts)
{
    std::u16string result;
    size_t nStart = 0;
    while (nStart <= list.size()) {
        size_t nEnd = list.find(u' ', nStart);
        if (nEnd == list.npos)
            nEnd = list.size();
        if (nStart > 0)
            result += u'|';
        const size_t nBefore = result.size();
        const size_t nLength = AppendConversion(list.substr(nStart, nEnd - nStart), parts, result);
        EXPECT_EQ(nLength, result.size() - nBefore);
        nStart = nEnd + 1;
    }
    return result;
}

struct Case {
    TimeFormatParts parts;
    const char16_t* conversions;
    const char16_t* expected;
};

const TimeFormatParts kMarch2011 = At(2011, 3, 5, 14, 7, 9);  // a Saturday
const TimeFormatParts kYear850 = At(850, 7, 1, 12, 0, 0);     // a Friday

const Case kCases[] = {
    // ISO 8601 weeks where the week belongs to the year before or after.
    {At(2008, 12, 29), u"%G %g %V %u", u"2009|09|01|1"},
    {At(2010, 1, 3), u"%G %g %V %u", u"2009|09|53|7"},
    {At(2010, 1, 4), u"%G %g %V", u"2010|10|01"},
    {At(2005, 1, 1), u"%G %V", u"2004|53"},
    {At(2015, 12, 31), u"%G %V", u"2015|53"},
    {At(2019, 12, 30), u"%G %V", u"2020|01"},
    {At(2021, 1, 3), u"%G %V", u"2020|53"},
    {At(100, 1, 1), u"%G %g %V %a", u"99|99|53|Fri"},
    {At(9999, 12, 31), u"%G %V %a", u"9999|52|Fri"},
    // Sunday and Monday weeks: days before the first Sunday or Monday are in week 0.
    {At(2011, 1, 1), u"%U %W %j", u"00|00|001"},
    {At(2011, 1, 2), u"%U %W", u"01|00"},
    {At(2011, 1, 3), u"%U %W", u"01|01"},
    {At(2012, 12, 31), u"%j %U %W", u"366|53|53"},

    // Years before 1000 and 1900: the year and the century are not widened to 4 and 2
    // digits, the two-digit year is the last two digits.
    {kYear850, u"%Y %C %y %G %g %EC %Ey %EY", u"850|8|50|850|50|8|50|850"},
    {kYear850, u"%5C %_5Y %-y", u"00008|  850|50"},
    {At(1850, 6, 21), u"%C %y", u"18|50"},
    {At(905, 1, 1), u"%C %y", u"9|05"},
    {At(100, 3, 1), u"%C %y %Y", u"1|00|100"},
    {At(2000, 3, 1), u"%C %y", u"20|00"},

    // Numbers: zeros to the conversion's digits, the width widens with the same filling;
    // _ fills with blanks, - drops the filling but a width still pads with blanks.
    {kMarch2011, u"%d %5d %_5d %-d %-5d %05e %e %-e %_m %-j %_3j %3u %12Y",
     u"05|00005|    5|5|    5|00005| 5|5| 3|64| 64|006|000000002011"},
    {kMarch2011, u"%_05d %0_d %-0d %0-3d %00005d", u"00005| 5|05|  5|00005"},
    // Text pads with blanks, with zeros only under 0; ^ upper case, # upper case for names.
    {kMarch2011, u"%10A %010A %-10A %_10A %^a %#A %#b %^B %#h %5b",
     u"  Saturday|00Saturday|  Saturday|  Saturday|SAT|SATURDAY|MAR|MARCH|MAR|  Mar"},
    // ...but # gives lower case for AM/PM, and %P stays lower case even under ^.
    {kMarch2011, u"%p %#p %^p %P %^P %#P %5P %05p %-5p", u"PM|pm|PM|pm|pm|pm|   pm|000PM|   PM"},
    // No zone: %Z is the empty name, padded all the same; %z writes nothing at all.
    {kMarch2011, u"%Z %#5Z %05Z %z %5z %Oz", u"|     |00000|||"},
    {kMarch2011, u"%% %5% %03% %E% %n %5n %_3t", u"%|    %|00%|%|\n|    \n|  \t"},

    // Composite conversions; their parts take ^ only, the whole is padded as text.
    {kMarch2011, u"%c", u"Sat Mar  5 14:07:09 2011"},
    {kMarch2011, u"%x %X %D %F %R %T %r",
     u"03/05/11|14:07:09|03/05/11|2011-03-05|14:07|14:07:09|02:07:09 PM"},
    {kMarch2011, u"%12r %020r %_20R %^c %#c %Ec",
     u" 02:07:09 PM|00000000002:07:09 PM|               14:07|SAT MAR  5 14:07:09 2011|"
     u"Sat Mar  5 14:07:09 2011|Sat Mar  5 14:07:09 2011"},
    {kYear850, u"%c %F %D", u"Fri Jul  1 12:00:00 850|850-07-01|07/01/50"},

    // The 12-hour clock at midnight and noon.
    {At(2011, 3, 5, 0, 0, 0), u"%p %P %I %l %k %H %r", u"AM|am|12|12| 0|00|12:00:00 AM"},
    {At(2011, 3, 5, 11, 59, 59), u"%p %I %l %r", u"AM|11|11|11:59:59 AM"},
    {At(2011, 3, 5, 12, 0, 0), u"%p %P %I %l %k %r", u"PM|pm|12|12|12|12:00:00 PM"},
    {At(2011, 3, 5, 13, 0, 0), u"%p %I %l %_3I", u"PM|01| 1|  1"},

    // E and O change nothing in the C locale where the conversion takes them.
    {kMarch2011, u"%Ey %EY %EC %Ex %EX %OH %Od %Oe %OB %Ob %OV %Ou",
     u"11|2011|20|03/05/11|14:07:09|14|05| 5|March|Mar|09|6"},

    // Seconds since 1970 as if the local time were UTC; a width pads before the sign.
    {At(1970, 1, 1), u"%s", u"0"},
    {kMarch2011, u"%s %Es", u"1299334029|1299334029"},
    {At(1969, 12, 31, 23, 59, 59), u"%s %5s %05s %-5s", u"-1|   -1|000-1|   -1"},
    {At(9999, 12, 31, 23, 59, 59), u"%s", u"253402300799"},

    // Unknown conversions and modifiers a conversion does not take are copied, padded to
    // the width and upper-cased under ^.
    {kMarch2011, u"%q %5q %05q %^q %#q %+ %Ea %OY %Ex %EB %5Ed %#Eb %#Ea %Oq",
     u"%q|  %5q|0%05q|%^Q|%#q|%+|%Ea|%OY|03/05/11|%EB| %5Ed|%#EB|%#Ea|%Oq"},
    // So are conversions cut short by the end of the pattern.
    {kMarch2011, u"% %5 %_ %05 %E %5E %^O", u"%|   %5|%_|00%05|%E|  %5E|%^O"},
    {kMarch2011, u"%\u00E4 %5\u00E4", u"%\u00E4|  %5\u00E4"},
};

TEST(TimeFormat, ExpandsAsTheCLibraryInTheCLocale)
{
    for (const Case& c : kCases) {
        EXPECT_EQ(Narrow(ExpandEach(c.conversions, c.parts)), Narrow(c.expected))
            << Narrow(c.conversions) << " on " << Describe(c.parts);
    }
}

TEST(TimeFormat, AppendsUpToTheLimitAndCountsTheWhole)
{
    std::u16string out = u"ab";
    EXPECT_EQ(AppendConversion(u"%d", kMarch2011, out), 2u);
    EXPECT_EQ(out, u"ab05");

    out.clear();
    EXPECT_EQ(AppendConversion(u"%300Y", kMarch2011, out), 300u);
    EXPECT_EQ(out, std::u16string(296, u'0') + u"2011");

    // A width far beyond any result is counted, not written out.
    out.clear();
    EXPECT_EQ(AppendConversion(u"%2000000000Y", kMarch2011, out, 256), 2000000000u);
    EXPECT_EQ(out, std::u16string(256, u'0'));
    out.clear();
    EXPECT_EQ(AppendConversion(u"%_2000000000c", kMarch2011, out, 3), 2000000000u);
    EXPECT_EQ(out, u"   ");
    out.clear();
    EXPECT_EQ(AppendConversion(u"%a", kMarch2011, out, 2), 3u);
    EXPECT_EQ(out, u"Sa");
}

}  // namespace
