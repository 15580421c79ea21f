// Filling of message texts and the reading of corrections.
#include "core/TextFormat.h"

#include <limits>

std::u16string DecimalText(int64_t n)
{
    char16_t buf[24];
    size_t i = sizeof(buf) / sizeof(buf[0]);
    // Work on the magnitude as unsigned so that the most negative value has no overflow.
    uint64_t u = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    do {
        buf[--i] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0)
        buf[--i] = u'-';
    return std::u16string(buf + i, buf + sizeof(buf) / sizeof(buf[0]));
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<TextArg> args)
{
    std::u16string out;
    out.reserve(format.size() + 32);
    auto it = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        char16_t spec = format[i + 1];
        if (spec == u'%') {
            out += u'%';
            ++i;
        } else if (spec == u's' || spec == u'd') {
            if (it != args.end()) {
                if (const auto* pNum = std::get_if<int64_t>(&*it))
                    out += DecimalText(*pNum);
                else
                    out += std::get<std::u16string_view>(*it);
                ++it;
            }
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string ReplacePlaceholder1(std::u16string_view format, std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'1') {
            out += text;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

int32_t ParseCorrection(std::u16string_view text)
{
    size_t i = 0;
    // The white space of iswspace in the C locale.
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range: the result clamps.
    const int64_t nLimit = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (n <= nLimit)
            n = n * 10 + (text[i] - u'0');
    }
    if (bNegative)
        n = -n;
    if (n > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (n < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(n);
}
