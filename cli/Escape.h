// The escaping of texts in the command line's output, so that every line is exact and
// every name can be recovered byte for byte.
#pragma once

#include <string>
#include <string_view>

// Appends bytes to out with: backslash -> "\\", TAB -> "\t", newline -> "\n", every other
// control character (0x00-0x1F, 0x7F) and every byte that is not part of a valid UTF-8
// sequence -> "\xNN" (two upper-case hex digits). Valid multi-byte UTF-8 passes unchanged.
void AppendEscaped(std::string& out, std::string_view bytes);

// The same for a UTF-16 text of the core. Where names come from bytes (POSIX), its original
// bytes are escaped (EncodeUtf8, so an undecodable byte of a file name is that byte again).
// Where names are UTF-16 (Windows), a lone surrogate has no UTF-8 form and becomes "\uXXXX"
// (four upper-case hex digits); everything else is escaped as its UTF-8.
void AppendEscaped(std::string& out, std::u16string_view text, bool bNamesAreBytes);

// Convenience for messages.
std::string Escaped(std::string_view bytes);
