// How paths and file names are spelled on a platform: separators, drive letters, and which
// names a file may carry. Plain data and pure functions, so both spellings can be tested on
// either platform.
#pragma once

#include <string_view>

struct PathSyntax {
    char16_t cSeparator = u'/';        // the separator the program appends to a directory
    bool bBackslashSeparates = false;  // "\" separates as well as "/"
    bool bDriveLetters = false;        // "C:" at the start of a path is a drive
    bool bWindowsNames = false;        // Windows' rules for names (see IsValidFileName)

    bool IsSeparator(char16_t c) const { return c == u'/' || (bBackslashSeparates && c == u'\\'); }
};

// Linux and other POSIX systems: only "/" separates; a backslash or a colon is an ordinary
// character of a name.
inline constexpr PathSyntax kPosixPaths{u'/', false, false, false};
// Windows: "\" and "/" separate, a path may start with a drive ("C:"), and names follow the
// file system's rules there.
inline constexpr PathSyntax kWindowsPaths{u'\\', true, true, true};

// The position just after the last separator of the path (0 when it has none): where the
// name part begins. A drive ("C:name") counts as a separator only with drive letters.
inline size_t NameStart(const PathSyntax& syntax, std::u16string_view path)
{
    for (size_t i = path.size(); i > 0; --i) {
        if (syntax.IsSeparator(path[i - 1]))
            return i;
    }
    if (syntax.bDriveLetters && path.size() >= 2 && path[1] == u':')
        return 2;
    return 0;
}

namespace path_syntax_detail {
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}
}  // namespace path_syntax_detail

// A name a file can carry inside a directory: not empty, not "." or "..", no separator and
// no NUL. With Windows names also none of the characters < > : " | ? * or a control
// character, no trailing dot or blank (the system would drop it, and the file would not carry
// the name shown), and none of the device names (CON, NUL, COM1 ...) with or without an
// extension, which the system would take for the device.
inline bool IsValidFileName(const PathSyntax& syntax, std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name) {
        if (c == u'\0' || syntax.IsSeparator(c))
            return false;
        if (syntax.bWindowsNames && (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' ||
                                     c == u'|' || c == u'?' || c == u'*'))
            return false;
    }
    if (!syntax.bWindowsNames)
        return true;
    if (name.back() == u'.' || name.back() == u' ')
        return false;
    const std::u16string_view stem = name.substr(0, name.find(u'.'));
    using path_syntax_detail::EqualsNoCase;
    for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
        if (EqualsNoCase(stem, device))
            return false;
    }
    if (stem.size() == 4 && stem[3] >= u'1' && stem[3] <= u'9' &&
        (EqualsNoCase(stem.substr(0, 3), u"COM") || EqualsNoCase(stem.substr(0, 3), u"LPT")))
        return false;
    return true;
}
