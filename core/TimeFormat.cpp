// Expansion of single strftime conversions in the C locale, with the padding, case and
// modifier rules of the GNU C library, so that file names come out the same on every platform.
#include "core/TimeFormat.h"

#include "core/Decimal.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr std::u16string_view kDayNames[7] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                              u"Thursday", u"Friday", u"Saturday"};
constexpr std::u16string_view kMonthNames[12] = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};

// Conversions that take the modifier at all; with any other the library copies the conversion.
constexpr std::u16string_view kWithE = u"cCnpPrRstTuxXyYzZ%";
constexpr std::u16string_view kWithO = u"bBCdegGhHIjklmMnpPrRsStTuUVwWyzZ%";

// Takes what a conversion writes: appends up to a limit, counts everything.
class Sink {
public:
    Sink(std::u16string& out, size_t nRoom) : m_out(out), m_nRoom(nRoom) {}

    void Put(char16_t c, size_t nCount = 1)
    {
        const size_t nTake = std::min(nCount, m_nRoom);
        m_out.append(nTake, c);
        m_nRoom -= nTake;
        m_nTotal += nCount;
    }
    void Put(std::u16string_view text, bool bUpper)
    {
        for (char16_t c : text)
            Put(bUpper && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c);
    }
    size_t Total() const { return m_nTotal; }

private:
    std::u16string& m_out;
    size_t m_nRoom;
    size_t m_nTotal = 0;
};

struct Conversion {
    char16_t chPad = 0;      // the last of _ - 0, or 0
    bool bUpper = false;     // ^
    bool bSwapCase = false;  // #
    int nWidth = 0;          // 0: none given (a 0 right after the % is a flag)
    char16_t chModifier = 0;
    char16_t chKind = 0;  // the conversion character; 0 when cut short
};

Conversion Parse(std::u16string_view text)
{
    Conversion conv;
    size_t i = 1;  // after the %
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'_' || c == u'-' || c == u'0')
            conv.chPad = c;
        else if (c == u'^')
            conv.bUpper = true;
        else if (c == u'#')
            conv.bSwapCase = true;
        else
            break;
    }
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int nDigit = text[i] - u'0';
        // Beyond any limit a caller can have; only keeps the count from overflowing.
        conv.nWidth = conv.nWidth > (INT_MAX - nDigit) / 10 ? INT_MAX : conv.nWidth * 10 + nDigit;
    }
    if (i < text.size() && (text[i] == u'E' || text[i] == u'O'))
        conv.chModifier = text[i++];
    if (i < text.size())
        conv.chKind = text[i];
    return conv;
}

// Text is padded to the width on the left, with zeros only under the 0 flag.
void PutText(Sink& sink, const Conversion& conv, std::u16string_view text, bool bUpper)
{
    if (static_cast<size_t>(conv.nWidth) > text.size())
        sink.Put(conv.chPad == u'0' ? u'0' : u' ', conv.nWidth - text.size());
    sink.Put(text, bUpper);
}

std::u16string Decimal(int64_t nValue)
{
    std::u16string text;
    AppendDecimal(text, nValue);
    return text;
}

// A number has at least nDigits digits, filled with zeros, or with blanks for the
// conversions that blank-pad (chOwnPad '_'). A width raises that minimum with the same
// filling. The - flag drops the filling, but a width then still pads with blanks.
void PutNumber(Sink& sink, const Conversion& conv, int nValue, int nDigits, char16_t chOwnPad)
{
    const std::u16string text = Decimal(nValue);
    const char16_t chPad = conv.chPad != 0 ? conv.chPad : chOwnPad;
    if (chPad == u'-') {
        PutText(sink, conv, text, false);
        return;
    }
    const size_t nLength = static_cast<size_t>(std::max(nDigits, conv.nWidth));
    if (nLength > text.size())
        sink.Put(chPad == u'_' ? u' ' : u'0', nLength - text.size());
    sink.Put(text, false);
}

bool IsLeapYear(int nYear)
{
    return nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0);
}

