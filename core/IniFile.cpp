// The private-profile (INI) text format: one linear pass over the lines per read or write.
#include "core/IniFile.h"

#include <climits>
#include <cstdint>

#include "core/Decimal.h"

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

enum class LineKind { Blank, Comment, Header, Entry, Other };

// One line of the text. [begin, contentEnd) is its text without the line end; [contentEnd,
// end) is the line end (LF, CRLF, or nothing on a last line without one).
struct Line {
    size_t nBegin = 0, nContentEnd = 0, nEnd = 0;
    bool bHasLineFeed = false;
    LineKind kind = LineKind::Blank;
    std::u16string_view name;   // section name of a header, key of an entry (trimmed)
    std::u16string_view value;  // value of an entry (trimmed)
    size_t nEquals = 0;         // position of the "=" of an entry
};

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

std::u16string_view Trim(std::u16string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

char16_t FoldCase(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)  // Latin-1 capitals, not the multiplication sign
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2)  // Greek capitals (0x3A2 is unassigned)
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x410 && c <= 0x42F)  // Cyrillic capitals
        return static_cast<char16_t>(c + 0x20);
    if (c >= 0x400 && c <= 0x40F)  // Cyrillic capitals with marks
        return static_cast<char16_t>(c + 0x50);
    return c;
}

// Splits off the line starting at nBegin and classifies it.
Line ReadLine(std::u16string_view text, size_t nBegin)
{
    Line line;
    line.nBegin = nBegin;
    const size_t nLineFeed = text.find(u'\n', nBegin);
    if (nLineFeed == std::u16string_view::npos) {
        line.nEnd = text.size();
        line.nContentEnd = line.nEnd;
    } else {
        line.nEnd = nLineFeed + 1;
        line.nContentEnd = nLineFeed;
        line.bHasLineFeed = true;
    }
    if (line.nContentEnd > nBegin && text[line.nContentEnd - 1] == u'\r')
        --line.nContentEnd;

    size_t p = nBegin;
    if (p == 0 && p < line.nContentEnd && text[p] == kByteOrderMark)
        ++p;
    while (p < line.nContentEnd && IsBlank(text[p])) ++p;
    const std::u16string_view content = text.substr(p, line.nContentEnd - p);
    if (content.empty()) {
        line.kind = LineKind::Blank;
    } else if (content[0] == u';') {
        line.kind = LineKind::Comment;
    } else if (content[0] == u'[' && content.find(u']') != std::u16string_view::npos) {
        line.kind = LineKind::Header;
        line.name = Trim(content.substr(1, content.find(u']') - 1));
    } else if (const size_t nEquals = content.find(u'=');
               nEquals != std::u16string_view::npos && content[0] != u'[' &&
               !Trim(content.substr(0, nEquals)).empty()) {
        line.kind = LineKind::Entry;
        line.name = Trim(content.substr(0, nEquals));
        line.value = Trim(content.substr(nEquals + 1));
        line.nEquals = p + nEquals;
    } else {
        line.kind = LineKind::Other;
    }
    return line;
}

bool HasLineBreak(std::u16string_view s)
{
    return s.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace

bool IniNamesEqual(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

std::optional<std::u16string> IniGetString(std::u16string_view text, std::u16string_view section,
                                           std::u16string_view key)
{
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || key.empty())
        return std::nullopt;
    bool bInSection = false;
    for (size_t nPos = 0; nPos < text.size();) {
        const Line line = ReadLine(text, nPos);
        nPos = line.nEnd;
        if (line.kind == LineKind::Header) {
            bInSection = IniNamesEqual(line.name, section);
        } else if (bInSection && line.kind == LineKind::Entry && IniNamesEqual(line.name, key)) {
            std::u16string_view value = line.value;
            if (value.size() > kIniMaxValueLength) {
                size_t n = kIniMaxValueLength;
                // Keep a character whole rather than leave half of a surrogate pair.
                const char16_t cLast = value[n - 1], cNext = value[n];
                if (cLast >= 0xD800 && cLast <= 0xDBFF && cNext >= 0xDC00 && cNext <= 0xDFFF)
                    --n;
                value = value.substr(0, n);
            }
            return std::u16string(value);
        }
    }
    return std::nullopt;
}

int IniParseInt(std::u16string_view value)
{
    const DecimalPrefix number = ReadDecimal(Trim(value), uint64_t(1) << 32);
    return static_cast<int>(ClampDecimal(number, INT_MIN, INT_MAX));
}

bool IniSetString(std::u16string& text, std::u16string_view section, std::u16string_view key,
                  std::u16string_view value)
{
    section = Trim(section);
    key = Trim(key);
    if (section.empty() || section.find(u']') != std::u16string_view::npos || HasLineBreak(section))
        return false;
    if (key.empty() || key.find(u'=') != std::u16string_view::npos || HasLineBreak(key) ||
        key[0] == u'[' || key[0] == u';')
        return false;

    std::u16string cleanValue(value);
    for (char16_t& c : cleanValue) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }

    // The first line end of the text decides the style of new lines.
    const size_t nFirstLineFeed = text.find(u'\n');
    const std::u16string_view lineEnd = (nFirstLineFeed != std::u16string::npos &&
                                         nFirstLineFeed > 0 && text[nFirstLineFeed - 1] == u'\r')
                                            ? std::u16string_view(u"\r\n")
                                            : std::u16string_view(u"\n");

    bool bInSection = false;
    bool bSectionFound = false;
    bool bInFirstSection = false;
    Line insertAfter;  // last header or entry of the first matching section
    for (size_t nPos = 0; nPos < text.size();) {
        const Line line = ReadLine(text, nPos);
        nPos = line.nEnd;
        if (line.kind == LineKind::Header) {
            bInSection = IniNamesEqual(line.name, section);
            bInFirstSection = bInSection && !bSectionFound;
            if (bInFirstSection) {
                bSectionFound = true;
                insertAfter = line;
            }
            continue;
        }
        if (!bInSection)
            continue;
        if (line.kind == LineKind::Entry && IniNamesEqual(line.name, key)) {
            // In place: the key as it stands up to its "=", the new value, the old line end.
            text.replace(line.nEquals + 1, line.nContentEnd - (line.nEquals + 1), cleanValue);
            return true;
        }
        if (bInFirstSection && (line.kind == LineKind::Entry || line.kind == LineKind::Other))
            insertAfter = line;
    }

    std::u16string entry(key);
    entry += u'=';
    entry += cleanValue;
    entry += lineEnd;
    if (bSectionFound) {
        if (!insertAfter.bHasLineFeed)
            entry.insert(0, lineEnd);
        text.insert(insertAfter.nEnd, entry);
        return true;
    }

    // A last line without a line end gets one; a text holding nothing but a byte-order mark
    // is empty for this purpose.
    const bool bEmpty = text.empty() || (text.size() == 1 && text[0] == kByteOrderMark);
    if (!bEmpty && text.back() != u'\n')
        text += lineEnd;
    text += u'[';
    text += section;
    text += u']';
    text += lineEnd;
    text += entry;
    return true;
}
