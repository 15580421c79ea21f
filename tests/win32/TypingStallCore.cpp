// The core's preview of a folder for TypingStallBench: in a file of its own, as the core's
// date types clash with the Win32 headers the bench includes.
#include <chrono>
#include <string>

#include "core/RenameJob.h"
#include "platform/OsLayer.h"

// Seconds the core's preview of dir takes with the fields the bench types (rows dropped);
// nFiles gets the files it found.
double CorePreviewSeconds(const std::u16string& dir, const std::u16string& strPostFix,
                          size_t& nFiles)
{
    NameOptions options;
    options.nFormatIndex = 0;
    options.strPostFix = strPostFix;
    options.bMitDateiname = true;
    RenameJobSink sink;
    const auto start = std::chrono::steady_clock::now();
    const RenameJobResult result =
        ProcessRenameJob(SystemOsLayer(), dir, options, JobMode::preview, sink);
    nFiles = result.nFiles;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
