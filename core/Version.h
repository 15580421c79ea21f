// The program's version as the About box shows it.
#pragma once

#include <cstdint>
#include <string>

// The fixed file version: four 16-bit parts in two 32-bit words, most significant first.
struct FileVersion {
    uint32_t dwFileVersionMS = 0;
    uint32_t dwFileVersionLS = 0;
};

// The version this program was built as (1.1.0.0).
FileVersion BuildFileVersion();

// "%d,%d,%d,%d" of major, minor, build and revision, each as an unsigned 16-bit number.
std::u16string FormatFileVersion(const FileVersion& version);

// The version text of the running program.
std::u16string GetFileVersionText();
