// The settings file: where it lives and how values are read and written.
#pragma once

#include <string>
#include <string_view>

class OsLayer;

// Forms the settings-file path from the executable's base name and the environment and
// makes it the one in use. Called once at start, before any dialog exists.
void InitProfileName(OsLayer& os);
void InitProfileName();

// The settings-file path in use (empty until InitProfileName or SetProfileName).
const std::u16string& GetProfileName();
// Puts a path in place directly (tests).
void SetProfileName(std::u16string strPath);

// Reads a string value; the default when the file, the section or the key is missing.
// Values arrive cut to 4095 characters.
std::u16string GetProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view strDefault = {});
// Reads an integer by its leading digits; a value without a leading digit reads as 0, a
// missing key gives the default.
int GetProfileInt(std::u16string_view section, std::u16string_view key, int nDefault);
// Writes one key; the file is replaced atomically. False when the write failed.
bool WriteProfileString(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);
bool WriteProfileInt(std::u16string_view section, std::u16string_view key, int nValue);
