// The command line's start and output on POSIX: arguments and output are bytes.
#include <unistd.h>

#include "cli/Console.h"

namespace {

constexpr size_t kStreamBuffer = 64 * 1024;
char g_stdoutBuffer[kStreamBuffer];
char g_stderrBuffer[kStreamBuffer];

}  // namespace

void SetUpStreams()
{
    // On a terminal each line should show as it comes; into a file or pipe, blocks, so
    // 100,000 preview lines cost a few dozen writes instead of one per line.
    setvbuf(stdout, g_stdoutBuffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, kStreamBuffer);
    setvbuf(stderr, g_stderrBuffer, isatty(STDERR_FILENO) ? _IOLBF : _IOFBF, kStreamBuffer);
}

void Write(FILE* pStream, std::string_view text)
{
    fwrite(text.data(), 1, text.size(), pStream);
}
