// Escaping of output texts.
#include "cli/Escape.h"

#include "codec/Utf16.h"

namespace {

// Makes control characters, backslashes and undecodable bytes visible in output text. The byte
// version does the escaping; the UTF-16 version converts to UTF-8 and passes that on, whole where
// names are bytes, otherwise in the pieces between lone surrogates, which it writes itself.
// Results are appended, so a caller can build one line from several texts.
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
    // Read as unsigned, so that bytes from 0x80 up do not compare as negative and c >> 4 stays
    // within the hex digits.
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
        } else if (const size_t nLength = Utf8SequenceLength(bytes, i)) {
            out.append(bytes.data() + i, nLength);
            i += nLength;
        } else {
            // Only this one byte is passed over, so a valid sequence starting right after it is
            // still recognised.
            AppendHexByte(out, c);
            ++i;
        }
    }
}

void AppendEscaped(std::string& out, std::u16string_view text, bool bNamesAreBytes)
{
    // Plain printable ASCII, the start of nearly every name, goes into the line as it is; the
    // rest is converted and escaped below. Converting whole names first cost a string of
    // their own per column of every row.
    size_t nPlain = 0;
    while (nPlain < text.size() && text[nPlain] >= 0x20 && text[nPlain] < 0x7F &&
           text[nPlain] != u'\\')
        ++nPlain;
    const size_t nAt = out.size();
    out.resize(nAt + nPlain);
    for (size_t i = 0; i < nPlain; ++i) out[nAt + i] = static_cast<char>(text[i]);
    text.remove_prefix(nPlain);
    if (text.empty())
        return;
    if (bNamesAreBytes) {
        AppendEscaped(out, EncodeUtf8(text));
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    size_t nRun = 0;  // start of the run of text without lone surrogates
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool bHigh = c >= 0xD800 && c <= 0xDBFF;
        const bool bLow = c >= 0xDC00 && c <= 0xDFFF;
        if (bHigh && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;  // a pair
            continue;
        }
        if (!bHigh && !bLow)
            continue;
        AppendEscaped(out, EncodeUtf8(text.substr(nRun, i - nRun)));
        out += "\\u";
        for (int nShift = 12; nShift >= 0; nShift -= 4) out += kHex[(c >> nShift) & 0xF];
        nRun = i + 1;
    }
    AppendEscaped(out, EncodeUtf8(text.substr(nRun)));
}

std::string Escaped(std::string_view bytes)
{
    std::string out;
    AppendEscaped(out, bytes);
    return out;
}