int DaysInYear(int nYear)
{
    return IsLeapYear(nYear) ? 366 : 365;
}

// ISO 8601 week: weeks start on Monday, and week 1 is the one with the year's first Thursday.
// The days around New Year can so belong to a week of the year before or after.
struct IsoWeek {
    int nYear;
    int nWeek;  // 1..53
};

IsoWeek IsoWeekOf(const TimeFormatParts& parts)
{
    const int nDaysFromMonday = (parts.nDayOfWeek + 6) % 7;
    int nThursday = parts.nDayOfYear - nDaysFromMonday + 3;  // its day of the year
    int nYear = parts.nYear;
    if (nThursday < 0) {
        --nYear;
        nThursday += DaysInYear(nYear);
    } else if (nThursday >= DaysInYear(nYear)) {
        nThursday -= DaysInYear(nYear);
        ++nYear;
    }
    return {nYear, nThursday / 7 + 1};
}

// Seconds since 1970 as if the parts were UTC, counted from the month and day as mktime does.
int64_t SecondsSince1970(const TimeFormatParts& parts)
{
    constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t nYearsBefore = parts.nYear - 1;
    const int nMonthIndex = std::clamp(parts.nMonth, 1, 12) - 1;
    const int64_t nDays = nYearsBefore * 365 + nYearsBefore / 4 - nYearsBefore / 100 +
                          nYearsBefore / 400 - 719162 +  // 0001-01-01 to 1970-01-01
                          kDaysBeforeMonth[nMonthIndex] +
                          (nMonthIndex > 1 && IsLeapYear(parts.nYear)) + parts.nDay - 1;
    return nDays * 86400 + parts.nHour * 3600 + parts.nMinute * 60 + parts.nSecond;
}

std::u16string_view Composite(char16_t chKind)
{
    switch (chKind) {
        case u'c':
            return u"%a %b %e %H:%M:%S %Y";
        case u'D':
        case u'x':
            return u"%m/%d/%y";
        case u'F':
            return u"%Y-%m-%d";
        case u'r':
            return u"%I:%M:%S %p";
        case u'R':
            return u"%H:%M";
        case u'T':
        case u'X':
            return u"%H:%M:%S";
        default:
            return {};
    }
}

