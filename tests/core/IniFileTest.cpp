// Tests of the private-profile text format: lookups, the integer rule, and in-place edits.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "core/IniFile.h"
#include "codec/Utf16.h"

namespace {

// Shows a text with its line ends visible, for failure messages.
std::string Show(std::u16string_view text)
{
    // A text holding a real line feed and one holding a backslash followed by n come out the same
    // here, so this form is for reading messages; the tests also compare the UTF-16 text itself.
    std::string out;
    // Goes one UTF-16 unit at a time, so the two halves of a surrogate pair reach EncodeUtf8
    // separately.
    for (char16_t c : text) {
        if (c == u'\n')
            out += "\\n";
        else if (c == u'\r')
            out += "\\r";
        else
            out += EncodeUtf8(std::u16string_view(&c, 1));
    }
    return out;
}

// One lookup in a fixed text; the tests do not change the text, so each row stands alone.
struct GetCase {
    const char* what;
    std::u16string text;
    std::u16string section, key;
    // nullopt means the key is not found, while an empty string means it is there with nothing
    // after the equals sign. The two must not be mixed up in a new row.
    std::optional<std::u16string> expected;
};

// Where a key occurs twice, the first one wins, but a section that occurs twice is searched
// through all its occurrences. The row with the NUL gives its length because the constructor would
// otherwise stop at the NUL: 7 units for the header line, 6 for the V line and 7 for the Verz line
// make 20.
const GetCase kGetCases[] = {
    {"plain", u"[Allg]\nVerz=/a\n", u"Allg", u"Verz", u"/a"},
    {"names ignore case", u"[ALLG]\nverz=/a\n", u"allg", u"VERZ", u"/a"},
    {"blanks around names and value", u"  [ Allg ]  \n \tVerz  = \t/a b  \n", u"Allg", u"Verz",
     u"/a b"},
    {"CRLF", u"[Allg]\r\nVerz=/a\r\n", u"Allg", u"Verz", u"/a"},
    {"last line without line end", u"[Allg]\nVerz=/a", u"Allg", u"Verz", u"/a"},
    {"quotes are part of the value", u"[Allg]\nVerz=\"/a\"\n", u"Allg", u"Verz", u"\"/a\""},
    {"equals sign in the value", u"[Allg]\nVerz=a=b\n", u"Allg", u"Verz", u"a=b"},
    {"empty value is present", u"[Allg]\nVerz=\n", u"Allg", u"Verz", u""},
    {"key of another section", u"[Tagwandel]\nVerz=/t\n[Allg]\nPostFix=x\n", u"Allg", u"Verz",
     std::nullopt},
    {"sections are independent", u"[Allg]\nVerz=/a\n[Tagwandel]\nVerz=/t\n", u"Tagwandel", u"Verz",
     u"/t"},
    {"missing section", u"[Allg]\nVerz=/a\n", u"Tagwandel", u"Verz", std::nullopt},
    {"missing key", u"[Allg]\nVerz=/a\n", u"Allg", u"Format", std::nullopt},
    {"comment is no entry", u"[Allg]\n;Verz=/c\n", u"Allg", u"Verz", std::nullopt},
    {"entry before any section", u"Verz=/x\n[Allg]\n", u"Allg", u"Verz", std::nullopt},
    {"first of a duplicate key", u"[Allg]\nVerz=1\nVerz=2\n", u"Allg", u"Verz", u"1"},
    {"second occurrence of a section", u"[Allg]\nA=1\n[B]\n[Allg]\nVerz=2\n", u"Allg", u"Verz",
     u"2"},
    {"header without bracket is no header", u"[Allg]\n[Tagwandel\nVerz=x\n", u"Allg", u"Verz",
     u"x"},
    {"text after the bracket", u"[Allg] ; note\nVerz=x\n", u"Allg", u"Verz", u"x"},
    {"byte-order mark", u"\uFEFF[Allg]\nVerz=x\n", u"Allg", u"Verz", u"x"},
    {"umlauts ignore case", u"[Ärger]\nÖl=1\n", u"äRGER", u"öL", u"1"},
    {"empty key never matches", u"[Allg]\n=x\n", u"Allg", u"", std::nullopt},
    {"empty section never matches", u"[]\nA=1\n", u"", u"A", std::nullopt},
    {"NUL bytes are plain characters", std::u16string(u"[Allg]\nV\0z=1\nVerz=2\n", 20), u"Allg",
     u"Verz", u"2"},
    {"empty text", u"", u"Allg", u"Verz", std::nullopt},
};

// googletest finds this overload through the namespace of GetCase, so it has to stay beside the
// type. It makes a failing row show its description instead of a dump of the struct's bytes.
void PrintTo(const GetCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniGetTest : public testing::TestWithParam<GetCase> {};

TEST_P(IniGetTest, FindsTheValue)
{
    const GetCase& c = GetParam();
    const std::optional<std::u16string> got = IniGetString(c.text, c.section, c.key);
    // Presence is compared first and ends the test on a difference, so a found value below implies
    // an expected one and both can be dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what << ": " << Show(c.text);
    if (got)
        EXPECT_EQ(*got, *c.expected) << c.what << ": got " << Show(*got);
}

// Rows are numbered by position in the generated test names, so a row inserted in the middle
// shifts the names of those after it.
INSTANTIATE_TEST_SUITE_P(IniGet, IniGetTest, testing::ValuesIn(kGetCases));

// The limit counts UTF-16 units, not characters. With 4094 letters before it, a pair takes units
// 4095 and 4096; a plain cut would keep only its first half, so the result ends at 4094. With 4093
// letters the pair ends exactly at 4095 and only the b is lost.
TEST(IniGetLengthTest, ValuesAreCutTo4095Units)
{
    struct {
        const char* what;
        std::u16string value;
        size_t nExpected;
    } const cases[] = {
        {"exactly 4095", std::u16string(4095, u'a'), 4095},
        {"5000", std::u16string(5000, u'a'), 4095},
        // A pair across the limit is dropped whole, never halved.
        {"pair across the limit", std::u16string(4094, u'a') + u"\U0001F600" + u"b", 4094},
        {"pair just inside", std::u16string(4093, u'a') + u"\U0001F600" + u"b", 4095},
    };
    for (const auto& c : cases) {
        const std::optional<std::u16string> got =
            IniGetString(u"[Allg]\nVerz=" + c.value + u"\n", u"Allg", u"Verz");
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->size(), c.nExpected) << c.what;
        // Comparing with the prefix shows that the value loses its end and is otherwise unchanged.
        EXPECT_EQ(*got, c.value.substr(0, c.nExpected)) << c.what;
    }
}

// Blanks are skipped, one sign is accepted, and digits count up to the first other character, so
// 0x10 gives 0 and 1 2 gives 1. No digits give 0. Numbers beyond the range stop at INT_MAX or
// INT_MIN instead of wrapping around.
TEST(IniParseIntTest, LeadingDigitsRule)
{
    struct {
        std::u16string value;
        int nExpected;
    } const cases[] = {
        {u"1", 1},
        {u"0", 0},
        {u"12abc", 12},
        {u"abc", 0},
        {u"", 0},
        {u"  7  ", 7},
        {u"-5", -5},
        {u"+8", 8},
        {u"-", 0},
        {u"0x10", 0},
        {u"1 2", 1},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"99999999999999999999", INT_MAX},
        {u"-99999999999999999999", INT_MIN},
    };
    // The value goes straight to the parser without a lookup, which would have stripped the outer
    // blanks, so the parser has to cope with them itself.
    for (const auto& c : cases)
        EXPECT_EQ(IniParseInt(c.value), c.nExpected) << "\"" << Show(c.value) << "\"";
}

