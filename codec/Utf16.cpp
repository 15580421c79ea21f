// UTF-8 <-> UTF-16 with surrogate escapes, so that any byte string survives the round trip.
#include "codec/Utf16.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;  // an undecodable byte b becomes kEscapeBase + b

inline bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

inline bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// True when all eight bytes at p are ASCII.
inline bool AsciiBlock(const unsigned char* p)
{
    uint64_t block;
    std::memcpy(&block, p, sizeof block);
    return (block & 0x8080808080808080ULL) == 0;
}

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // Never more UTF-16 units than bytes: every sequence shrinks or keeps its length.
    std::u16string out(n, u'\0');
    char16_t* d = out.data();
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen ASCII bytes at once, widened to units: names are mostly ASCII, and this
        // loop is most of what listing a folder costs beyond the system's own calls.
        const __m128i zero = _mm_setzero_si128();
        while (i + 16 <= n) {
            const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            if (_mm_movemask_epi8(bytes16) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(bytes16, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(bytes16, zero));
            d += 16;
            i += 16;
        }
#endif
        while (i + 8 <= n && AsciiBlock(p + i)) {
            for (int k = 0; k < 8; ++k) d[k] = p[i + k];
            d += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            *d++ = c;
            ++i;
            continue;
        }
        const size_t nLength = Utf8SequenceLength(bytes, i);
        if (nLength == 0) {
            // Only this byte is escaped; the ones after it are looked at afresh. A
            // continuation byte can never start a sequence, so each of them is escaped too.
            *d++ = static_cast<char16_t>(kEscapeBase + c);
            ++i;
            continue;
        }
        if (nLength == 2) {
            *d++ = static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
        } else if (nLength == 3) {
            *d++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                         (p[i + 2] & 0x3F));
        } else {
            const uint32_t cp = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) |
                                ((p[i + 2] & 0x3Fu) << 6) | (p[i + 3] & 0x3Fu);
            const uint32_t v = cp - 0x10000;
            *d++ = static_cast<char16_t>(0xD800 + (v >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        }
        i += nLength;
    }
    out.resize(static_cast<size_t>(d - out.data()));
    return out;
}

std::string EncodeUtf8(std::u16string_view text)
{
    const size_t n = text.size();
    // At most three bytes per unit (a pair of units gives four).
    std::string out(n * 3, '\0');
    char* d = out.data();
    size_t i = 0;
    while (i < n) {
        const char16_t c = text[i];
        if (c < 0x80) {
            *d++ = static_cast<char>(c);
            ++i;
        } else if (c < 0x800) {
            *d++ = static_cast<char>(0xC0 | (c >> 6));
            *d++ = static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        } else if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
            const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            *d++ = static_cast<char>(0xF0 | (cp >> 18));
            *d++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *d++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (cp & 0x3F));
            i += 2;
        } else if (c >= 0xDC80 && c <= 0xDCFF) {
            *d++ = static_cast<char>(c - kEscapeBase);  // an escaped byte
            ++i;
        } else {
            const char16_t u = (IsHighSurrogate(c) || IsLowSurrogate(c)) ? kReplacement : c;
            *d++ = static_cast<char>(0xE0 | (u >> 12));
            *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *d++ = static_cast<char>(0x80 | (u & 0x3F));
            ++i;
        }
    }
    out.resize(static_cast<size_t>(d - out.data()));
    return out;
}

std::u16string DisplayText(std::u16string_view text)
{
    std::u16string out(text);
    const size_t n = out.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = out[i];
        if (IsHighSurrogate(c) && i + 1 < n && IsLowSurrogate(out[i + 1]))
            ++i;  // a real pair stays
        else if (IsHighSurrogate(c) || IsLowSurrogate(c))
            out[i] = kReplacement;
    }
    return out;
}

std::u16string DecodeUtf16Le(std::string_view bytes)
{
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

std::string EncodeUtf16Le(std::u16string_view text)
{
    std::string out(text.size() * 2, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        out[2 * i] = static_cast<char>(text[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    return out;
}
