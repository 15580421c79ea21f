// The escaping of texts in the command line's output, so that every line is exact and
// every name can be recovered byte for byte.
#pragma once

#include <string>
#include <string_view>

// Appends bytes to out with: backslash -> "\\", TAB -> "\t", newline -> "\n", every other
// control character (0x00-0x1F, 0x7F) and every byte that is not part of a valid UTF-8
// sequence -> "\xNN" (two upper-case hex digits). Valid multi-byte UTF-8 passes unchanged.
void AppendEscaped(std::string& out, std::string_view bytes);

// The same for a UTF-16 text of the core: its original bytes (EncodeUtf8, so an undecodable
// byte of a file name is that byte again), escaped.
void AppendEscaped(std::string& out, std::u16string_view text);

// Convenience for messages.
std::string Escaped(std::string_view bytes);