struct SetCase {
    const char* what;
    std::u16string before;
    std::u16string section, key, value;
    std::u16string after;
    // Differs from the value written where the format cannot hold it exactly: blank, line feed,
    // blank is stored as three blanks and reads back empty.
    std::u16string reads;  // what a lookup gives afterwards
};

// A new key goes after the last line of its section that is neither blank nor a comment, and takes
// over the text's line ends. An update keeps the line up to and including the equals sign and
// replaces the rest, so "VERZ = old " becomes "VERZ =new". Each CR and each LF in a value turns
// into one blank, so CRLF gives two; otherwise a value could start a new entry or section.
const SetCase kSetCases[] = {
    {"empty text", u"", u"Allg", u"Verz", u"/a", u"[Allg]\nVerz=/a\n", u"/a"},
    {"appended after the last entry, before blank lines",
     u"[Allg]\nVerz=/a\n\n[Tagwandel]\nVerz=/t\n", u"Allg", u"PostFix", u"x",
     u"[Allg]\nVerz=/a\nPostFix=x\n\n[Tagwandel]\nVerz=/t\n", u"x"},
    {"appended before trailing comments", u"[Allg]\nA=1\n; note\n\n[B]\n", u"Allg", u"C", u"2",
     u"[Allg]\nA=1\nC=2\n; note\n\n[B]\n", u"2"},
    {"after an odd line of the section", u"junk\n[Allg]\nno equals here\n", u"Allg", u"A", u"1",
     u"junk\n[Allg]\nno equals here\nA=1\n", u"1"},
    {"section with only its header", u"[Allg]\n", u"Allg", u"Verz", u"x", u"[Allg]\nVerz=x\n",
     u"x"},
    {"header without line end", u"[Allg]", u"Allg", u"Verz", u"x", u"[Allg]\nVerz=x\n", u"x"},
    {"entry without line end", u"[Allg]\nVerz=/a", u"Allg", u"PostFix", u"x",
     u"[Allg]\nVerz=/a\nPostFix=x\n", u"x"},
    {"updated in place, key spelling kept", u"; c\n[allg]\nVERZ = old \nX=1\n", u"Allg", u"Verz",
     u"new", u"; c\n[allg]\nVERZ =new\nX=1\n", u"new"},
    {"empty value keeps the key", u"[Allg]\nVerz=/a\nX=1\n", u"Allg", u"Verz", u"",
     u"[Allg]\nVerz=\nX=1\n", u""},
    {"new section at the end", u"[Other]\nk=v\n", u"Allg", u"Verz", u"x",
     u"[Other]\nk=v\n[Allg]\nVerz=x\n", u"x"},
    {"new section after a last line without line end", u"[Other]\nk=v", u"Allg", u"Verz", u"x",
     u"[Other]\nk=v\n[Allg]\nVerz=x\n", u"x"},
    {"CRLF text, new key", u"[Allg]\r\nVerz=/a\r\n", u"Allg", u"PostFix", u"x",
     u"[Allg]\r\nVerz=/a\r\nPostFix=x\r\n", u"x"},
    {"CRLF text, new section", u"[Allg]\r\nVerz=/a\r\n", u"Tagwandel", u"Verz", u"/t",
     u"[Allg]\r\nVerz=/a\r\n[Tagwandel]\r\nVerz=/t\r\n", u"/t"},
    {"CRLF text, in place", u"[Allg]\r\nVerz=/a\r\n", u"Allg", u"Verz", u"/b",
     u"[Allg]\r\nVerz=/b\r\n", u"/b"},
    {"byte-order mark only", u"\uFEFF", u"Allg", u"Verz", u"x", u"\uFEFF[Allg]\nVerz=x\n", u"x"},
    {"byte-order mark kept", u"\uFEFF[Allg]\nVerz=/a\n", u"Allg", u"Verz", u"/b",
     u"\uFEFF[Allg]\nVerz=/b\n", u"/b"},
    {"new key goes to the first occurrence of the section", u"[Allg]\nA=1\n[B]\n[Allg]\nC=3\n",
     u"Allg", u"D", u"4", u"[Allg]\nA=1\nD=4\n[B]\n[Allg]\nC=3\n", u"4"},
    {"existing key in a later occurrence is updated there", u"[Allg]\nA=1\n[B]\n[Allg]\nC=3\n",
     u"Allg", u"C", u"5", u"[Allg]\nA=1\n[B]\n[Allg]\nC=5\n", u"5"},
    {"blanks around the key dropped", u"", u" Allg ", u" Verz ", u"x", u"[Allg]\nVerz=x\n", u"x"},
    {"quotes written as they are", u"", u"Allg", u"Verz", u"\"q\"", u"[Allg]\nVerz=\"q\"\n",
     u"\"q\""},
    {"line feed in the value", u"[Allg]\nVerz=/home\n", u"Allg", u"PostFix",
     u"x\n[Allg]\nVerz=/etc", u"[Allg]\nVerz=/home\nPostFix=x [Allg] Verz=/etc\n",
     u"x [Allg] Verz=/etc"},
    {"CR and CRLF in the value", u"", u"Allg", u"Verz", u"a\rb\r\nc", u"[Allg]\nVerz=a b  c\n",
     u"a b  c"},
    {"value of blanks reads empty", u"", u"Allg", u"Verz", u" \n ", u"[Allg]\nVerz=   \n", u""},
    {"foreign escapes and NULs around", std::u16string(u"\xDCFF\0\n[Allg]\nV=\xDC80\n", 14),
     u"Allg", u"W", u"w", std::u16string(u"\xDCFF\0\n[Allg]\nV=\xDC80\nW=w\n", 18), u"w"},
};