void Expand(const Conversion& conv, std::u16string_view text, const TimeFormatParts& parts,
            Sink& sink)
{
    const int nWeekday = (parts.nDayOfWeek % 7 + 7) % 7;
    const int nMonthIndex = ((parts.nMonth - 1) % 12 + 12) % 12;
    const int nHour12 = parts.nHour % 12 == 0 ? 12 : parts.nHour % 12;
    const bool bNameUpper = conv.bUpper || conv.bSwapCase;
    const bool bPm = parts.nHour >= 12;

    const std::u16string_view allowed = conv.chModifier == u'E'   ? kWithE
                                        : conv.chModifier == u'O' ? kWithO
                                                                  : std::u16string_view();
    if (conv.chKind == 0 || (conv.chModifier != 0 && allowed.find(conv.chKind) == allowed.npos)) {
        // The library applies # to the abbreviated month before it rejects the modifier, so
        // "%#Eb" comes out as "%#EB".
        const bool bMonth = conv.chKind == u'b' || conv.chKind == u'h';
        PutText(sink, conv, text, conv.bUpper || (conv.bSwapCase && bMonth));
        return;
    }
    switch (conv.chKind) {
        case u'a':
            PutText(sink, conv, kDayNames[nWeekday].substr(0, 3), bNameUpper);
            return;
        case u'A':
            PutText(sink, conv, kDayNames[nWeekday], bNameUpper);
            return;
        case u'b':
        case u'h':
            PutText(sink, conv, kMonthNames[nMonthIndex].substr(0, 3), bNameUpper);
            return;
        case u'B':
            PutText(sink, conv, kMonthNames[nMonthIndex], bNameUpper);
            return;
        case u'p':
            // # turns the upper-case name to lower case.
            PutText(sink, conv, conv.bSwapCase ? (bPm ? u"pm" : u"am") : (bPm ? u"PM" : u"AM"),
                    false);
            return;
        case u'P':
            // Lower case even under ^.
            PutText(sink, conv, bPm ? u"pm" : u"am", false);
            return;
        case u'Z':
            PutText(sink, conv, u"", false);
            return;
        case u'z':
            return;  // without a zone the library writes nothing, not even the padding
        case u'n':
            PutText(sink, conv, u"\n", false);
            return;
        case u't':
            PutText(sink, conv, u"\t", false);
            return;
        case u'%':
            PutText(sink, conv, u"%", false);
            return;
        case u's':
            // Written as text: a width pads before the sign.
            PutText(sink, conv, Decimal(SecondsSince1970(parts)), false);
            return;
        case u'C':
            PutNumber(sink, conv, parts.nYear / 100, 1, u'0');
            return;
        case u'd':
            PutNumber(sink, conv, parts.nDay, 2, u'0');
            return;
        case u'e':
            PutNumber(sink, conv, parts.nDay, 2, u'_');
            return;
        case u'G':
            PutNumber(sink, conv, IsoWeekOf(parts).nYear, 1, u'0');
            return;
        case u'g':
            PutNumber(sink, conv, IsoWeekOf(parts).nYear % 100, 2, u'0');
            return;
        case u'H':
            PutNumber(sink, conv, parts.nHour, 2, u'0');
            return;
        case u'I':
            PutNumber(sink, conv, nHour12, 2, u'0');
            return;
        case u'j':
            PutNumber(sink, conv, parts.nDayOfYear + 1, 3, u'0');
            return;
        case u'k':
            PutNumber(sink, conv, parts.nHour, 2, u'_');
            return;
        case u'l':
            PutNumber(sink, conv, nHour12, 2, u'_');
            return;
        case u'm':
            PutNumber(sink, conv, parts.nMonth, 2, u'0');
            return;
        case u'M':
            PutNumber(sink, conv, parts.nMinute, 2, u'0');
            return;
        case u'S':
            PutNumber(sink, conv, parts.nSecond, 2, u'0');
            return;
        case u'u':
            PutNumber(sink, conv, nWeekday == 0 ? 7 : nWeekday, 1, u'0');
            return;
        case u'U':
            PutNumber(sink, conv, (parts.nDayOfYear - nWeekday + 7) / 7, 2, u'0');
            return;
        case u'V':
            PutNumber(sink, conv, IsoWeekOf(parts).nWeek, 2, u'0');
            return;
        case u'w':
            PutNumber(sink, conv, nWeekday, 1, u'0');
            return;
        case u'W':
            PutNumber(sink, conv, (parts.nDayOfYear - (nWeekday + 6) % 7 + 7) / 7, 2, u'0');
            return;
        case u'y':
            PutNumber(sink, conv, (parts.nYear % 100 + 100) % 100, 2, u'0');
            return;
        case u'Y':
            PutNumber(sink, conv, parts.nYear, 1, u'0');
            return;
        default:
            break;
    }
    const std::u16string_view format = Composite(conv.chKind);
    if (format.empty()) {
        PutText(sink, conv, text, conv.bUpper);
        return;
    }
    // The parts of a composite conversion take neither the width nor the padding flags
    // nor #, only ^; the whole is then padded as text.
    std::u16string strBody;
    Sink body(strBody, std::u16string::npos);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            body.Put(format[i]);
            continue;
        }
        Conversion part;
        part.bUpper = conv.bUpper;
        part.chKind = format[++i];
        Expand(part, format.substr(i - 1, 2), parts, body);
    }
    PutText(sink, conv, strBody, false);
}

}  // namespace

size_t AppendConversion(std::u16string_view conversion, const TimeFormatParts& parts,
                        std::u16string& out, size_t nMaxAppend)
{
    Sink sink(out, nMaxAppend);
    if (conversion.empty())
        return 0;
    Expand(Parse(conversion), conversion, parts, sink);
    return sink.Total();
}
