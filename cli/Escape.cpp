// Escaping of output texts.
#include "cli/Escape.h"

#include "core/Utf16.h"

namespace {

// Length of the valid UTF-8 sequence that starts at p[0] (at most n bytes available), or 0.
// Overlong forms, encoded surrogates and values above U+10FFFF are not valid.
size_t ValidSequenceLength(const unsigned char* p, size_t n)
{
    const unsigned char c = p[0];
    size_t nLength = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        nLength = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nLength = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nLength = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    }
    if (nLength == 0 || nLength > n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t k = 2; k < nLength; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    return nLength;
}

void AppendHexByte(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '\\';
    out += 'x';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace

void AppendEscaped(std::string& out, std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        // Runs of plain printable ASCII are copied in one piece.
        size_t j = i;
        while (j < n && p[j] >= 0x20 && p[j] < 0x7F && p[j] != '\\') ++j;
        out.append(bytes.data() + i, j - i);
        i = j;
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c == '\\') {
            out += "\\\\";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c < 0x80) {
            AppendHexByte(out, c);
            ++i;
        } else if (const size_t nLength = ValidSequenceLength(p + i, n - i)) {
            out.append(bytes.data() + i, nLength);
            i += nLength;
        } else {
            AppendHexByte(out, c);
            ++i;
        }
    }
}

void AppendEscaped(std::string& out, std::u16string_view text)
{
    AppendEscaped(out, EncodeUtf8(text));
}

std::string Escaped(std::string_view bytes)
{
    std::string out;
    AppendEscaped(out, bytes);
    return out;
}
