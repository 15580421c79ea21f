// The private-profile (INI) text format as pure functions on the decoded text of a file.
//
// A file is lines separated by LF (a CR before the LF belongs to the line end). A line whose
// first non-blank character is "[" and which has a "]" is a section header naming the text
// between them; a line starting with ";" is a comment; any other line with a "=" is an entry
// "key=value" of the section above it. Everything else is kept but means nothing. Blanks
// (spaces and tabs) around section names, keys and values do not count. Section and key names
// are compared without regard to letter case; values are taken exactly as they stand, quotes
// included. Where a name occurs twice, the first occurrence counts, for reading and writing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Longest value a read delivers, in UTF-16 units.
constexpr size_t kIniMaxValueLength = 4095;

// The value of a key, cut to kIniMaxValueLength units (never in the middle of a surrogate
// pair); nullopt when the section or the key is missing. Lookups with an empty section or
// key name find nothing.
std::optional<std::u16string> IniGetString(std::u16string_view text, std::u16string_view section,
                                           std::u16string_view key);

// An integer value: optional sign, then the leading decimal digits; anything after them is
// ignored. A value without leading digits reads as 0; values beyond the range of int are
// held at its limits.
int IniParseInt(std::u16string_view value);

// Sets one key, changing nothing else in the text. An existing entry is updated in place
// (its key and everything up to the "=" kept as they stand). A new key goes after the last
// entry of its section, before blank lines and comments that follow it; a missing section
// is added at the end of the text. New lines take the text's own line end (CRLF when its
// first line ends so, LF otherwise).
//
// Blanks around the section name and the key are dropped. A line break in the value could
// start a new entry or section, so each CR and LF in it is written as a blank. Refused, with the
// text left alone (false): an empty section name or one holding "]" or a line break; an empty key
// or one holding "=" or a line break, or starting with "[" or ";" (it would read back as a section
// header or a comment).
bool IniSetString(std::u16string& text, std::u16string_view section, std::u16string_view key,
                  std::u16string_view value);

// Case-insensitive equality of names: ASCII, Latin-1, Greek and Cyrillic letters fold to
// lower case; other characters compare exactly.
bool IniNamesEqual(std::u16string_view a, std::u16string_view b);
