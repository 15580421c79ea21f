// The settings file: its path from the environment, and key-by-key reads and atomic writes.
#include "core/Profile.h"

#include <optional>

#include "codec/Utf16.h"
#include "core/IniFile.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"

namespace {

std::u16string g_strProfileName;

// The executable's name without directory and without the extension from its last dot.
std::u16string BaseName(const PathSyntax& syntax, std::u16string_view path)
{
    std::u16string_view name = path.substr(NameStart(syntax, path));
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

// How a settings file is encoded, told by its first bytes.
enum class FileEncoding { narrow, utf8Bom, utf16Le };

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

struct ProfileText {
    std::u16string text;
    FileEncoding encoding = FileEncoding::narrow;
};

// The file's text; nullopt when it exists but cannot be used. A missing file is empty. A file
// without a byte-order mark is in the system's narrow encoding: UTF-8 on Linux, the ANSI code
// page on Windows, where earlier versions wrote it so.
std::optional<ProfileText> ReadText(OsLayer& os, const std::u16string& path)
{
    std::string bytes;
    const OsError error = os.ReadFile(path, bytes, kMaxProfileFileSize);
    if (error.kind == OsErrorKind::gone)
        return ProfileText{};
    if (error.Failed())
        return std::nullopt;
    const std::string_view view(bytes);
    if (view.starts_with(kUtf16LeBom))
        return ProfileText{DecodeUtf16Le(view.substr(kUtf16LeBom.size())), FileEncoding::utf16Le};
    if (view.starts_with(kUtf8Bom))
        return ProfileText{DecodeUtf8(view.substr(kUtf8Bom.size())), FileEncoding::utf8Bom};
    return ProfileText{os.DecodeNarrowText(view), FileEncoding::narrow};
}

// The bytes of the file to write. Where the platform's private-profile functions want UTF-16
// (Windows), every file is written so, an old narrow one included: they read that with every
// character. Elsewhere a file keeps the encoding it had.
std::string FileBytes(OsLayer& os, const ProfileText& profile)
{
    if (os.Traits().bSettingsUtf16 || profile.encoding == FileEncoding::utf16Le)
        return std::string(kUtf16LeBom) + EncodeUtf16Le(profile.text);
    if (profile.encoding == FileEncoding::utf8Bom)
        return std::string(kUtf8Bom) + EncodeUtf8(profile.text);
    return EncodeUtf8(profile.text);
}

std::optional<std::u16string> ReadValue(OsLayer& os, std::u16string_view section,
                                        std::u16string_view key)
{
    if (g_strProfileName.empty())
        return std::nullopt;
    const std::optional<ProfileText> profile = ReadText(os, g_strProfileName);
    if (!profile)
        return std::nullopt;
    return IniGetString(profile->text, section, key);
}

}  // namespace

std::u16string SettingsDirectory(OsLayer& os, std::u16string_view baseName)
{
    const PlatformTraits traits = os.Traits();
    const std::u16string separator(1, traits.paths.cSeparator);
    // Directory results are ignored: a directory that cannot be created only makes the later
    // writes fail, and reads give the defaults.
    std::u16string directory;
    if (std::optional<std::u16string> u3 = Variable(os, u"U3_APP_DATA_PATH")) {
        directory = std::move(*u3);
        os.CreateDirectory(directory);
    } else if (std::optional<std::u16string> appData = Variable(os, u"APPDATA")) {
        directory = std::move(*appData) + separator + std::u16string(baseName);
        os.CreateDirectory(directory);
    } else if (traits.bConfigHome) {
        std::optional<std::u16string> configHome = Variable(os, u"XDG_CONFIG_HOME");
        // A relative value is to be ignored, so that the file never depends on the
        // current directory.
        if (configHome && configHome->front() != u'/')
            configHome.reset();
        if (!configHome) {
            // A relative HOME, like a relative XDG_CONFIG_HOME, would put the settings under
            // whatever the working directory is.
            std::optional<std::u16string> home = Variable(os, u"HOME");
            if (home && home->front() == u'/')
                configHome = std::move(*home) + u"/.config";
        }
        if (!configHome)
            return {};
        directory = std::move(*configHome) + separator + std::u16string(baseName);
        os.CreateDirectories(directory);
    }
    return directory;
}

void InitProfileName(OsLayer& os)
{
    std::u16string exePath = os.GetExecutablePath();
    // The kernel marks an executable replaced while it runs (an update) with this suffix; the
    // settings belong to the name it was started under.
    constexpr std::u16string_view kDeleted = u" (deleted)";
    if (exePath.ends_with(kDeleted) && !os.PathExists(exePath))
        exePath.resize(exePath.size() - kDeleted.size());
    const PlatformTraits traits = os.Traits();
    const std::u16string separator(1, traits.paths.cSeparator);
    const std::u16string baseName = BaseName(traits.paths, exePath);

    const std::u16string directory = SettingsDirectory(os, baseName);
    if (directory.empty()) {
        g_strProfileName.clear();
        return;
    }
    g_strProfileName = directory + separator + baseName + u".ini";
}

const std::u16string& GetProfileName()
{
    return g_strProfileName;
}

void SetProfileName(std::u16string strPath)
{
    g_strProfileName = std::move(strPath);
}

bool IsProfileReadable(OsLayer& os)
{
    return !g_strProfileName.empty() && ReadText(os, g_strProfileName).has_value();
}

std::u16string GetProfileString(OsLayer& os, std::u16string_view section, std::u16string_view key,
                                std::u16string_view strDefault)
{
    if (std::optional<std::u16string> value = ReadValue(os, section, key))
        return std::move(*value);
    return std::u16string(strDefault.substr(0, kIniMaxValueLength));
}

int GetProfileInt(OsLayer& os, std::u16string_view section, std::u16string_view key, int nDefault)
{
    if (const std::optional<std::u16string> value = ReadValue(os, section, key))
        return IniParseInt(*value);
    return nDefault;
}

bool WriteProfileString(OsLayer& os, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value)
{
    if (g_strProfileName.empty())
        return false;
    // A file that could not be read is left alone: rewriting it would lose what it holds.
    std::optional<ProfileText> profile = ReadText(os, g_strProfileName);
    if (!profile)
        return false;
    const std::u16string oldText = profile->text;
    if (!IniSetString(profile->text, section, key, value))
        return false;
    if (profile->text == oldText)
        return true;
    return !os.WriteFileAtomic(g_strProfileName, FileBytes(os, *profile)).Failed();
}

bool WriteProfileInt(OsLayer& os, std::u16string_view section, std::u16string_view key, int nValue)
{
    return WriteProfileString(os, section, key, DecimalText(nValue));
}
