// Text conversions between UTF-16 and the bytes of file names and files.
#pragma once

#include <string>
#include <string_view>

// UTF-8 bytes to UTF-16. A byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80 + byte, so EncodeUtf8 gives back exactly the bytes that came in.
std::u16string DecodeUtf8(std::string_view bytes);
// UTF-16 to UTF-8. A lone surrogate U+DC80..U+DCFF becomes its byte again; any other lone
// surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);
// For showing a name: every lone surrogate (an undecodable byte) becomes U+FFFD.
std::u16string DisplayText(std::u16string_view text);