void PrintTo(const SetCase& c, std::ostream* os)
{
    *os << c.what;
}

class IniSetTest : public testing::TestWithParam<SetCase> {};

TEST_P(IniSetTest, ChangesOnlyTheKey)
{
    const SetCase& c = GetParam();
    // IniSetString edits its argument in place and the parameter is const, so the test works on a
    // copy.
    std::u16string text = c.before;
    ASSERT_TRUE(IniSetString(text, c.section, c.key, c.value)) << c.what;
    // The first comparison gives a readable message, the second is the exact one.
    EXPECT_EQ(Show(text), Show(c.after)) << c.what;
    EXPECT_EQ(text, c.after) << c.what;
    // Wrapping the expected text in an optional makes a missing key fail even where the expected
    // value is empty.
    EXPECT_EQ(IniGetString(text, c.section, c.key), std::optional<std::u16string>(c.reads))
        << c.what;
}

INSTANTIATE_TEST_SUITE_P(IniSet, IniSetTest, testing::ValuesIn(kSetCases));

// Line breaks in a value are replaced, but a bad name is refused. A key a=b would be read back as
// the key a, a leading bracket or semicolon would make the line a header or a comment, a closing
// bracket would end the section name early, and an empty name is never found by a lookup.
TEST(IniSetRefusedTest, NamesThatWouldCorruptTheFile)
{
    struct {
        std::u16string section, key;
    } const cases[] = {
        {u"Allg", u""},      {u"Allg", u"  "},      {u"Allg", u"a=b"},      {u"Allg", u"[Allg]"},
        {u"Allg", u";Verz"}, {u"Allg", u"a\nVerz"}, {u"Allg", u"a\rb"},     {u"", u"Verz"},
        {u"  ", u"Verz"},    {u"Al]lg", u"Verz"},   {u"Allg\n[X", u"Verz"}, {u"Allg\r", u"Verz"},
    };
    const std::u16string before = u"[Allg]\nVerz=/a\n";
    for (const auto& c : cases) {
        std::u16string text = before;
        EXPECT_FALSE(IniSetString(text, c.section, c.key, u"v"))
            << "[" << Show(c.section) << "] " << Show(c.key);
        // A refusal must leave the text exactly as it was, not half edited.
        EXPECT_EQ(text, before) << "[" << Show(c.section) << "] " << Show(c.key);
    }
}

