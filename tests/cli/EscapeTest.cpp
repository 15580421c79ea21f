// The escaping of names in the command line's output, for names from bytes (POSIX) and for
// UTF-16 names (Windows), where a lone surrogate has no UTF-8 form.
#include <gtest/gtest.h>

#include <string>

#include "cli/Escape.h"

namespace {

TEST(CliEscape, EachPlatformsNamesComeOutLosslessly)
{
    struct {
        std::u16string name;
        const char* bytesForm;  // names from bytes: a lone U+DC80..U+DCFF is that byte
        const char* utf16Form;  // UTF-16 names: every lone surrogate as \uXXXX
    } const cases[] = {
        {u"plain.jpg", "plain.jpg", "plain.jpg"},
        {u"für\tOma\\x\n", "für\\tOma\\\\x\\n", "für\\tOma\\\\x\\n"},
        {u"caf\xDCFF.jpg", "caf\\xFF.jpg", "caf\\uDCFF.jpg"},
        {u"a\xD800.jpg", "a\xEF\xBF\xBD.jpg", "a\\uD800.jpg"},
        {u"\xDC00", "\xEF\xBF\xBD", "\\uDC00"},
        {u"\xD834\xDD1E ok \xDBFF", "\xF0\x9D\x84\x9E ok \xEF\xBF\xBD",
         "\xF0\x9D\x84\x9E ok \\uDBFF"},
    };
    for (const auto& c : cases) {
        std::string bytesForm, utf16Form;
        AppendEscaped(bytesForm, c.name, true);
        AppendEscaped(utf16Form, c.name, false);
        EXPECT_EQ(bytesForm, c.bytesForm) << c.utf16Form;
        EXPECT_EQ(utf16Form, c.utf16Form) << c.utf16Form;
    }
}

}  // namespace
