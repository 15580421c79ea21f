// printf-style filling of the program's message texts ("%s", "%d", "%1").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

using TextArg = std::variant<int64_t, std::u16string_view>;

// Replaces each "%s" and "%d" in turn by the next argument (a number in decimal, a text
// as it stands); "%%" gives "%". Missing arguments give the empty text.
std::u16string FormatText(std::u16string_view format, std::initializer_list<TextArg> args);
// Replaces every "%1" by the text.
std::u16string ReplacePlaceholder1(std::u16string_view format, std::u16string_view text);
// Decimal text of a signed number.
std::u16string DecimalText(int64_t n);
// Reads a correction like the C function wcstol in base 10: leading white space, an optional
// sign, digits up to the first other character; no digits give 0; clamped to 32 bits.
int32_t ParseCorrection(std::u16string_view text);