// Every key written to every text reads back, and the other keys keep their values.
TEST(IniSetRoundTripTest, WritesNeverDisturbOtherKeys)
{
    // The starting texts cover an empty one, plain LF, CRLF with a byte-order mark and no final
    // line end, and a section that appears twice in a row after a stray entry.
    const std::u16string texts[] = {
        u"",
        u"[Allg]\nVerz=/a\nFormat=%Y\n\n[Tagwandel]\nVerz=/t\n",
        u"\uFEFF; head\r\n[tagwandel]\r\nverz = /t \r\n[ALLG]\r\nPOSTFIX=p",
        u"junk=1\n[X]\n[Allg]\n[Allg]\nMitDateiname=0\n",
    };
    // Each row is used both as a write and as a key to look up after the other writes. Values here
    // need to be free of line breaks and outer blanks, since they are expected back unchanged.
    const struct {
        std::u16string section, key, value;
    } writes[] = {
        {u"Allg", u"Verz", u"/neu"}, {u"Allg", u"MitDateiname", u"1"}, {u"Tagwandel", u"Verz", u""},
        {u"Neu", u"K", u"v"},        {u"allg", u"postfix", u"_x"},
    };
    for (const std::u16string& start : texts) {
        for (const auto& w : writes) {
            // Each write starts from the untouched text, so no result depends on the writes before
            // it.
            std::u16string text = start;
            ASSERT_TRUE(IniSetString(text, w.section, w.key, w.value));
            EXPECT_EQ(IniGetString(text, w.section, w.key), std::optional(w.value))
                << Show(start) << " + " << Show(w.key);
            for (const auto& other : writes) {
                // Names are compared by the format's own rule, ignoring case, because the key just
                // written is the one whose value may change.
                if (IniNamesEqual(other.section, w.section) && IniNamesEqual(other.key, w.key))
                    continue;
                // The optionals are compared whole, so a key absent at the start must still be
                // absent: writing Verz must not make K appear in Neu.
                EXPECT_EQ(IniGetString(text, other.section, other.key),
                          IniGetString(start, other.section, other.key))
                    << Show(start) << " + " << Show(w.key) << ", looking at " << Show(other.key);
            }
        }
    }
}

}  // namespace
