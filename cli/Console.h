// What the command line needs from the system's console and process start, one file per
// platform (cli/posix, cli/win32): the arguments as UTF-8, and output that a terminal shows
// with every character.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class OsLayer;

// The program proper: the arguments after the program name, as UTF-8 (on POSIX the bytes as
// given), on the given layer. Returns the exit status.
int CliMain(OsLayer& os, const std::vector<std::string>& args);

// Buffers both streams: a line at a time on a terminal, large blocks into a file or pipe.
// Called by the entry point before any output.
// Output is written as it is, with no translation of line ends.
void SetUpStreams();

// Writes UTF-8 text to stdout or stderr. Into a file or pipe the bytes go as they are; a
// Windows console gets the text as UTF-16, so that umlauts show whatever its code page.
void Write(FILE* pStream, std::string_view text);
