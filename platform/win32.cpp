// The OS layer on Windows: the wide-character Win32 calls behind UTF-16 paths.
//
// Every path goes to the system in its long form ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// so folders deeper than MAX_PATH (260 characters) work whatever the machine's long-path
// setting is. The long form switches off the system's path normalisation, so a path is
// first made absolute and normalised by GetFullPathNameW; a name inside an opened directory
// is then appended as it is, which also reaches files whose names end in a dot or a blank
// (other tools can create them; the plain form would drop the dot and miss the file).
#include "platform/OsLayer.h"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <utility>

#include "platform/WindowsApi.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wchar_t expected");

namespace {

// 100-nanosecond intervals between 1601-01-01 (FILETIME) and 1970-01-01 (Unix).
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

const wchar_t* W(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
wchar_t* W(std::u16string& text)
{
    return reinterpret_cast<wchar_t*>(text.data());
}

// Floor division, so that times before 1970 split into seconds and non-negative nanoseconds
// as POSIX does.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t TicksOf(const FILETIME& ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime);
}

int64_t UnixSecondsOf(const FILETIME& ft)
{
    return FloorDiv(TicksOf(ft) - kUnixEpochTicks, kTicksPerSecond);
}

// Whole Unix seconds as FILETIME. False when the moment lies before 1601 or beyond what a
// FILETIME holds; a FILETIME of 0 (and the values with the top bit set) mean "leave this
// time alone" to SetFileTime, so they are refused as well.
bool FileTimeOf(int64_t nUnixSeconds, FILETIME& ft)
{
    constexpr int64_t kMinSeconds = -kUnixEpochTicks / kTicksPerSecond;  // 1601-01-01
    constexpr int64_t kMaxSeconds = (INT64_MAX - kUnixEpochTicks) / kTicksPerSecond;
    if (nUnixSeconds <= kMinSeconds || nUnixSeconds > kMaxSeconds)
        return false;
    const uint64_t nTicks = static_cast<uint64_t>(nUnixSeconds * kTicksPerSecond + kUnixEpochTicks);
    ft.dwLowDateTime = static_cast<DWORD>(nTicks & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(nTicks >> 32);
    return true;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1..12), and
// back. Both work for any year an int64 day count holds.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d)
{
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// German texts of the errors a job meets, so that messages read in German whatever the
// system's language. Codes missing here fall back to the system's own text.
const char16_t* GermanErrorText(DWORD nCode)
{
    switch (nCode) {
        case ERROR_FILE_NOT_FOUND:
            return u"Die Datei wurde nicht gefunden.";
        case ERROR_PATH_NOT_FOUND:
            return u"Der Pfad wurde nicht gefunden.";
        case ERROR_ACCESS_DENIED:
            return u"Zugriff verweigert.";
        case ERROR_INVALID_HANDLE:
            return u"Ungültiges Handle.";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return u"Nicht genügend Speicher.";
        case ERROR_INVALID_DRIVE:
            return u"Das Laufwerk wurde nicht gefunden.";
        case ERROR_NOT_SAME_DEVICE:
            return u"Die Datei kann nicht auf ein anderes Laufwerk verschoben werden.";
        case ERROR_WRITE_PROTECT:
            return u"Der Datenträger ist schreibgeschützt.";
        case ERROR_NOT_READY:
            return u"Das Gerät ist nicht bereit.";
        case ERROR_GEN_FAILURE:
            return u"Ein Gerät des Systems funktioniert nicht.";
        case ERROR_SHARING_VIOLATION:
            return u"Die Datei wird von einem anderen Programm verwendet.";
        case ERROR_LOCK_VIOLATION:
            return u"Ein anderes Programm hat einen Teil der Datei gesperrt.";
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return u"Auf dem Datenträger ist nicht genug Platz.";
        case ERROR_NOT_SUPPORTED:
            return u"Der Vorgang wird nicht unterstützt.";
        case ERROR_BAD_NETPATH:
            return u"Der Netzwerkpfad wurde nicht gefunden.";
        case ERROR_NETWORK_ACCESS_DENIED:
            return u"Zugriff auf das Netzwerk verweigert.";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return u"Die Datei ist bereits vorhanden.";
        case ERROR_INVALID_PARAMETER:
            return u"Ungültiger Parameter.";
        case ERROR_BUSY:
            return u"Die Ressource wird bereits verwendet.";
        case ERROR_INVALID_NAME:
            return u"Der Datei-, Verzeichnis- oder Datenträgername ist ungültig.";
        case ERROR_FILENAME_EXCED_RANGE:
            return u"Der Dateiname ist zu lang.";
        case ERROR_DIRECTORY:
            return u"Der Verzeichnisname ist ungültig.";
        case ERROR_DELETE_PENDING:
            return u"Die Datei wird gerade gelöscht.";
        case ERROR_PRIVILEGE_NOT_HELD:
            return u"Das nötige Recht fehlt.";
        case ERROR_IO_DEVICE:
            return u"Ein-/Ausgabefehler des Geräts.";
        default:
            return nullptr;
    }
}

// The system's text for an error code, in German where the table above has it, else in the
// system's language, without the line break FormatMessageW ends it with.
std::u16string SystemErrorText(DWORD nCode)
{
    if (const char16_t* pGerman = GermanErrorText(nCode))
        return pGerman;
    wchar_t* pBuffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        nullptr, nCode, 0, reinterpret_cast<wchar_t*>(&pBuffer), 0, nullptr);
    std::u16string text;
    if (n != 0 && pBuffer)
        text.assign(reinterpret_cast<const char16_t*>(pBuffer), n);
    if (pBuffer)
        LocalFree(pBuffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' '))
        text.pop_back();
    if (text.empty()) {
        // A code without a message in the system's tables: at least its number.
        const std::string number = std::to_string(nCode);
        text = u"Systemfehler " + std::u16string(number.begin(), number.end());
    }
    return text;
}

// The one translation of a Win32 error code into the program's terms.
OsErrorKind KindOf(DWORD nCode)
{
    switch (nCode) {
        case ERROR_SUCCESS:
            return OsErrorKind::none;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return OsErrorKind::exists;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CANNOT_MAKE:
            return OsErrorKind::accessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
        case ERROR_BUSY:
            return OsErrorKind::sharingViolation;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_NOT_READY:  // a drive without medium, a USB stick pulled out
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DELETE_PENDING:
            return OsErrorKind::gone;
        case ERROR_DIRECTORY:
            return OsErrorKind::notDirectory;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return OsErrorKind::invalidName;
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return OsErrorKind::nameTooLong;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
        case ERROR_CALL_NOT_IMPLEMENTED:
            return OsErrorKind::notSupported;
        case ERROR_INVALID_PARAMETER:
        case ERROR_FILE_TOO_LARGE:
        case ERROR_BAD_FILE_TYPE:
            return OsErrorKind::invalidArgument;
        default:
            return OsErrorKind::other;
    }
}

OsError MakeError(DWORD nCode, std::u16string path)
{
    return OsError{KindOf(nCode), static_cast<int64_t>(nCode), std::move(path),
                   SystemErrorText(nCode)};
}

// The error the last failed call left, for the path it concerned.
OsError LastError(std::u16string path)
{
    DWORD nCode = GetLastError();
    if (nCode == ERROR_SUCCESS)
        nCode = ERROR_GEN_FAILURE;  // failed without saying why
    return MakeError(nCode, std::move(path));
}

// The representative code of each kind: what the program shows when it decides on such a
// failure itself.
DWORD CodeOf(OsErrorKind kind)
{
    switch (kind) {
        case OsErrorKind::none:
            return ERROR_SUCCESS;
        case OsErrorKind::exists:
            return ERROR_ALREADY_EXISTS;
        case OsErrorKind::accessDenied:
            return ERROR_ACCESS_DENIED;
        case OsErrorKind::sharingViolation:
            return ERROR_SHARING_VIOLATION;
        case OsErrorKind::gone:
            return ERROR_FILE_NOT_FOUND;
        case OsErrorKind::notDirectory:
            return ERROR_DIRECTORY;
        case OsErrorKind::invalidName:
            return ERROR_INVALID_NAME;
        case OsErrorKind::nameTooLong:
            return ERROR_FILENAME_EXCED_RANGE;
        case OsErrorKind::notSupported:
            return ERROR_NOT_SUPPORTED;
        case OsErrorKind::invalidArgument:
            // What the program has always shown for E_INVALIDARG: the same text.
            return ERROR_INVALID_PARAMETER;
        case OsErrorKind::other:
            break;
    }
    return ERROR_GEN_FAILURE;
}

bool HasNul(std::u16string_view text)
{
    return text.find(u'\0') != std::u16string_view::npos;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The long form of a path for the W calls; empty when the path cannot be made absolute
// (GetLastError then tells why). A path with a NUL is refused: the call would see only the
// part before it and act on another file.
std::u16string LongPath(std::u16string_view path)
{
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    if (HasNul(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    // Already in the long form: the caller chose the exact spelling, and normalising would
    // change its meaning.
    if (StartsWith(path, u"\\\\?\\"))
        return std::u16string(path);

    const std::u16string input(path);
    std::u16string full(MAX_PATH, u'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(W(input), static_cast<DWORD>(full.size()), W(full), nullptr);
        if (n == 0)
            return {};
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);  // n is the size needed, terminator included
    }
    // Devices ("\\.\COM1", and "CON" becomes "\\.\CON") keep their form.
    if (StartsWith(full, u"\\\\.\\"))
        return full;
    if (StartsWith(full, u"\\\\"))
        return u"\\\\?\\UNC\\" + full.substr(2);
    return u"\\\\?\\" + full;
}

// The long path back in the form people write, for messages.
std::u16string ShortForm(const std::u16string& longPath)
{
    if (StartsWith(longPath, u"\\\\?\\UNC\\"))
        return u"\\\\" + longPath.substr(8);
    if (StartsWith(longPath, u"\\\\?\\"))
        return longPath.substr(4);
    return longPath;
}

bool EndsWithSeparator(std::u16string_view path)
{
    return !path.empty() && (path.back() == u'\\' || path.back() == u'/');
}

// A directory and a name in it. "C:" alone is the current directory of drive C, where a
// name follows without a separator.
std::u16string Join(std::u16string_view dir, std::u16string_view name)
{
    std::u16string path(dir);
    const bool bDriveOnly = dir.size() == 2 && dir[1] == u':';
    if (!path.empty() && !EndsWithSeparator(path) && !bDriveOnly)
        path += u'\\';
    path += name;
    return path;
}

// Closes a handle when the scope ends.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE h = nullptr) : m_h(h) {}
    ~ScopedHandle() { Reset(nullptr); }
    void Reset(HANDLE h)
    {
        if (Valid())
            CloseHandle(m_h);
        m_h = h;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    bool Valid() const { return m_h != INVALID_HANDLE_VALUE && m_h != nullptr; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// Looks whether anything exists under a long path. No access rights are asked for: such an
// open is not checked against the sharing modes of other programs, so a file someone holds
// open exclusively still counts as there. FILE_FLAG_BACKUP_SEMANTICS lets the call open a
// directory as well, FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, so a dangling link
// counts as a name that is taken.
bool Exists(const std::u16string& longPath)
{
    if (longPath.empty())
        return false;
    ScopedHandle h(CreateFileW(W(longPath), 0, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return h.Valid();
}

// The status of a file through a handle, links followed: the open without
// FILE_FLAG_OPEN_REPARSE_POINT reaches the link's target. FILE_READ_ATTRIBUTES and full
// sharing, so neither another program's open nor a read-only file stands in the way, and
// the access time is not touched.
bool StatusOf(const std::u16string& longPath, BY_HANDLE_FILE_INFORMATION& info)
{
    ScopedHandle h(CreateFileW(W(longPath), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return h.Valid() && GetFileInformationByHandle(h.Get(), &info);
}

bool WriteAll(HANDLE h, std::string_view data)
{
    while (!data.empty()) {
        const DWORD nChunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 24));
        DWORD nWritten = 0;
        if (!WriteFile(h, data.data(), nChunk, &nWritten, nullptr))
            return false;
        if (nWritten == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data.remove_prefix(nWritten);
    }
    return true;
}

// A name for the temporary file beside the target that no one else is likely to use.
std::u16string TemporaryName(const std::u16string& longTarget, unsigned nAttempt)
{
    static LONG s_nCounter = 0;
    const unsigned long long nTag = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                    (static_cast<unsigned long long>(GetTickCount64()) << 8) ^
                                    static_cast<unsigned>(InterlockedIncrement(&s_nCounter)) ^
                                    nAttempt;
    static const char kHex[] = "0123456789abcdef";
    std::u16string name = longTarget + u".";
    for (int nShift = 60; nShift >= 0; nShift -= 4)
        name += static_cast<char16_t>(kHex[(nTag >> nShift) & 0xF]);
    name += u".tmp";
    return name;
}

// The length of the part of a long path that is never created: "\\?\C:\" or
// "\\?\UNC\server\share\" (a share's root cannot be made by CreateDirectoryW).
size_t RootLength(const std::u16string& longPath)
{
    size_t nPos = 0;
    size_t nComponents = 0;
    if (StartsWith(longPath, u"\\\\?\\UNC\\")) {
        nPos = 8;
        nComponents = 2;  // server, share
    } else if (StartsWith(longPath, u"\\\\?\\")) {
        nPos = 4;
        nComponents = 1;  // "C:" or a volume name
    } else if (StartsWith(longPath, u"\\\\.\\")) {
        nPos = 4;
        nComponents = 1;
    }
    for (size_t i = 0; i < nComponents; ++i) {
        const size_t nNext = longPath.find(u'\\', nPos);
        if (nNext == std::u16string::npos)
            return longPath.size();
        nPos = nNext + 1;
    }
    return nPos;
}

class Win32OsLayer final : public OsLayer {
public:
    PlatformTraits Traits() override
    {
        PlatformTraits traits;
        traits.paths = kWindowsPaths;
        traits.bNamesAreBytes = false;
        traits.bSettingsUtf16 = true;
        return traits;
    }

    OsError OpenDirectory(std::u16string_view dir, DirHandle& handle) override
    {
        CloseDirectory(handle);
        std::u16string path(dir);
        std::u16string native = LongPath(dir);
        if (native.empty())
            return LastError(std::move(path));
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory at all. The
        // handle only proves the directory is there and is one; every other program may still
        // read, write, rename or delete it while a pass runs (full sharing), so the folder
        // never looks locked in Explorer.
        const HANDLE h = CreateFileW(W(native), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return LastError(std::move(path));
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info)) {
            OsError error = LastError(std::move(path));
            CloseHandle(h);
            return error;
        }
        if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            CloseHandle(h);
            return MakeError(ERROR_DIRECTORY, std::move(path));
        }
        handle.strPath = std::move(path);
        handle.strNative = std::move(native);
        handle.nNative = reinterpret_cast<intptr_t>(h);
        return {};
    }

    void CloseDirectory(DirHandle& handle) override
    {
        if (!handle.IsOpen())
            return;
        CloseHandle(reinterpret_cast<HANDLE>(handle.nNative));
        handle.nNative = -1;
        handle.strNative.clear();
    }

    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        if (!dir.IsOpen())
            return MakeError(ERROR_INVALID_HANDLE, dir.strPath);
        const std::u16string pattern = Join(dir.strNative, u"*");
        WIN32_FIND_DATAW data;
        // FindExInfoBasic leaves out the 8.3 short names, which the system would otherwise
        // look up for every entry; FIND_FIRST_EX_LARGE_FETCH asks for bigger batches.
        const HANDLE hFind =
            FindFirstFileExW(W(pattern), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                             FIND_FIRST_EX_LARGE_FETCH);
        if (hFind == INVALID_HANDLE_VALUE) {
            // A drive's root has no "." and "..": when it is empty there is nothing to find.
            if (GetLastError() == ERROR_FILE_NOT_FOUND)
                return {};
            return LastError(dir.strPath);
        }
        OsError result;
        for (;;) {
            const wchar_t* pName = data.cFileName;
            const bool bDots =
                pName[0] == L'.' && (pName[1] == L'\0' || (pName[1] == L'.' && pName[2] == L'\0'));
            if (!bDots)
                Deliver(dir, data, sink);
            if (!FindNextFileW(hFind, &data)) {
                // Anything but the end of the listing ends it early; what was delivered
                // stays delivered.
                const DWORD nCode = GetLastError();
                if (nCode != ERROR_NO_MORE_FILES)
                    result = MakeError(nCode, dir.strPath);
                break;
            }
        }
        FindClose(hFind);
        return result;
    }

    // The listing has every status already, so a job never needs this for an entry it
    // listed; it reads the entry again the way the listing does.
    OsError ReadStatus(const DirHandle& dir, std::u16string_view name, DirEntry& entry) override
    {
        entry.bTimeValid = false;
        if (!dir.IsOpen() || HasNul(name) || name.find_first_of(u"*?") != name.npos) {
            const DWORD nCode = !dir.IsOpen() ? ERROR_INVALID_HANDLE : ERROR_INVALID_NAME;
            entry.nTimeError = static_cast<int32_t>(nCode);
            return MakeError(nCode, Join(dir.strPath, name));
        }
        WIN32_FIND_DATAW data;
        const HANDLE hFind = FindFirstFileExW(W(Join(dir.strNative, name)), FindExInfoBasic,
                                              &data, FindExSearchNameMatch, nullptr, 0);
        if (hFind == INVALID_HANDLE_VALUE) {
            entry.nTimeError = static_cast<int32_t>(GetLastError());
            return LastError(Join(dir.strPath, name));
        }
        FindClose(hFind);
        FillStatus(dir, name, data, entry);
        return {};
    }

    bool NameExists(const DirHandle& dir, std::u16string_view name) override
    {
        if (!dir.IsOpen() || HasNul(name))
            return false;
        return Exists(Join(dir.strNative, name));
    }

    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        if (!dir.IsOpen())
            return MakeError(ERROR_INVALID_HANDLE, Join(dir.strPath, from));
        if (HasNul(from))
            return MakeError(ERROR_INVALID_NAME, Join(dir.strPath, from));
        if (HasNul(to))
            return MakeError(ERROR_INVALID_NAME, Join(dir.strPath, to));
        const std::u16string fromPath = Join(dir.strNative, from);
        const std::u16string toPath = Join(dir.strNative, to);
        // Without MOVEFILE_REPLACE_EXISTING the call fails when the target exists, and the
        // file system decides what "exists" means: on an ordinary (case-insensitive) folder a
        // name that differs only in case from another file is taken. Renaming a file to
        // another spelling of its own name is no collision: Windows renames it in place and
        // nothing is replaced, and that is what the program wants (the new spelling shows).
        // No MOVEFILE_COPY_ALLOWED: both names are in one folder, and a copy-and-delete
        // could never be atomic.
        if (MoveFileExW(W(fromPath), W(toPath), 0))
            return {};
        const DWORD nCode = GetLastError();
        const bool bTaken = nCode == ERROR_ALREADY_EXISTS || nCode == ERROR_FILE_EXISTS;
        return MakeError(nCode, Join(dir.strPath, bTaken ? to : from));
    }

    OsError CheckWritable(const DirHandle& dir, std::u16string_view name) override
    {
        if (!dir.IsOpen() || HasNul(name))
            return MakeError(HasNul(name) ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE,
                             Join(dir.strPath, name));
        const DWORD nAttributes = GetFileAttributesW(W(Join(dir.strNative, name)));
        if (nAttributes == INVALID_FILE_ATTRIBUTES)
            return LastError(Join(dir.strPath, name));
        // The read-only attribute is what refuses writing a file on Windows (permissions
        // are left to the actual call). On a folder the attribute means nothing of the kind:
        // Explorer sets it on customised folders.
        if ((nAttributes & FILE_ATTRIBUTE_READONLY) && !(nAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return MakeError(ERROR_ACCESS_DENIED, Join(dir.strPath, name));
        return {};
    }

    OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                int64_t nUtcSeconds) override
    {
        if (!dir.IsOpen() || HasNul(name))
            return MakeError(HasNul(name) ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE,
                             Join(dir.strPath, name));
        FILETIME lastWrite;
        if (!FileTimeOf(nUtcSeconds, lastWrite))
            return MakeError(ERROR_INVALID_PARAMETER, Join(dir.strPath, name));
        // Opened for reading and writing as the program has always done: a read-only file
        // then refuses at once with "access denied" (FILE_WRITE_ATTRIBUTES alone would let
        // its time be changed). Sharing only reading: a file another program is writing, or
        // holds open without sharing, fails with a sharing violation instead of getting a
        // time the other program overwrites when it closes the file.
        // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened as well.
        // FILE_FLAG_OPEN_REPARSE_POINT: a link is never followed, so a file it points to
        // keeps its time (the job refuses links before; this holds also for one put in a
        // file's place since the listing).
        ScopedHandle h(CreateFileW(
            W(Join(dir.strNative, name)), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!h.Valid())
            return LastError(Join(dir.strPath, name));
        // Only the last-write time: NULL leaves the creation and access times exactly as they
        // are (writing back values read before would round or race them).
        if (!SetFileTime(h.Get(), nullptr, nullptr, &lastWrite))
            return LastError(Join(dir.strPath, name));
        return {};
    }

    OsError GetFileTimes(std::u16string_view path, FileTimes& times) override
    {
        const std::u16string native = LongPath(path);
        if (native.empty())
            return LastError(std::u16string(path));
        BY_HANDLE_FILE_INFORMATION info;
        if (!StatusOf(native, info))
            return LastError(std::u16string(path));
        times.nModSeconds = UnixSecondsOf(info.ftLastWriteTime);
        times.nAccessSeconds = UnixSecondsOf(info.ftLastAccessTime);
        return {};
    }

    bool PathExists(std::u16string_view path) override { return Exists(LongPath(path)); }

    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) override
    {
        if (name.empty() || HasNul(name))
            return std::nullopt;
        const std::u16string key(name);
        std::u16string value(256, u'\0');
        for (;;) {
            // A variable set to the empty string also returns 0, with no error.
            SetLastError(ERROR_SUCCESS);
            const DWORD n =
                GetEnvironmentVariableW(W(key), W(value), static_cast<DWORD>(value.size()));
            if (n == 0) {
                if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
                    return std::nullopt;
                return std::u16string();
            }
            if (n < value.size()) {
                value.resize(n);
                return value;
            }
            value.resize(n);  // n is the size needed, terminator included
        }
    }

    std::u16string GetExecutablePath() override
    {
        std::u16string path(MAX_PATH, u'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, W(path), static_cast<DWORD>(path.size()));
            if (n == 0)
                return {};
            // A full buffer means the path was cut short.
            if (n < path.size()) {
                path.resize(n);
                return path;
            }
            if (path.size() >= 65536)
                return {};
            path.resize(path.size() * 2);
        }
    }

    OsError CreateDirectory(std::u16string_view path) override
    {
        const std::u16string native = LongPath(path);
        if (native.empty() || !CreateDirectoryW(W(native), nullptr))
            return LastError(std::u16string(path));
        return {};
    }

    OsError CreateDirectories(std::u16string_view path) override
    {
        const std::u16string native = LongPath(path);
        if (native.empty())
            return LastError(std::u16string(path));
        // Every prefix that ends before a separator, then the whole path; the drive's root
        // or the share's root is never created.
        const size_t nRoot = RootLength(native);
        for (size_t nEnd = nRoot + 1; nEnd <= native.size(); ++nEnd) {
            if (nEnd < native.size() && native[nEnd] != u'\\')
                continue;
            if (native[nEnd - 1] == u'\\')
                continue;  // a trailing separator
            const std::u16string part = native.substr(0, nEnd);
            if (CreateDirectoryW(W(part), nullptr))
                continue;
            const DWORD nCode = GetLastError();
            // An existing folder can also answer "access denied" (a protected one, or one
            // on a share that may not be written): what counts is that it is a folder.
            const DWORD nAttributes = GetFileAttributesW(W(part));
            if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            const bool bFile = nAttributes != INVALID_FILE_ATTRIBUTES;
            return MakeError(bFile ? ERROR_DIRECTORY : nCode, ShortForm(part));
        }
        return {};
    }

    // Opens a file on a disk for reading, with its size.
    OsError OpenDiskFile(std::u16string_view path, ScopedHandle& h, uint64_t& nSize)
    {
        const std::u16string native = LongPath(path);
        if (native.empty())
            return LastError(std::u16string(path));
        // Shared for everything, so a settings file another instance is replacing can still
        // be read. FILE_FLAG_BACKUP_SEMANTICS: a folder opens too and is refused below with
        // the right error instead of "access denied".
        h.Reset(CreateFileW(W(native), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!h.Valid())
            return LastError(std::u16string(path));
        // Only a file on a disk: a folder, a device ("CON") or a pipe is refused.
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(h.Get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(h.Get(), &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return MakeError(ERROR_INVALID_PARAMETER, std::u16string(path));
        nSize = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        return {};
    }

    OsError ReadFile(std::u16string_view path, std::string& data, size_t nMaxBytes) override
    {
        ScopedHandle h;
        uint64_t nSize = 0;
        if (OsError error = OpenDiskFile(path, h, nSize); error.Failed())
            return error;
        if (nSize > nMaxBytes)
            return MakeError(ERROR_FILE_TOO_LARGE, std::u16string(path));
        std::string result;
        result.reserve(static_cast<size_t>(nSize));
        char buffer[65536];
        for (;;) {
            DWORD nRead = 0;
            if (!::ReadFile(h.Get(), buffer, sizeof buffer, &nRead, nullptr))
                return LastError(std::u16string(path));
            if (nRead == 0)
                break;
            // The file may have grown since its size was read.
            if (result.size() + nRead > nMaxBytes)
                return MakeError(ERROR_FILE_TOO_LARGE, std::u16string(path));
            result.append(buffer, nRead);
        }
        data = std::move(result);
        return {};
    }

    OsError ReadFileTail(std::u16string_view path, size_t nBytes, std::string& data,
                         uint64_t& nSize) override
    {
        ScopedHandle h;
        if (OsError error = OpenDiskFile(path, h, nSize); error.Failed())
            return error;
        const size_t nWanted = static_cast<size_t>(std::min<uint64_t>(nBytes, nSize));
        LARGE_INTEGER start;
        start.QuadPart = static_cast<LONGLONG>(nSize - nWanted);
        if (!SetFilePointerEx(h.Get(), start, nullptr, FILE_BEGIN))
            return LastError(std::u16string(path));
        std::string result(nWanted, '\0');
        size_t nDone = 0;
        while (nDone < nWanted) {
            DWORD nRead = 0;
            if (!::ReadFile(h.Get(), result.data() + nDone, static_cast<DWORD>(nWanted - nDone),
                            &nRead, nullptr))
                return LastError(std::u16string(path));
            // Shorter than its size said: the file was cut meanwhile.
            if (nRead == 0)
                return MakeError(ERROR_INVALID_PARAMETER, std::u16string(path));
            nDone += nRead;
        }
        data = std::move(result);
        return {};
    }

    OsError WriteFileAtomic(std::u16string_view path, std::string_view data) override
    {
        const std::u16string target = LongPath(path);
        if (target.empty())
            return LastError(std::u16string(path));
        // A read-only settings file is left alone, as the private-profile functions leave it
        // (replacing it by a rename would succeed and silently drop the protection).
        const DWORD nOldAttributes = GetFileAttributesW(W(target));
        if (nOldAttributes != INVALID_FILE_ATTRIBUTES) {
            if (nOldAttributes & FILE_ATTRIBUTE_DIRECTORY)
                return MakeError(ERROR_ACCESS_DENIED, std::u16string(path));
            if (nOldAttributes & FILE_ATTRIBUTE_READONLY)
                return MakeError(ERROR_ACCESS_DENIED, std::u16string(path));
        }

        std::u16string temp;
        HANDLE hTemp = INVALID_HANDLE_VALUE;
        for (unsigned nAttempt = 0; nAttempt < 16 && hTemp == INVALID_HANDLE_VALUE; ++nAttempt) {
            temp = TemporaryName(target, nAttempt);
            // CREATE_NEW never reuses a file that happens to carry the name.
            hTemp = CreateFileW(W(temp), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
            if (hTemp == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
                GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
        if (hTemp == INVALID_HANDLE_VALUE)
            return LastError(std::u16string(path));

        DWORD nCode = ERROR_SUCCESS;
        if (!WriteAll(hTemp, data) || !FlushFileBuffers(hTemp))
            nCode = GetLastError();
        CloseHandle(hTemp);
        // The new file keeps the old one's visibility (a hidden settings file stays hidden).
        if (nCode == ERROR_SUCCESS && nOldAttributes != INVALID_FILE_ATTRIBUTES) {
            const DWORD nKeep = nOldAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
            if (nKeep != 0)
                SetFileAttributesW(W(temp), nKeep);
        }
        // One rename puts the new file in the old one's place: replacing our own file is the
        // point here. MOVEFILE_WRITE_THROUGH returns only when the rename is on the disk.
        if (nCode == ERROR_SUCCESS &&
            !MoveFileExW(W(temp), W(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            nCode = GetLastError();
        if (nCode != ERROR_SUCCESS) {
            DeleteFileW(W(temp));
            return MakeError(nCode, std::u16string(path));
        }
        return {};
    }

    // The journal writes straight through WriteFile: a record the call has taken is the
    // system's, whatever happens to the process afterwards.
    OsError CreateAppendFile(std::u16string_view path, AppendFile& file) override
    {
        CloseAppendFile(file);
        if (HasNul(path))
            return MakeError(ERROR_INVALID_NAME, std::u16string(path));
        HANDLE h = CreateFileW(W(LongPath(path)), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return LastError(std::u16string(path));
        file = AppendFile{};
        file.strPath = path;
        file.nNative = reinterpret_cast<intptr_t>(h);
        return {};
    }

    OsError AppendToFile(AppendFile& file, std::string_view data) override
    {
        if (!file.IsOpen())
            return MakeError(ERROR_INVALID_HANDLE, file.strPath);
        if (!WriteAll(reinterpret_cast<HANDLE>(file.nNative), data))
            return LastError(file.strPath);
        file.nSize += data.size();
        return {};
    }

    OsError FlushFile(AppendFile& file) override
    {
        if (!file.IsOpen())
            return MakeError(ERROR_INVALID_HANDLE, file.strPath);
        if (!FlushFileBuffers(reinterpret_cast<HANDLE>(file.nNative)))
            return LastError(file.strPath);
        return {};
    }

    OsError CloseAppendFile(AppendFile& file) override
    {
        if (!file.IsOpen())
            return {};
        const bool bClosed = CloseHandle(reinterpret_cast<HANDLE>(file.nNative));
        OsError error = bClosed ? OsError{} : LastError(file.strPath);
        file = AppendFile{};
        return error;
    }

    OsError GetAbsolutePath(std::u16string_view path, std::u16string& absolute) override
    {
        if (path.empty() || HasNul(path))
            return MakeError(ERROR_INVALID_NAME, std::u16string(path));
        const std::u16string text(path);
        const DWORD nNeeded = GetFullPathNameW(W(text), 0, nullptr, nullptr);
        if (nNeeded == 0)
            return LastError(text);
        std::u16string full(nNeeded, u'\0');
        const DWORD nLength = GetFullPathNameW(W(text), nNeeded, W(full), nullptr);
        if (nLength == 0 || nLength >= nNeeded)
            return LastError(text);
        full.resize(nLength);
        absolute = std::move(full);
        return {};
    }

    OsError RemoveFile(std::u16string_view path) override
    {
        if (HasNul(path))
            return MakeError(ERROR_INVALID_NAME, std::u16string(path));
        if (!DeleteFileW(W(LongPath(path))))
            return LastError(std::u16string(path));
        return {};
    }

    OsError GetFileIdentity(const DirHandle& dir, std::u16string_view name,
                            FileIdentity& identity) override
    {
        if (!dir.IsOpen() || HasNul(name))
            return MakeError(HasNul(name) ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE,
                             Join(dir.strPath, name));
        // No access rights and the link itself, as Exists opens a name.
        ScopedHandle h(CreateFileW(
            W(Join(dir.strNative, name)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
            nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!h.Valid() || !GetFileInformationByHandle(h.Get(), &info))
            return LastError(Join(dir.strPath, name));
        identity.nVolume = info.dwVolumeSerialNumber;
        identity.nFile = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        return {};
    }

    OsError LinkName(const DirHandle& dir, std::u16string_view from,
                     std::u16string_view to) override
    {
        if (!dir.IsOpen() || HasNul(from) || HasNul(to))
            return MakeError(dir.IsOpen() ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE,
                             Join(dir.strPath, from));
        if (CreateHardLinkW(W(Join(dir.strNative, to)), W(Join(dir.strNative, from)), nullptr))
            return {};
        const DWORD nCode = GetLastError();
        const bool bTaken = nCode == ERROR_ALREADY_EXISTS || nCode == ERROR_FILE_EXISTS;
        return MakeError(nCode, Join(dir.strPath, bTaken ? to : from));
    }

    OsError RemoveName(const DirHandle& dir, std::u16string_view name) override
    {
        if (!dir.IsOpen() || HasNul(name))
            return MakeError(HasNul(name) ? ERROR_INVALID_NAME : ERROR_INVALID_HANDLE,
                             Join(dir.strPath, name));
        if (!DeleteFileW(W(Join(dir.strNative, name))))
            return LastError(Join(dir.strPath, name));
        return {};
    }

    OsError ErrorOf(OsErrorKind kind, std::u16string_view path) override
    {
        if (kind == OsErrorKind::none)
            return {};
        const DWORD nCode = CodeOf(kind);
        return OsError{kind, static_cast<int64_t>(nCode), std::u16string(path),
                       SystemErrorText(nCode)};
    }

    OsError ErrorOfCode(int64_t nCode, std::u16string_view path) override
    {
        return MakeError(static_cast<DWORD>(nCode), std::u16string(path));
    }

    std::u16string DecodeNarrowText(std::string_view bytes) override
    {
        if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX))
            return {};
        const int nBytes = static_cast<int>(bytes.size());
        const int nUnits = MultiByteToWideChar(CP_ACP, 0, bytes.data(), nBytes, nullptr, 0);
        if (nUnits <= 0)
            return {};
        std::u16string text(static_cast<size_t>(nUnits), u'\0');
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), nBytes, W(text), nUnits);
        return text;
    }

    int64_t GetCurrentTime() override
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return UnixSecondsOf(now);
    }

    int64_t GetUtcOffsetNow() override
    {
        // The bias FileTimeToLocalFileTime applies is the one in force now, daylight saving
        // included, whatever moment it converts.
        FILETIME utc, local;
        GetSystemTimeAsFileTime(&utc);
        if (!FileTimeToLocalFileTime(&utc, &local))
            return 0;
        return (TicksOf(local) - TicksOf(utc)) / kTicksPerSecond;
    }

    bool ToLocalParts(int64_t nUtcSeconds, LocalParts& parts) override
    {
        FILETIME ft;
        SYSTEMTIME utc, local;
        // SystemTimeToTzSpecificLocalTime applies the zone's rule for the date converted
        // (standard or daylight time then), not today's offset as FileTimeToLocalFileTime
        // would.
        if (!FileTimeOf(nUtcSeconds, ft) || !FileTimeToSystemTime(&ft, &utc) ||
            !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
            return false;
        parts.nYear = local.wYear - 1900;
        parts.nMonth = local.wMonth - 1;
        parts.nDay = local.wDay;
        parts.nHour = local.wHour;
        parts.nMinute = local.wMinute;
        parts.nSecond = local.wSecond;
        return true;
    }

    std::optional<int64_t> FromLocalParts(const LocalParts& parts) override
    {
        // Parts beyond their range carry over as mktime carries them (31 April is 1 May,
        // hour 24 the next day): first to one count of local seconds, then back to a date.
        const int64_t nMonths = static_cast<int64_t>(parts.nYear) * 12 + parts.nMonth;
        const int64_t nYear = 1900 + FloorDiv(nMonths, 12);
        const int64_t nMonth = nMonths - FloorDiv(nMonths, 12) * 12 + 1;
        const int64_t nLocalSeconds = (DaysFromCivil(nYear, nMonth, 1) + parts.nDay - 1) * 86400 +
                                      static_cast<int64_t>(parts.nHour) * 3600 +
                                      static_cast<int64_t>(parts.nMinute) * 60 + parts.nSecond;
        const int64_t nDays = FloorDiv(nLocalSeconds, 86400);
        const int64_t nTimeOfDay = nLocalSeconds - nDays * 86400;
        int64_t y, m, d;
        CivilFromDays(nDays, y, m, d);
        // SYSTEMTIME's range.
        if (y < 1601 || y > 30827)
            return std::nullopt;
        SYSTEMTIME local{};
        local.wYear = static_cast<WORD>(y);
        local.wMonth = static_cast<WORD>(m);
        local.wDay = static_cast<WORD>(d);
        local.wDayOfWeek =
            static_cast<WORD>(nDays + 4 - FloorDiv(nDays + 4, 7) * 7);  // 1970-01-01: Thu
        local.wHour = static_cast<WORD>(nTimeOfDay / 3600);
        local.wMinute = static_cast<WORD>(nTimeOfDay / 60 % 60);
        local.wSecond = static_cast<WORD>(nTimeOfDay % 60);
        // The zone decides on daylight saving at that date.
        SYSTEMTIME utc;
        FILETIME ft;
        if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
            !SystemTimeToFileTime(&utc, &ft))
            return std::nullopt;
        return UnixSecondsOf(ft);
    }

private:
    // Turns one found entry into a DirEntry and hands it on.
    static void Deliver(const DirHandle& dir, const WIN32_FIND_DATAW& data,
                        const std::function<void(DirEntry&)>& sink)
    {
        DirEntry entry;
        entry.strName.assign(reinterpret_cast<const char16_t*>(data.cFileName));
        FillStatus(dir, entry.strName, data, entry);
        sink(entry);
    }

    // The status fields of entry, the one under name, from what the search found.
    static void FillStatus(const DirHandle& dir, std::u16string_view name,
                           const WIN32_FIND_DATAW& data, DirEntry& entry)
    {
        entry.bNameOnly = false;
        entry.nTimeError = 0;
        // The attribute is the target's kind for a link to a folder as well (such a link is
        // created as a directory entry).
        entry.bDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.bReadOnly = !entry.bDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
        // A symbolic link or junction (a name surrogate); not a placeholder of a cloud file.
        entry.bLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      (data.dwReserved0 & 0x20000000) != 0;
        FILETIME lastWrite = data.ftLastWriteTime;
        entry.bTimeValid = true;
        // For a symbolic link to a file the listing has the link's own time; the target's is
        // wanted, as for every other call. Only real links are followed: other reparse points
        // (cloud placeholders, deduplicated files) carry the file's own times, and opening
        // them could make the system fetch their content.
        if (!entry.bDirectory && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            data.dwReserved0 == IO_REPARSE_TAG_SYMLINK) {
            BY_HANDLE_FILE_INFORMATION info;
            if (StatusOf(Join(dir.strNative, name), info))
                lastWrite = info.ftLastWriteTime;
            else {
                entry.bTimeValid = false;  // a dangling link: listed, time unknown
                entry.nTimeError = static_cast<int32_t>(GetLastError());
            }
        }
        const int64_t nTicks = TicksOf(lastWrite) - kUnixEpochTicks;
        entry.nModSeconds = FloorDiv(nTicks, kTicksPerSecond);
        entry.nModNanoseconds = (nTicks - entry.nModSeconds * kTicksPerSecond) * 100;
    }
};

}  // namespace

OsLayer& SystemOsLayer()
{
    static Win32OsLayer layer;
    return layer;
}

void KeepFreedMemoryForNextPass()
{
    // The process heap keeps freed blocks for reuse by itself; there is nothing to set.
}

std::pmr::memory_resource& LargeArrayMemory()
{
    return *std::pmr::new_delete_resource();
}
