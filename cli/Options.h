// The command line read into one plain options struct; the front end does nothing else with
// its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DateValue.h"
#include "core/NameRule.h"

enum class CliCommand { help, version, rename, setDate, correction, undo };

struct CliOptions {
    CliCommand command = CliCommand::help;
    std::u16string strDir;    // rename, set-date: the directory as given (bytes decoded losslessly)
    NameOptions nameOptions;  // rename: pattern, with-name, postfix; both jobs: the correction
    bool bDryRun = false;     // rename, set-date, undo
    bool bList = false;       // undo: list the runs instead
    uint32_t nRun = 0;        // undo: the run's number; 0 for the last one
    CDateValue dtFrom;        // correction: the date and time as found
    CDateValue dtTo;          // correction: the date and time wanted
};

// Reads the arguments after the program name. On a usage error returns false with a German
// message in strError (arguments quoted in it are escaped); options is then unspecified.
bool ParseCommandLine(int argc, const char* const* argv, CliOptions& options,
                      std::string& strError);

// A whole number for --correction, strictly: an optional sign and decimal digits, nothing
// before or after, within the 32-bit range. Unlike the dialogs' field, "12abc" or a value
// that would be clamped is refused.
std::optional<int32_t> ParseStrictInt32(std::string_view text);

// A date and time in exactly the form "DD.MM.YYYY HH:MM:SS" that names a real moment in the
// years 100 to 9999. strError says which of the two failed.
std::optional<CDateValue> ParseDisplayDate(std::string_view text, std::string& strError);

// The German help text.
std::string HelpText();
