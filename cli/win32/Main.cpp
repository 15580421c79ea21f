// Entry point of wandeltag-cli on Windows: the arguments arrive as UTF-16.
#include <string>
#include <vector>

#include "cli/Console.h"
#include "codec/Utf16.h"
#include "platform/OsLayer.h"

int wmain(int argc, wchar_t** argv)
{
    // The parser reads UTF-8. A lone surrogate U+DC80..U+DCFF survives the way there and back;
    // any other lone surrogate in an argument (no keyboard types one) becomes U+FFFD.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(EncodeUtf8(reinterpret_cast<const char16_t*>(argv[i])));
    SetUpStreams();
    return CliMain(SystemOsLayer(), args);
}
