// Text conversions between UTF-16 and the bytes of file names and files. Below both the core
// and the OS layer: neither depends on the other through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of the valid UTF-8 sequence that starts at byte i (1 for ASCII), or 0 when the
// bytes there are no valid sequence: overlong forms, encoded surrogates, values above
// U+10FFFF and cut-off sequences are invalid.
inline size_t Utf8SequenceLength(std::string_view bytes, size_t i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + i;
    const size_t n = bytes.size() - i;
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    // The allowed range of the second byte excludes overlong forms (E0, F0), encoded
    // surrogates (ED) and values above U+10FFFF (F4).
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

// UTF-8 bytes to UTF-16. A byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80 + byte, so EncodeUtf8 gives back exactly the bytes that came in.
std::u16string DecodeUtf8(std::string_view bytes);
// UTF-16 to UTF-8. A lone surrogate U+DC80..U+DCFF becomes its byte again; any other lone
// surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// For showing a name: every lone surrogate (an undecodable byte) becomes U+FFFD.
std::u16string DisplayText(std::u16string_view text);

// UTF-16LE bytes (without a byte-order mark) to UTF-16 units; an odd last byte is dropped.
std::u16string DecodeUtf16Le(std::string_view bytes);
// UTF-16 units to UTF-16LE bytes, without a byte-order mark.
std::string EncodeUtf16Le(std::u16string_view text);
