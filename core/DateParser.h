// Reading a date and time out of a file name.
#pragma once

#include <string_view>

#include "core/DateValue.h"

// Reads year, month, day, hour, minute and second out of a file name (the whole name with
// its extension, no directory).
//
// A name that starts with exactly 12 digits is read by position as yymmddhhmmss, one that
// starts with exactly 14 digits as yyyymmddhhmmss; whatever follows is ignored. Any other
// name is read as a sequence of decimal numbers, each ended by one non-digit character (the
// end of the name ends the last one); two adjacent non-digits give an empty number 0, and
// the first six numbers are the six fields. A year below 100 means 2000 to 2099; each
// field keeps the low 16 bits of its number.
//
// Returns true with value set to the local date and time (status valid) when the fields
// name a real date and time in the years 100 to 9999. Returns false otherwise, and then
// value is either left exactly as passed in (fewer than six numbers) or has status invalid
// (six numbers that name no date and time). The caller passes day number 0, valid.
// With pParts, a date read gives its parts there too (wDayOfWeek and wMilliseconds 0): the
// parts value.ToSystemTime gives back, without splitting the value again.
bool ParseDateFromName(std::u16string_view name, CDateValue& value, SYSTEMTIME* pParts = nullptr);
