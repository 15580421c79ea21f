// The command line's start and output on Windows: arguments arrive as UTF-16 (wmain); output
// into a file or pipe is UTF-8 with plain LF line ends, exactly as on Linux, and a console gets
// UTF-16 through WriteConsoleW, so umlauts show whatever the console's code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "cli/Console.h"
#include "codec/Utf16.h"

namespace {

constexpr size_t kStreamBuffer = 64 * 1024;
char g_stdoutBuffer[kStreamBuffer];
char g_stderrBuffer[kStreamBuffer];

// The console behind a stream, or nullptr when it goes to a file or pipe.
HANDLE ConsoleOf(FILE* pStream)
{
    const HANDLE h = GetStdHandle(pStream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD nMode = 0;
    return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &nMode) ? h : nullptr;
}

}  // namespace

void SetUpStreams()
{
    // Binary: the C library would turn every LF into CR LF, and the lines would differ from
    // Linux's.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    setvbuf(stdout, g_stdoutBuffer, _IOFBF, kStreamBuffer);
    setvbuf(stderr, g_stderrBuffer, _IOFBF, kStreamBuffer);
}

void Write(FILE* pStream, std::string_view text)
{
    if (const HANDLE hConsole = ConsoleOf(pStream)) {
        fflush(pStream);
        const std::u16string wide = DecodeUtf8(text);
        const wchar_t* p = reinterpret_cast<const wchar_t*>(wide.data());
        size_t nLeft = wide.size();
        while (nLeft > 0) {
            DWORD nWritten = 0;
            const DWORD nChunk = static_cast<DWORD>(nLeft < 8192 ? nLeft : 8192);
            if (!WriteConsoleW(hConsole, p, nChunk, &nWritten, nullptr) || nWritten == 0)
                break;
            p += nWritten;
            nLeft -= nWritten;
        }
        return;
    }
    fwrite(text.data(), 1, text.size(), pStream);
}
