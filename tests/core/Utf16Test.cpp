// Tests of the lossless UTF-8 <-> UTF-16 conversion of file names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "codec/Utf16.h"

namespace {

// Hex feeds both the comparisons and the failure messages, so a mismatch in invalid UTF-8 prints
// as readable byte values.
std::string Hex(std::string_view bytes)
{
    std::string out;
    // Two digits, the blank and the terminating zero fill the four chars exactly.
    char buf[4];
    // The bytes must be read as unsigned: where char is signed, 0xFF would reach %02X as a
    // negative int and print as FFFFFFFF, cut to fit the buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

std::string HexUnits(std::u16string_view text)
{
    std::string out;
    char buf[6];
    for (char16_t c : text) {
        std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
        out += buf;
    }
    return out;
}

struct RoundTripCase {
    const char* what;
    std::string bytes;
    std::u16string text;
};

// Valid sequences decode as usual; each byte that belongs to none becomes the single unit 0xDC00 +
// byte, so FF gives DCFF and the truncated E2 82 gives DCE2 DC82. ED B2 80 must be escaped too:
// decoded plainly it would be U+DC80, the escape of the lone byte 80, and would encode back as one
// byte instead of three.
const RoundTripCase kRoundTripCases[] = {
    {"ascii", "IMG_0001.JPG", u"IMG_0001.JPG"},
    {"empty", "", u""},
    {"two-byte umlauts", "Gr\u00FC\u00DFe", u"Gr\u00FC\u00DFe"},
    {"three-byte euro", "\xE2\x82\xAC", u"\u20AC"},
    {"highest BMP", "\xEF\xBF\xBF", u"\uFFFF"},
    {"four-byte emoji", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"byte FF", "name\xFF.jpg", u"name\xDCFF.jpg"},
    {"lone continuation", "a\x80-", u"a\xDC80-"},
    {"truncated at end", "x\xE2\x82", u"x\xDCE2\xDC82"},
    {"truncated before ascii", "\xE2\x82x", u"\xDCE2\xDC82x"},
    {"lead byte alone", "\xC2", u"\xDCC2"},
    {"two-byte overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"three-byte overlong", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
    {"four-byte overlong", "\xF0\x8F\xBF\xBF", u"\xDCF0\xDC8F\xDCBF\xDCBF"},
    {"encoded surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"lead F5", "\xF5\x80\x80\x80", u"\xDCF5\xDC80\xDC80\xDC80"},
    {"latin-1 name", "caf\xE9.txt", u"caf\xDCE9.txt"},
    {"long ascii around a bad byte", "0123456789abcdef\xFF-0123456789abcdef\xC3\xA4",
     u"0123456789abcdef\xDCFF-0123456789abcdef\u00E4"},
};

TEST(Utf16Test, ByteStringsRoundTrip)
{
    for (const RoundTripCase& c : kRoundTripCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + Hex(c.bytes));
        const std::u16string decoded = DecodeUtf8(c.bytes);
        EXPECT_EQ(decoded, c.text) << HexUnits(decoded);
        EXPECT_EQ(Hex(EncodeUtf8(decoded)), Hex(c.bytes));
    }
}

// Every string of one or two bytes, and every three-byte string that starts with a
// multi-byte lead, comes back unchanged.
TEST(Utf16Test, EveryShortByteStringRoundTrips)
{
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char two[2] = {static_cast<char>(a), static_cast<char>(b)};
            // b == 0 shortens the view to a alone, which covers the one-byte strings; the explicit
            // length also keeps a zero in a from ending the text.
            const std::string_view bytes(two, b == 0 ? 1 : 2);
            // ASSERT ends the test at the first mismatch, which keeps a broken conversion from
            // printing thousands of failures.
            ASSERT_EQ(EncodeUtf8(DecodeUtf8(bytes)), bytes) << Hex(bytes);
        }
    }
    // 64 leads times 65536 tails. The range takes in bytes that can never lead, such as C0 and FF,
    // and four-byte leads, which are always truncated here.
    for (int a = 0xC0; a < 0x100; ++a) {
        for (int b = 0; b < 256; ++b) {
            for (int c = 0; c < 256; ++c) {
                const char three[3] = {static_cast<char>(a), static_cast<char>(b),
                                       static_cast<char>(c)};
                const std::string_view bytes(three, 3);
                ASSERT_EQ(EncodeUtf8(DecodeUtf8(bytes)), bytes) << Hex(bytes);
            }
        }
    }
}

// Checked in one direction only, since a surrogate replaced by U+FFFD cannot be recovered from the
// bytes.
struct EncodeCase {
    const char* what;
    std::u16string text;
    std::string bytes;
};

// Only DC80 to DCFF stand for raw bytes, so the neighbours DC7F and DD00 become EF BF BD. In D83D
// D83D DE00 the first high is replaced alone and the second still pairs into U+1F600.
TEST(Utf16Test, SurrogatesThatAreNoEscapeBecomeReplacement)
{
    const EncodeCase cases[] = {
        {"lone high", u"a\xD800-", "a\xEF\xBF\xBD-"},
        {"high at end", u"a\xDBFF", "a\xEF\xBF\xBD"},
        {"low below escape range", u"\xDC7F", "\xEF\xBF\xBD"},
        {"low above escape range", u"\xDD00", "\xEF\xBF\xBD"},
        {"escape range ends", u"\xDC80\xDCFF", "\x80\xFF"},
        {"two highs then low", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + HexUnits(c.text));
        EXPECT_EQ(Hex(EncodeUtf8(c.text)), Hex(c.bytes));
    }
}

TEST(Utf16Test, DisplayTextReplacesOnlyLoneSurrogates)
{
    const std::u16string emoji = u"\U0001F600";
    EXPECT_EQ(DisplayText(u"name\xDCFF.jpg"), u"name\uFFFD.jpg");
    EXPECT_EQ(DisplayText(u"a" + emoji + u"b"), u"a" + emoji + u"b");
    // Stray halves directly beside a valid pair must neither join it nor break it.
    EXPECT_EQ(DisplayText(u"\xDE00" + emoji + u"\xD83D"), u"\uFFFD" + emoji + u"\uFFFD");
    EXPECT_EQ(DisplayText(u"Gr\u00FC\u00DFe"), u"Gr\u00FC\u00DFe");
    EXPECT_EQ(DisplayText(DecodeUtf8("\xED\xB2\x80")), u"\uFFFD\uFFFD\uFFFD");
}

}  // namespace
