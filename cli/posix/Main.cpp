// Entry point of wandeltag-cli on POSIX: the arguments are bytes.
#include <string>
#include <vector>

#include "cli/Console.h"
#include "platform/OsLayer.h"

int main(int argc, char** argv)
{
    SetUpStreams();
    return CliMain(SystemOsLayer(), std::vector<std::string>(argv + 1, argv + argc));
}
