// Expansion of single strftime conversions, written out as the C library writes them in
// the C locale, without calling the C library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Calendar parts of one moment for expanding conversions.
struct TimeFormatParts {
    int nYear = 0;   // full year, 100..9999 (the program's date range)
    int nMonth = 1;  // 1..12
    int nDay = 1;    // 1..31
    int nHour = 0, nMinute = 0, nSecond = 0;
    int nDayOfWeek = 0;  // 0 = Sunday
    int nDayOfYear = 0;  // 0 = 1 January
};

// Appends the expansion of one conversion to out, as the C library's strftime writes it in the
// C locale, GNU flags (_ - 0 ^ #), field width and the E and O modifiers included. `conversion`
// runs from the "%" to the conversion character; one cut short by the end of the pattern
// ("%5", "%_") is expanded as the library expands it there. A conversion the library does not
// know, or a modifier it does not accept on that conversion, is copied as it stands (padded to
// the width, upper case with ^).
//
// The value carries no time zone: %z gives nothing and %Z the empty name (padded to the width).
// %s gives the seconds since 1970-01-01 00:00:00 as if the local time were UTC.
//
// Appends at most nMaxAppend characters and returns the length of the whole expansion, so a
// caller with a limit learns that it was exceeded without a huge width (%2000000000Y) ever
// being written out.
size_t AppendConversion(std::u16string_view conversion, const TimeFormatParts& parts,
                        std::u16string& out, size_t nMaxAppend = std::u16string::npos);
