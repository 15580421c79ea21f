// Version text of the program, from the numbers the build gives.
#include "core/Version.h"

#include "core/TextFormat.h"

#ifndef WANDELTAG_VERSION_MAJOR
#error "the build defines the version"
#endif

// Packs the build's four version numbers into two words, which FormatFileVersion splits again for
// the text.
FileVersion BuildFileVersion()
{
    FileVersion v;
    // Each number must stay below 65536, or the OR would alter its neighbour's half; 1 and 1 give
    // 0x00010001.
    v.dwFileVersionMS = (static_cast<uint32_t>(WANDELTAG_VERSION_MAJOR) << 16) |
                        static_cast<uint32_t>(WANDELTAG_VERSION_MINOR);
    v.dwFileVersionLS = (static_cast<uint32_t>(WANDELTAG_VERSION_PATCH) << 16) |
                        static_cast<uint32_t>(WANDELTAG_VERSION_TWEAK);
    return v;
}

std::u16string FormatFileVersion(const FileVersion& version)
{
    // Shift and mask undo the packing: 0x00010001 yields 1 and 1, and 65535 stays positive in
    // int64_t.
    const int64_t parts[4] = {version.dwFileVersionMS >> 16, version.dwFileVersionMS & 0xFFFF,
                              version.dwFileVersionLS >> 16, version.dwFileVersionLS & 0xFFFF};
    return FormatText(u"%d,%d,%d,%d", {parts[0], parts[1], parts[2], parts[3]});
}

std::u16string GetFileVersionText()
{
    return FormatFileVersion(BuildFileVersion());
}
