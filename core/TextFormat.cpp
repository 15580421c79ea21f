// Filling of message texts and the reading of corrections.
#include "core/TextFormat.h"

#include <limits>

#include "core/Decimal.h"

// Builds texts by copying a pattern and putting arguments in place of its placeholders, and reads
// a typed number into 32 bits. The digit work is left to core/Decimal.h, and the functions share
// no state.
std::u16string DecimalText(int64_t n)
{
    std::u16string text;
    AppendDecimal(text, n);
    return text;
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<TextArg> args)
{
    std::u16string out;
    out.reserve(format.size() + 32);
    auto it = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        // A % at the very end is copied as it stands; the test also keeps format[i + 1] in range.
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
                // The argument's own type decides, not the letter: %s with the number 5 gives "5".
                if (const auto* pNum = std::get_if<int64_t>(&*it))
                    out += DecimalText(*pNum);
                else
                    out += std::get<std::u16string_view>(*it);
                ++it;
            }
            ++i;
        } else {
            // Only the % is copied here; the next pass copies the letter, so "%x" stays "%x".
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
            // Inserted text is not scanned again, so a "%1" inside it stays.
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
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    const DecimalPrefix number = ReadDecimal(text.substr(i), uint64_t(1) << 32);
    return static_cast<int32_t>(ClampDecimal(number, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
}
