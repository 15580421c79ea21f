// The settings file: where it lives and how values are read and written.
//
// Every read goes to the file afresh and every write reads, changes and replaces the whole file
// atomically through the OS layer it is given; nothing is cached, so two running instances
// share the file and the last one to save a key decides its value. A file that cannot be read
// (other than missing) or is larger than kMaxProfileFileSize gives the defaults and is never
// overwritten, and neither is a read-only one.
//
// Encoding: a file that starts with a UTF-16LE or UTF-8 byte-order mark is read so; any other
// in the system's narrow encoding (UTF-8 on Linux, where bytes that are not valid UTF-8
// survive a rewrite; the ANSI code page on Windows, as earlier versions wrote it). Windows gets
// every file written as UTF-16LE with a byte-order mark, which its private-profile functions
// read with every character; elsewhere a file keeps its encoding and a new one is UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class OsLayer;

// Largest settings file that is read; a larger one counts as unreadable.
constexpr size_t kMaxProfileFileSize = 16 * 1024 * 1024;

// Forms the settings-file path from the executable's base name and the environment and
// makes it the one in use. Called once at start, before any dialog exists.
//
// Base name: the executable's file name up to its last dot. Directory: U3_APP_DATA_PATH as it
// stands; else APPDATA + "/" + base name; else $XDG_CONFIG_HOME (or $HOME/.config) + "/" +
// base name (this last one only where the platform has such a config home: not on Windows).
// The separator is the platform's. The file is directory + separator + base name + ".ini".
// The directory is created if
// missing (for the first two only its last level), and a failure to do so is ignored. With
// none of these variables usable the path stays empty: reads give the defaults, writes fail.
void InitProfileName(OsLayer& os);

// The settings folder by the rules of InitProfileName for the base name, created when
// missing; empty when none of the variables gives one.
std::u16string SettingsDirectory(OsLayer& os, std::u16string_view baseName);

// The settings-file path in use (empty until InitProfileName or SetProfileName).
const std::u16string& GetProfileName();
// Puts a path in place directly (tests).
void SetProfileName(std::u16string strPath);

// True when the settings file can be read now: it is missing (no settings yet) or readable.
// False when it exists but cannot be read, or there is no settings file at all.
bool IsProfileReadable(OsLayer& os);

// Reads a string value; the default when the file, the section or the key is missing.
// Values arrive cut to 4095 characters.
std::u16string GetProfileString(OsLayer& os, std::u16string_view section, std::u16string_view key,
                                std::u16string_view strDefault = {});
// Reads an integer by its leading digits; a value without a leading digit reads as 0, a
// missing key gives the default.
int GetProfileInt(OsLayer& os, std::u16string_view section, std::u16string_view key, int nDefault);
// Writes one key; the file is replaced atomically. False when the write failed, when the
// path is empty, when the existing file could not be read, and when the section or key name
// is refused (see IniSetString). Line breaks in the value are written as blanks.
bool WriteProfileString(OsLayer& os, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);
bool WriteProfileInt(OsLayer& os, std::u16string_view section, std::u16string_view key, int nValue);
