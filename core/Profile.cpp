// The settings file: its path from the environment, and key-by-key reads and atomic writes.
#include "core/Profile.h"

#include <cerrno>
#include <optional>

#include "core/IniFile.h"
#include "core/TextFormat.h"
#include "core/Utf16.h"
#include "platform/OsLayer.h"

namespace {

std::u16string g_strProfileName;

// The executable's name without directory and without the extension from its last dot.
std::u16string BaseName(std::u16string_view path)
{
    const size_t nSlash = path.rfind(u'/');
    std::u16string_view name = nSlash == std::u16string_view::npos ? path : path.substr(nSlash + 1);
    const size_t nDot = name.rfind(u'.');
    if (nDot != std::u16string_view::npos)
        name = name.substr(0, nDot);
    return std::u16string(name);
}

// A set, non-empty variable.
std::optional<std::u16string> Variable(OsLayer& os, std::u16string_view name)
{
    std::optional<std::u16string> value = os.GetEnvironmentVariable(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// The file's text; nullopt when it exists but cannot be used. A missing file is empty.
std::optional<std::u16string> ReadText(OsLayer& os, const std::u16string& path)
{
    std::string bytes;
    const OsError error = os.ReadFile(path, bytes, kMaxProfileFileSize);
    if (error.nCode == ENOENT)
        return std::u16string();
    if (error.Failed())
        return std::nullopt;
    return DecodeUtf8(bytes);
}

std::optional<std::u16string> ReadValue(std::u16string_view section, std::u16string_view key)
{
    if (g_strProfileName.empty())
        return std::nullopt;
    const std::optional<std::u16string> text = ReadText(CurrentOsLayer(), g_strProfileName);
    if (!text)
        return std::nullopt;
    return IniGetString(*text, section, key);
}

}  // namespace

void InitProfileName(OsLayer& os)
{
    std::u16string exePath = os.GetExecutablePath();
    // The kernel marks an executable replaced while it runs (an update) with this suffix; the
    // settings belong to the name it was started under.
    constexpr std::u16string_view kDeleted = u" (deleted)";
    if (exePath.ends_with(kDeleted) && !os.PathExists(exePath))
        exePath.resize(exePath.size() - kDeleted.size());
    const std::u16string baseName = BaseName(exePath);

    // Directory results are ignored: a directory that cannot be created only makes the later
    // writes fail, and reads give the defaults.
    std::u16string directory;
    if (std::optional<std::u16string> u3 = Variable(os, u"U3_APP_DATA_PATH")) {
        directory = std::move(*u3);
        os.CreateDirectory(directory);
    } else if (std::optional<std::u16string> appData = Variable(os, u"APPDATA")) {
        directory = std::move(*appData) + u"/" + baseName;
        os.CreateDirectory(directory);
    } else {
        std::optional<std::u16string> configHome = Variable(os, u"XDG_CONFIG_HOME");
        // A relative value is to be ignored, so that the file never depends on the
        // current directory.
        if (configHome && configHome->front() != u'/')
            configHome.reset();
        if (!configHome) {
            if (std::optional<std::u16string> home = Variable(os, u"HOME"))
                configHome = std::move(*home) + u"/.config";
        }
        if (!configHome) {
            g_strProfileName.clear();
            return;
        }
        directory = std::move(*configHome) + u"/" + baseName;
        os.CreateDirectories(directory);
    }
    g_strProfileName = directory + u"/" + baseName + u".ini";
}

void InitProfileName()
{
    InitProfileName(CurrentOsLayer());
}

const std::u16string& GetProfileName()
{
    return g_strProfileName;
}

void SetProfileName(std::u16string strPath)
{
    g_strProfileName = std::move(strPath);
}

std::u16string GetProfileString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view strDefault)
{
    if (std::optional<std::u16string> value = ReadValue(section, key))
        return std::move(*value);
    return std::u16string(strDefault.substr(0, kIniMaxValueLength));
}

int GetProfileInt(std::u16string_view section, std::u16string_view key, int nDefault)
{
    if (const std::optional<std::u16string> value = ReadValue(section, key))
        return IniParseInt(*value);
    return nDefault;
}

bool WriteProfileString(std::u16string_view section, std::u16string_view key,
                        std::u16string_view value)
{
    if (g_strProfileName.empty())
        return false;
    OsLayer& os = CurrentOsLayer();
    // A file that could not be read is left alone: rewriting it would lose what it holds.
    std::optional<std::u16string> text = ReadText(os, g_strProfileName);
    if (!text)
        return false;
    const std::u16string oldText = *text;
    if (!IniSetString(*text, section, key, value))
        return false;
    if (*text == oldText)
        return true;
    return !os.WriteFileAtomic(g_strProfileName, EncodeUtf8(*text)).Failed();
}

bool WriteProfileInt(std::u16string_view section, std::u16string_view key, int nValue)
{
    return WriteProfileString(section, key, DecimalText(nValue));
}
