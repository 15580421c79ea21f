// The file-name date parser: one table of names and what they read as.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/DateParser.h"
#include "core/TextFormat.h"
#include "codec/Utf16.h"

namespace {

// What a failed parse must have done with the value passed in.
enum class Expect { ok, unchanged, invalid };

struct ParseCase {
    const char16_t* pName;
    Expect expect;
    const char16_t* pDate;  // kDisplayDateFormat, for ok
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c)
{
    return os << '"' << EncodeUtf8(c.pName) << '"';
}

// A value no parse can produce, so "left unchanged" is visible.
const CDateValue kSentinel(12345.5, CDateValue::valid);

// 2012?09?26?08?48?31 with an undecodable byte (U+DC81), a lone high surrogate, an umlaut,
// a euro sign and a sharp s as the separators.
const char16_t kLoneSurrogates[] = {u'2',   u'0', u'1',   u'2',   0x00E4, u'0', u'9',
                                    0xDC81, u'2', u'6',   0x20AC, u'0',   u'8', 0xD800,
                                    u'4',   u'8', 0x00DF, u'3',   u'1',   0};

const ParseCase kCases[] = {
    {u"2012.09.26_08.48.31.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"12.09.26_08.48.31_Urlaub.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"2012.09.26_08.48.31.1.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"2012-09-26 08h48m31s.mp4", Expect::ok, u"26.09.2012 08:48:31"},
    {u"20120926084831.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"20120926084831_IMG_1234.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"20120926084831", Expect::ok, u"26.09.2012 08:48:31"},
    {u"120926084831.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"120926084831", Expect::ok, u"26.09.2012 08:48:31"},
    {u"2012.09.26.jpg", Expect::ok, u"26.09.2012 00:00:00"},
    {u"2012.09.26 08.48.001", Expect::ok, u"26.09.2012 08:48:01"},
    {u"99.12.31_23.59.59.jpg", Expect::ok, u"31.12.2099 23:59:59"},
    {u"2012.09.26 08.48", Expect::unchanged, nullptr},
    {u"2012.09.26", Expect::unchanged, nullptr},
    {u"IMG_20120926_084831.jpg", Expect::invalid, nullptr},
    {u"20120926_084831.jpg", Expect::invalid, nullptr},
    {u"Foto 2012.09.26.jpg", Expect::invalid, nullptr},
    {u"26.09.2012 08.48.31.jpg", Expect::invalid, nullptr},
    {u"2012.02.30_10.00.00.jpg", Expect::invalid, nullptr},
    {u"2012.09.26_24.00.00.jpg", Expect::invalid, nullptr},
    {u"Thumbs.db", Expect::invalid, nullptr},
    // 13 and 15 leading digits: one long number and four empty ones.
    {u"2012092608483.jpg", Expect::unchanged, nullptr},
    {u"201209260848310.jpg", Expect::unchanged, nullptr},
    // 13 digits with enough numbers after them: the long run is the year, the empty number
    // after it the month.
    {u"2012092608483..1.1.1.1", Expect::invalid, nullptr},
    // Low 16 bits: 65545 = 65536 + 9.
    {u"2012.65545.26_08.48.31.jpg", Expect::ok, u"26.09.2012 08:48:31"},
    {u"67548.9.26_8.48.31", Expect::ok, u"26.09.2012 08:48:31"},  // 67548 - 65536 = 2012
    // 32-bit wrap: 4294969308 = 2^32 + 2012 wraps to 2012.
    {u"4294969308.9.26.8.48.31", Expect::ok, u"26.09.2012 08:48:31"},
    // 4294967295 wraps to -1, which is below 100: 1999, low 16 bits 1999.
    {u"4294967295.9.26.8.48.31", Expect::ok, u"26.09.1999 08:48:31"},
    // 2147485660 = 2^31 + 2012 is negative as a signed number: +2000 gives 2^31 + 4012,
    // whose low 16 bits are 4012.
    {u"2147485660.9.26.8.48.31", Expect::ok, u"26.09.4012 08:48:31"},
    // Year rule: signed comparison below 100 only.
    {u"0.1.1.0.0.0", Expect::ok, u"01.01.2000 00:00:00"},
    {u"100.1.1.0.0.0", Expect::ok, u"01.01.0100 00:00:00"},
    {u"1850.01.01_00.00.00.txt", Expect::ok, u"01.01.1850 00:00:00"},
    {u"9999.12.31_23.59.59", Expect::ok, u"31.12.9999 23:59:59"},
    {u"10000.01.01_00.00.00", Expect::invalid, nullptr},
    // A digit is '0' to '9' only: Arabic-Indic and full-width digits are separators.
    {u"2012.09.26_08.48.\u0663\u0661", Expect::ok, u"26.09.2012 08:48:00"},
    {u"\uFF12\uFF10\uFF11\uFF12.09.26_08.48.31", Expect::invalid, nullptr},
    // Non-ASCII and lone surrogates are separators like any other character.
    {kLoneSurrogates, Expect::ok, u"26.09.2012 08:48:31"},
    // Only separators: n characters and the end make n + 1 empty numbers.
    {u"....", Expect::unchanged, nullptr},
    {u".....", Expect::invalid, nullptr},
    {u"", Expect::unchanged, nullptr},
    {u"1.jpg", Expect::unchanged, nullptr},
    {u"1", Expect::unchanged, nullptr},
    // Exactly 12 and 14 digits that name no date.
    {u"121326084831", Expect::invalid, nullptr},
    {u"20121326084831", Expect::invalid, nullptr},
    // The compact forms ignore what follows, digits after a separator included.
    {u"120926084831_99.jpg", Expect::ok, u"26.09.2012 08:48:31"},
};

class DateParserTest : public testing::TestWithParam<ParseCase> {};

// The parts a parse hands out are those the value splits into.
void ExpectPartsOfValue(const SYSTEMTIME& parts, const CDateValue& value)
{
    SYSTEMTIME split;
    ASSERT_TRUE(value.ToSystemTime(split));
    const uint16_t got[] = {parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute,
                            parts.wSecond, parts.wMilliseconds};
    const uint16_t want[] = {split.wYear, split.wMonth, split.wDay, split.wHour, split.wMinute,
                             split.wSecond, split.wMilliseconds};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
}

TEST_P(DateParserTest, ReadsName)
{
    const ParseCase& c = GetParam();
    CDateValue value = kSentinel;
    SYSTEMTIME parts;
    const bool bOk = ParseDateFromName(c.pName, value, &parts);
    switch (c.expect) {
        case Expect::ok:
            EXPECT_TRUE(bOk);
            EXPECT_TRUE(value.IsValid());
            EXPECT_EQ(EncodeUtf8(value.Format(kDisplayDateFormat)), EncodeUtf8(c.pDate));
            ExpectPartsOfValue(parts, value);
            break;
        case Expect::unchanged:
            EXPECT_FALSE(bOk);
            EXPECT_EQ(value.GetDayNumber(), kSentinel.GetDayNumber());
            EXPECT_TRUE(value.IsValid());
            break;
        case Expect::invalid:
            EXPECT_FALSE(bOk);
            EXPECT_FALSE(value.IsValid());
            EXPECT_EQ(EncodeUtf8(value.Format(kDisplayDateFormat)), "Invalid DateTime");
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, DateParserTest, testing::ValuesIn(kCases));

std::u16string Pad(int n, int width)
{
    std::u16string s = DecimalText(n);
    s.insert(0, width - s.size(), u'0');
    return s;
}

// Every year the date value can hold reads back, in the general and the 14-digit form.
TEST(DateParserYears, EveryYearFrom100To9999)
{
    for (int year = 100; year <= 9999; ++year) {
        const std::u16string strYear = Pad(year, 4);
        const std::u16string names[] = {strYear + u".02.28_23.59.58.jpg",
                                        strYear + u"0228235958.jpg"};
        for (const std::u16string& name : names) {
            CDateValue value;
            SYSTEMTIME parts;
            ASSERT_TRUE(ParseDateFromName(name, value, &parts)) << EncodeUtf8(name);
            ExpectPartsOfValue(parts, value);
            ASSERT_EQ(value.Year(), year) << EncodeUtf8(name);
            ASSERT_EQ(value.Month(), 2) << EncodeUtf8(name);
            ASSERT_EQ(value.Day(), 28) << EncodeUtf8(name);
            ASSERT_EQ(value.Second(), 58) << EncodeUtf8(name);
        }
    }
}

// A name of thousands of digits: the running number wraps and the parse still ends.
TEST(DateParserYears, LongDigitRuns)
{
    const std::u16string digits(5000, u'9');
    CDateValue value = kSentinel;
    EXPECT_FALSE(ParseDateFromName(digits, value));
    EXPECT_EQ(value.GetDayNumber(), kSentinel.GetDayNumber());

    // 10^k wraps to a multiple of 2^32 plus something; the six numbers still stop the scan
    // and the rest of the name is never read.
    const std::u16string name = u"2012.9.26.8.48.31." + digits;
    value = kSentinel;
    EXPECT_TRUE(ParseDateFromName(name, value));
    EXPECT_EQ(EncodeUtf8(value.Format(kDisplayDateFormat)), "26.09.2012 08:48:31");
}

}  // namespace
