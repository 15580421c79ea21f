// Tests of the Windows OS layer on a real temporary folder. They run on Windows and under
// Wine; where Wine is known to behave unlike Windows, the test says so and does not take
// Wine's behaviour for Windows'.
#include <gtest/gtest.h>

#include "codec/Utf16.h"
#include "platform/OsLayer.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/WindowsApi.h"

namespace {

constexpr int64_t kUnixEpochTicks = 116444736000000000LL;

const wchar_t* W(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string U16(const wchar_t* text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

std::string Show(std::u16string_view text)
{
    return EncodeUtf8(text);
}

bool RunningUnderWine()
{
    const HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    return hNtdll && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

FILETIME FileTimeOfTicks(int64_t nTicks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(nTicks) & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(nTicks) >> 32);
    return ft;
}

int64_t TicksOf(const FILETIME& ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                ft.dwLowDateTime);
}

int64_t TicksOfUnix(int64_t nSeconds)
{
    return nSeconds * 10000000 + kUnixEpochTicks;
}

// The long form of an absolute path, so the helpers below reach deep folders too.
std::u16string Long(const std::u16string& path)
{
    return path.rfind(u"\\\\?\\", 0) == 0 ? path : u"\\\\?\\" + path;
}

struct Times {
    int64_t nCreation = 0, nAccess = 0, nWrite = 0;  // FILETIME ticks
};

Times TimesOf(const std::u16string& path)
{
    Times times;
    const HANDLE h = CreateFileW(W(Long(path)), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return times;
    FILETIME c, a, w;
    if (GetFileTime(h, &c, &a, &w)) {
        times.nCreation = TicksOf(c);
        times.nAccess = TicksOf(a);
        times.nWrite = TicksOf(w);
    }
    CloseHandle(h);
    return times;
}

// A temporary folder below the user's temp folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, base);
        std::u16string root = n ? U16(base) : u"C:\\";
        if (root.back() != u'\\')
            root += u'\\';
        for (unsigned i = 0; i < 1000 && m_path.empty(); ++i) {
            const std::u16string candidate =
                root + u"wandeltag-test-" +
                DecodeUtf8(std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i));
            if (CreateDirectoryW(W(candidate), nullptr))
                m_path = candidate;
        }
    }
    ~TempFolder() { RemoveTree(Long(m_path)); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::u16string& Path() const { return m_path; }
    std::u16string operator/(std::u16string_view name) const
    {
        return m_path + u"\\" + std::u16string(name);
    }

    // A file with content and, when given, its last-write time in FILETIME ticks.
    std::u16string AddFile(std::u16string_view name, const std::string& content = {},
                           int64_t nWriteTicks = 0) const
    {
        const std::u16string path = *this / name;
        const HANDLE h = CreateFileW(W(Long(path)), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            ADD_FAILURE() << "cannot create " << Show(path) << ": " << GetLastError();
            return path;
        }
        DWORD nWritten = 0;
        if (!content.empty())
            WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &nWritten, nullptr);
        if (nWriteTicks != 0) {
            const FILETIME ft = FileTimeOfTicks(nWriteTicks);
            SetFileTime(h, nullptr, nullptr, &ft);
        }
        CloseHandle(h);
        return path;
    }
    std::u16string AddDir(std::u16string_view name) const
    {
        const std::u16string path = *this / name;
        if (!CreateDirectoryW(W(Long(path)), nullptr))
            ADD_FAILURE() << "cannot create " << Show(path) << ": " << GetLastError();
        return path;
    }

    // The names in the folder in the order a plain FindFirstFileW listing gives them.
    std::vector<std::u16string> Names(std::u16string_view sub = {}) const
    {
        std::vector<std::u16string> names;
        const std::u16string pattern = Long(sub.empty() ? m_path : *this / sub) + u"\\*";
        WIN32_FIND_DATAW data;
        const HANDLE hFind = FindFirstFileW(W(pattern), &data);
        if (hFind == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::u16string name = U16(data.cFileName);
            if (name != u"." && name != u"..")
                names.push_back(name);
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
        return names;
    }

private:
    static void RemoveTree(const std::u16string& path)
    {
        const DWORD nAttributes = GetFileAttributesW(W(path));
        if (nAttributes == INVALID_FILE_ATTRIBUTES)
            return;
        SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
        if (!(nAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DeleteFileW(W(path));
            return;
        }
        WIN32_FIND_DATAW data;
        const HANDLE hFind = FindFirstFileW(W(path + u"\\*"), &data);
        if (hFind != INVALID_HANDLE_VALUE) {
            do {
                const std::u16string name = U16(data.cFileName);
                if (name != u"." && name != u"..")
                    RemoveTree(path + u"\\" + name);
            } while (FindNextFileW(hFind, &data));
            FindClose(hFind);
        }
        RemoveDirectoryW(W(path));
    }

    std::u16string m_path;
};

std::string Content(OsLayer& os, const std::u16string& path)
{
    std::string data;
    const OsError error = os.ReadFile(path, data, SIZE_MAX);
    return error.Failed() ? "<error " + std::to_string(error.nCode) + ">" : data;
}

bool SetReadOnly(const std::u16string& path, bool bReadOnly)
{
    return SetFileAttributesW(W(Long(path)),
                              bReadOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

class Win32OsLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()) << "no temporary folder"; }

    // Opens the test folder (or a folder in it) for one pass.
    DirHandle Open(const std::u16string& path)
    {
        DirHandle handle;
        const OsError error = os.OpenDirectory(path, handle);
        EXPECT_FALSE(error.Failed()) << Show(path) << ": " << Show(error.strText);
        return handle;
    }

    OsLayer& os = SystemOsLayer();
    TempFolder dir;
};

TEST_F(Win32OsLayerTest, TraitsAreWindows)
{
    const PlatformTraits traits = os.Traits();
    EXPECT_EQ(traits.paths.cSeparator, u'\\');
    EXPECT_TRUE(traits.paths.bBackslashSeparates);
    EXPECT_TRUE(traits.paths.bDriveLetters);
    EXPECT_TRUE(traits.paths.bWindowsNames);
    EXPECT_FALSE(traits.bNamesAreBytes);
    EXPECT_TRUE(traits.bSettingsUtf16);
}

// The listing comes in the system's order, "." and ".." left out, folders marked, and the
// last-write time split into seconds and nanoseconds (before 1970 too: the seconds round
// down, the nanoseconds stay positive, as on POSIX).
TEST_F(Win32OsLayerTest, ListDirectoryDeliversEntriesInSystemOrder)
{
    const struct {
        const char16_t* name;
        int64_t nWriteTicks;
        int64_t nSeconds, nNanoseconds;
    } files[] = {
        {u"b.jpg", TicksOfUnix(1000000000) + 1234567, 1000000000, 123456700},
        {u"A.jpg", TicksOfUnix(1700000000), 1700000000, 0},
        {u"\u00e4rger \U0001F600.txt", TicksOfUnix(-86400) + 5, -86400, 500},
        {u"early", TicksOfUnix(-1) + 9999999, -1, 999999900},
    };
    for (const auto& f : files) dir.AddFile(f.name, "x", f.nWriteTicks);
    dir.AddDir(u"sub");
    dir.AddDir(u"z.dir");

    DirHandle handle = Open(dir.Path());
    std::vector<DirEntry> entries;
    const OsError error =
        os.ListDirectory(handle, [&](DirEntry& e) { entries.push_back(std::move(e)); });
    os.CloseDirectory(handle);
    EXPECT_FALSE(handle.IsOpen());
    ASSERT_FALSE(error.Failed()) << Show(error.strText);

    std::vector<std::u16string> listed;
    for (const DirEntry& e : entries) listed.push_back(e.strName);
    EXPECT_EQ(listed, dir.Names()) << "not in the order the system lists them";

    for (const auto& f : files) {
        SCOPED_TRACE(Show(f.name));
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const DirEntry& e) { return e.strName == f.name; });
        ASSERT_NE(it, entries.end());
        EXPECT_FALSE(it->bDirectory);
        EXPECT_TRUE(it->bTimeValid);
        EXPECT_EQ(it->nModSeconds, f.nSeconds);
        EXPECT_EQ(it->nModNanoseconds, f.nNanoseconds);
    }
    for (const char16_t* name : {u"sub", u"z.dir"}) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const DirEntry& e) { return e.strName == name; });
        ASSERT_NE(it, entries.end()) << Show(name);
        EXPECT_TRUE(it->bDirectory) << Show(name);
    }
    EXPECT_EQ(entries.size(), 6u);

    // An empty folder lists nothing and no error.
    DirHandle empty = Open(dir.AddDir(u"empty"));
    int nDelivered = 0;
    EXPECT_FALSE(os.ListDirectory(empty, [&](DirEntry&) { ++nDelivered; }).Failed());
    EXPECT_EQ(nDelivered, 0);
    os.CloseDirectory(empty);
}

TEST_F(Win32OsLayerTest, OpenDirectoryFailures)
{
    dir.AddFile(u"file");
    const struct {
        std::u16string path;
        OsErrorKind kind;
        DWORD nCode;  // 0: any code of the kind
    } cases[] = {
        {dir / u"missing", OsErrorKind::gone, ERROR_FILE_NOT_FOUND},
        {dir / u"missing\\deeper", OsErrorKind::gone, ERROR_PATH_NOT_FOUND},
        {dir / u"file", OsErrorKind::notDirectory, ERROR_DIRECTORY},
        {dir.Path() + std::u16string(1, u'\0') + u"x", OsErrorKind::invalidName,
         ERROR_INVALID_NAME},
        {u"", OsErrorKind::gone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.path));
        DirHandle handle;
        const OsError error = os.OpenDirectory(c.path, handle);
        EXPECT_EQ(error.kind, c.kind);
        if (c.nCode != 0) {
            EXPECT_EQ(error.nCode, static_cast<int64_t>(c.nCode));
        }
        EXPECT_EQ(error.strPath, c.path);
        EXPECT_FALSE(error.strText.empty());
        EXPECT_FALSE(handle.IsOpen());
    }

    // Forward slashes, a trailing separator and a relative spelling open the same folder;
    // the handle keeps the text as given for messages.
    std::u16string slashed = dir.Path();
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    for (const std::u16string& path : {slashed, dir.Path() + u"\\", dir.Path() + u"\\sub\\.."}) {
        SCOPED_TRACE(Show(path));
        DirHandle handle = Open(path);
        EXPECT_TRUE(handle.IsOpen());
        EXPECT_EQ(handle.strPath, path);
        EXPECT_TRUE(os.NameExists(handle, u"file"));
        os.CloseDirectory(handle);
    }
}

// Renaming never replaces: a taken name, also one taken by a folder or by a name that
// differs only in case, fails with "exists", and both files stay as they were.
TEST_F(Win32OsLayerTest, RenameNeverReplaces)
{
    dir.AddFile(u"a.jpg", "first");
    dir.AddFile(u"b.jpg", "second");
    dir.AddDir(u"folder");
    DirHandle handle = Open(dir.Path());

    for (const char16_t* target : {u"b.jpg", u"B.JPG", u"folder", u"FOLDER"}) {
        SCOPED_TRACE(Show(target));
        EXPECT_TRUE(os.NameExists(handle, target));
        const OsError error = os.RenameNoReplace(handle, u"a.jpg", target);
        EXPECT_EQ(error.kind, OsErrorKind::exists);
        EXPECT_TRUE(error.nCode == ERROR_ALREADY_EXISTS || error.nCode == ERROR_FILE_EXISTS)
            << error.nCode;
        EXPECT_EQ(error.strPath, dir / target);
        EXPECT_FALSE(error.strText.empty());
    }
    EXPECT_EQ(Content(os, dir / u"a.jpg"), "first");
    EXPECT_EQ(Content(os, dir / u"b.jpg"), "second");

    EXPECT_FALSE(os.RenameNoReplace(handle, u"a.jpg", u"c.jpg").Failed());
    EXPECT_FALSE(os.NameExists(handle, u"a.jpg"));
    EXPECT_EQ(Content(os, dir / u"c.jpg"), "first");

    const OsError missing = os.RenameNoReplace(handle, u"a.jpg", u"d.jpg");
    EXPECT_EQ(missing.kind, OsErrorKind::gone);
    EXPECT_EQ(missing.strPath, dir / u"a.jpg");
    os.CloseDirectory(handle);
}

// A file renamed to another spelling of its own name replaces nothing; Windows renames it in
// place, so the new spelling shows in the folder.
TEST_F(Win32OsLayerTest, CaseOnlyRenameOfTheSameFile)
{
    dir.AddFile(u"foto.jpg", "content");
    DirHandle handle = Open(dir.Path());
    const OsError error = os.RenameNoReplace(handle, u"foto.jpg", u"Foto.JPG");
    os.CloseDirectory(handle);
    if (RunningUnderWine() && dir.Names() != std::vector<std::u16string>{u"Foto.JPG"}) {
        // Wine keeps its files on a case-sensitive Unix file system behind a case-insensitive
        // lookup: it reports the rename as done but the file keeps its old spelling (Wine
        // 8.0). Windows renames the file. Only the file's safety is checked here.
        EXPECT_TRUE(!error.Failed() || error.kind == OsErrorKind::exists) << Show(error.strText);
        EXPECT_EQ(dir.Names(), std::vector<std::u16string>{u"foto.jpg"});
    } else {
        EXPECT_FALSE(error.Failed()) << Show(error.strText);
        EXPECT_EQ(dir.Names(), std::vector<std::u16string>{u"Foto.JPG"});
    }
    EXPECT_EQ(Content(os, dir / u"Foto.JPG"), "content");
}

TEST_F(Win32OsLayerTest, NameAndPathExistence)
{
    dir.AddFile(u"file");
    dir.AddDir(u"sub");
    DirHandle handle = Open(dir.Path());
    const struct {
        std::u16string name;
        bool bExists;
    } cases[] = {
        {u"file", true},         {u"FILE", true},  // the folder is case-insensitive
        {u"sub", true},          {u"missing", false},
        {u"file\\below", false}, {std::u16string(u"file") + u'\0' + u"x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.name));
        EXPECT_EQ(os.NameExists(handle, c.name), c.bExists);
        EXPECT_EQ(os.PathExists(dir / c.name), c.bExists);
    }
    os.CloseDirectory(handle);
    EXPECT_FALSE(os.PathExists(u""));
}

// A read-only file is refused before and at setting its time, with "access denied", and
// keeps its time.
// The listing carries the read-only attribute of a file, so a job need not ask for it again;
// on a folder the attribute means nothing of the kind.
TEST_F(Win32OsLayerTest, ListingMarksReadOnlyFiles)
{
    dir.AddFile(u"rw.jpg", "", TicksOfUnix(1100000000));
    ASSERT_TRUE(SetReadOnly(dir.AddFile(u"ro.jpg", "", TicksOfUnix(1100000000)), true));
    DirHandle handle = Open(dir.Path());
    std::map<std::u16string, bool> marks;
    EXPECT_FALSE(
        os.ListDirectory(handle, [&](DirEntry& e) { marks[e.strName] = e.bReadOnly; }).Failed());
    os.CloseDirectory(handle);
    EXPECT_FALSE(marks[u"rw.jpg"]);
    EXPECT_TRUE(marks[u"ro.jpg"]);
}

// The listing of names carries every status too, so a job reads none again; a status read by
// name gives what the listing gives, and gone for a name that is no longer there.
TEST_F(Win32OsLayerTest, ListNamesCarriesTheStatus)
{
    dir.AddFile(u"rw.jpg", "", TicksOfUnix(1100000000));
    ASSERT_TRUE(SetReadOnly(dir.AddFile(u"ro.jpg", "", TicksOfUnix(1200000000)), true));
    DirHandle handle = Open(dir.Path());
    std::map<std::u16string, DirEntry> listed;
    EXPECT_FALSE(os.ListNames(handle, [&](DirEntry& e) { listed[e.strName] = e; }).Failed());
    ASSERT_EQ(listed.size(), 2u);
    for (const auto& [name, entry] : listed) {
        SCOPED_TRACE(Show(name));
        EXPECT_FALSE(entry.bNameOnly);
        EXPECT_TRUE(entry.bTimeValid);
        DirEntry status;
        EXPECT_FALSE(os.ReadStatus(handle, name, status).Failed());
        EXPECT_FALSE(status.bNameOnly);
        EXPECT_TRUE(status.bTimeValid);
        EXPECT_EQ(status.nModSeconds, entry.nModSeconds);
        EXPECT_EQ(status.bReadOnly, entry.bReadOnly);
        EXPECT_FALSE(status.bLink);
        EXPECT_FALSE(status.bDirectory);
    }
    EXPECT_EQ(listed[u"rw.jpg"].nModSeconds, 1100000000);
    EXPECT_FALSE(listed[u"rw.jpg"].bReadOnly);
    EXPECT_TRUE(listed[u"ro.jpg"].bReadOnly);

    DirEntry status;
    const OsError missing = os.ReadStatus(handle, u"missing.jpg", status);
    EXPECT_EQ(missing.kind, OsErrorKind::gone);
    EXPECT_EQ(missing.strPath, dir / u"missing.jpg");
    EXPECT_FALSE(status.bTimeValid);
    EXPECT_EQ(os.ReadStatus(handle, u"*.jpg", status).kind, OsErrorKind::invalidName);
    os.CloseDirectory(handle);
    SetReadOnly(dir / u"ro.jpg", false);
}

TEST_F(Win32OsLayerTest, ReadOnlyFileIsRefused)
{
    const int64_t nOld = TicksOfUnix(1100000000);
    dir.AddFile(u"rw.jpg", "", nOld);
    const std::u16string ro = dir.AddFile(u"ro.jpg", "", nOld);
    ASSERT_TRUE(SetReadOnly(ro, true));
    DirHandle handle = Open(dir.Path());

    EXPECT_FALSE(os.CheckWritable(handle, u"rw.jpg").Failed());
    const OsError check = os.CheckWritable(handle, u"ro.jpg");
    EXPECT_EQ(check.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(check.nCode, ERROR_ACCESS_DENIED);
    EXPECT_EQ(check.strPath, dir / u"ro.jpg");
    const OsError missing = os.CheckWritable(handle, u"missing.jpg");
    EXPECT_EQ(missing.kind, OsErrorKind::gone);
    EXPECT_EQ(missing.strPath, dir / u"missing.jpg");

    const OsError set = os.SetModificationTime(handle, u"ro.jpg", 1200000000);
    os.CloseDirectory(handle);
    if (RunningUnderWine() && !set.Failed()) {
        // Wine keeps the read-only attribute as missing write permission bits of the Unix
        // file, and a process running as root opens such a file for writing anyway. Windows
        // refuses the open for writing.
        GTEST_SKIP() << "Wine as root sets the time of a read-only file";
    }
    EXPECT_EQ(set.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(set.nCode, ERROR_ACCESS_DENIED);
    EXPECT_EQ(set.strPath, dir / u"ro.jpg");
    EXPECT_EQ(TimesOf(ro).nWrite, nOld);
}

// Another program holding the file decides: an open that does not share writing with us, or
// that writes itself, makes setting the time fail with a sharing violation; one that only
// reads and shares does not.
TEST_F(Win32OsLayerTest, FileHeldByAnotherProgram)
{
    const struct {
        const char* what;
        DWORD nAccess, nShare;
        bool bViolation;
    } holders[] = {
        {"exclusive reader", GENERIC_READ, 0, true},
        {"exclusive, no access", FILE_READ_ATTRIBUTES | SYNCHRONIZE, 0, false},
        {"writer sharing everything", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"reader sharing only reading", GENERIC_READ, FILE_SHARE_READ, true},
        {"reader sharing everything", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    const int64_t nOld = TicksOfUnix(1100000000);
    for (const auto& holder : holders) {
        SCOPED_TRACE(holder.what);
        const std::u16string path = dir.AddFile(u"held.jpg", "", nOld);
        const HANDLE h =
            CreateFileW(W(path), holder.nAccess, holder.nShare, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
        DirHandle handle = Open(dir.Path());
        EXPECT_TRUE(os.NameExists(handle, u"held.jpg"));
        const OsError error = os.SetModificationTime(handle, u"held.jpg", 1200000000);
        os.CloseDirectory(handle);
        CloseHandle(h);
        if (holder.bViolation) {
            EXPECT_EQ(error.kind, OsErrorKind::sharingViolation);
            EXPECT_EQ(error.nCode, ERROR_SHARING_VIOLATION);
            EXPECT_EQ(error.strPath, dir / u"held.jpg");
            EXPECT_FALSE(error.strText.empty());
            EXPECT_EQ(TimesOf(path).nWrite, nOld);
        } else {
            EXPECT_FALSE(error.Failed()) << Show(error.strText);
            EXPECT_EQ(TimesOf(path).nWrite, TicksOfUnix(1200000000));
        }
    }
}

// Only the last-write time changes; the creation and access times keep every tick.
TEST_F(Win32OsLayerTest, SetModificationTimeLeavesOtherTimes)
{
    const std::u16string path = dir.AddFile(u"f.jpg", "data");
    {
        const HANDLE h =
            CreateFileW(W(path), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        const FILETIME c = FileTimeOfTicks(TicksOfUnix(900000000) + 1111111);
        const FILETIME a = FileTimeOfTicks(TicksOfUnix(1000000000) + 2222222);
        const FILETIME w = FileTimeOfTicks(TicksOfUnix(1100000000) + 3333333);
        ASSERT_TRUE(SetFileTime(h, &c, &a, &w));
        CloseHandle(h);
    }
    const Times before = TimesOf(path);
    const bool bWine = RunningUnderWine();
    DirHandle handle = Open(dir.Path());
    const struct {
        int64_t nSeconds;
    } moments[] = {{1200000000}, {0}, {-1000000000}, {4102444800} /* 2100 */};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.nSeconds);
        EXPECT_FALSE(os.SetModificationTime(handle, u"f.jpg", m.nSeconds).Failed());
        const Times after = TimesOf(path);
        EXPECT_EQ(after.nWrite, TicksOfUnix(m.nSeconds));
        // Linux file systems have no creation time that can be set; Wine reports the
        // last-write time in its place, so it moves with it there. Windows keeps it apart.
        if (!bWine) {
            EXPECT_EQ(after.nCreation, before.nCreation);
        }
        EXPECT_EQ(after.nAccess, before.nAccess);
        FileTimes times;
        ASSERT_FALSE(os.GetFileTimes(path, times).Failed());
        EXPECT_EQ(times.nModSeconds, m.nSeconds);
        EXPECT_EQ(times.nAccessSeconds, 1000000000);
    }
    // Moments a FILETIME cannot hold are refused, and the file keeps its time.
    for (int64_t nSeconds : {int64_t{-11644473600}, int64_t{-20000000000}, INT64_MAX}) {
        SCOPED_TRACE(nSeconds);
        EXPECT_EQ(os.SetModificationTime(handle, u"f.jpg", nSeconds).kind,
                  OsErrorKind::invalidArgument);
        EXPECT_EQ(TimesOf(path).nWrite, TicksOfUnix(4102444800));
    }
    const OsError missing = os.SetModificationTime(handle, u"missing.jpg", 1200000000);
    EXPECT_EQ(missing.kind, OsErrorKind::gone);
    EXPECT_EQ(missing.strPath, dir / u"missing.jpg");
    os.CloseDirectory(handle);
    FileTimes times;
    EXPECT_EQ(os.GetFileTimes(dir / u"missing.jpg", times).kind, OsErrorKind::gone);
}

// A folder deeper than MAX_PATH works for every call a job makes, without the caller
// writing the long form.
TEST_F(Win32OsLayerTest, PathsBeyondMaxPath)
{
    std::u16string deep = dir.Path();
    for (int i = 0; deep.size() < 400; ++i)
        deep += u"\\Ordner mit langem Namen " + DecodeUtf8(std::to_string(i));
    ASSERT_GT(deep.size(), 300u);
    ASSERT_FALSE(os.CreateDirectories(deep).Failed());
    EXPECT_FALSE(os.CreateDirectories(deep).Failed()) << "exists already";
    EXPECT_TRUE(os.PathExists(deep));

    const std::u16string file = deep + u"\\IMG_0001.jpg";
    ASSERT_FALSE(os.WriteFileAtomic(file, "photo").Failed());
    EXPECT_EQ(Content(os, file), "photo");

    DirHandle handle = Open(deep);
    ASSERT_TRUE(handle.IsOpen());
    // Wine does not hold plain paths to MAX_PATH, so there the calls below would pass
    // without the long form as well; the handle's spelling shows that it is used.
    EXPECT_EQ(handle.strNative.substr(0, 4), u"\\\\?\\") << Show(handle.strNative);
    std::vector<std::u16string> names;
    EXPECT_FALSE(os.ListDirectory(handle, [&](DirEntry& e) {
                       names.push_back(e.strName);
                       EXPECT_TRUE(e.bTimeValid);
                   }).Failed());
    EXPECT_EQ(names, std::vector<std::u16string>{u"IMG_0001.jpg"});
    EXPECT_FALSE(os.CheckWritable(handle, u"IMG_0001.jpg").Failed());
    EXPECT_FALSE(os.RenameNoReplace(handle, u"IMG_0001.jpg", u"2024-07-15 14.00.00.jpg").Failed());
    EXPECT_TRUE(os.NameExists(handle, u"2024-07-15 14.00.00.jpg"));
    EXPECT_FALSE(os.SetModificationTime(handle, u"2024-07-15 14.00.00.jpg", 1721044800).Failed());
    os.CloseDirectory(handle);

    FileTimes times;
    ASSERT_FALSE(os.GetFileTimes(deep + u"\\2024-07-15 14.00.00.jpg", times).Failed());
    EXPECT_EQ(times.nModSeconds, 1721044800);
    EXPECT_FALSE(os.PathExists(file));
    EXPECT_FALSE(os.CreateDirectory(deep + u"\\one more").Failed());
}

TEST_F(Win32OsLayerTest, CreateDirectories)
{
    EXPECT_FALSE(os.CreateDirectories(dir / u"a/b\\c\u00e4").Failed());
    EXPECT_TRUE(os.PathExists(dir / u"a\\b\\c\u00e4"));
    EXPECT_FALSE(os.CreateDirectories(dir / u"x\\\\y\\").Failed());
    EXPECT_TRUE(os.PathExists(dir / u"x\\y"));
    // A drive's root exists and is never created.
    EXPECT_FALSE(os.CreateDirectories(dir.Path().substr(0, 3)).Failed()) << Show(dir.Path());

    dir.AddFile(u"file");
    const struct {
        std::u16string path;
        OsErrorKind kind;
        std::u16string errorPath;
    } failures[] = {
        {dir / u"file\\sub", OsErrorKind::notDirectory, dir / u"file"},
        {dir / u"file", OsErrorKind::notDirectory, dir / u"file"},
        {dir / u"bad\u0001name\\sub", OsErrorKind::invalidName, dir / u"bad\u0001name"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(Show(f.path));
        const OsError error = os.CreateDirectories(f.path);
        EXPECT_EQ(error.kind, f.kind) << error.nCode;
        EXPECT_EQ(error.strPath, f.errorPath);
        EXPECT_FALSE(error.strText.empty());
    }

    EXPECT_FALSE(os.CreateDirectory(dir / u"one").Failed());
    EXPECT_EQ(os.CreateDirectory(dir / u"one").kind, OsErrorKind::exists);
    EXPECT_EQ(os.CreateDirectory(dir / u"two\\three").kind, OsErrorKind::gone);
}

TEST_F(Win32OsLayerTest, ReadFile)
{
    dir.AddFile(u"ten", "0123456789");
    dir.AddFile(u"empty");
    dir.AddDir(u"sub");
    const struct {
        std::u16string path;
        size_t nMax;
        OsErrorKind kind;
        std::string expected;
    } cases[] = {
        {dir / u"ten", 10, OsErrorKind::none, "0123456789"},
        {dir / u"empty", SIZE_MAX, OsErrorKind::none, ""},
        {dir / u"ten", 9, OsErrorKind::invalidArgument, ""},
        {dir / u"missing", SIZE_MAX, OsErrorKind::gone, ""},
        {dir / u"sub", SIZE_MAX, OsErrorKind::invalidArgument, ""},
        {dir / u"NUL", SIZE_MAX, OsErrorKind::invalidArgument, ""},  // the device, not a file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Show(c.path) + " max " + std::to_string(c.nMax));
        std::string data = "untouched";
        const OsError error = os.ReadFile(c.path, data, c.nMax);
        EXPECT_EQ(error.kind, c.kind) << error.nCode;
        EXPECT_EQ(data, c.kind == OsErrorKind::none ? c.expected : "untouched");
        if (error.Failed()) {
            EXPECT_EQ(error.strPath, c.path);
        }
    }
}

// The settings file is replaced whole, through a temporary file that never stays behind; a
// read-only one is left alone.
TEST_F(Win32OsLayerTest, WriteFileAtomic)
{
    const std::u16string path = dir.AddFile(u"settings.ini", "old content that is longer");
    ASSERT_FALSE(os.WriteFileAtomic(path, "new").Failed());
    EXPECT_EQ(Content(os, path), "new");
    const std::u16string fresh = dir / u"fresh.ini";
    ASSERT_FALSE(os.WriteFileAtomic(fresh, std::string(200000, 'x')).Failed());
    EXPECT_EQ(Content(os, fresh), std::string(200000, 'x'));
    std::vector<std::u16string> names = dir.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"fresh.ini", u"settings.ini"}));

    // A hidden settings file stays hidden.
    ASSERT_TRUE(SetFileAttributesW(W(path), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_FALSE(os.WriteFileAtomic(path, "hidden").Failed());
    EXPECT_TRUE(GetFileAttributesW(W(path)) & FILE_ATTRIBUTE_HIDDEN);

    ASSERT_TRUE(SetReadOnly(path, true));
    const OsError readOnly = os.WriteFileAtomic(path, "replaced");
    EXPECT_EQ(readOnly.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(readOnly.strPath, path);
    EXPECT_EQ(Content(os, path), "hidden");
    EXPECT_TRUE(GetFileAttributesW(W(path)) & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetReadOnly(path, false));

    dir.AddDir(u"folder.ini");
    dir.AddFile(u"folder.ini\\keep", "kept");
    const struct {
        std::u16string path;
        OsErrorKind kind;
    } failures[] = {
        {dir / u"missing\\settings.ini", OsErrorKind::gone},
        {dir / u"folder.ini", OsErrorKind::accessDenied},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(Show(f.path));
        const OsError error = os.WriteFileAtomic(f.path, "x");
        EXPECT_EQ(error.kind, f.kind) << error.nCode;
        EXPECT_EQ(error.strPath, f.path);
    }
    EXPECT_EQ(Content(os, dir / u"folder.ini\\keep"), "kept");
    names = dir.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"folder.ini", u"fresh.ini", u"settings.ini"}))
        << "a temporary file stayed behind";
}

TEST_F(Win32OsLayerTest, ErrorOfGivesTheSystemsText)
{
    const struct {
        OsErrorKind kind;
        DWORD nCode;
    } kinds[] = {
        {OsErrorKind::exists, ERROR_ALREADY_EXISTS},
        {OsErrorKind::accessDenied, ERROR_ACCESS_DENIED},
        {OsErrorKind::sharingViolation, ERROR_SHARING_VIOLATION},
        {OsErrorKind::gone, ERROR_FILE_NOT_FOUND},
        {OsErrorKind::notDirectory, ERROR_DIRECTORY},
        {OsErrorKind::invalidName, ERROR_INVALID_NAME},
        {OsErrorKind::nameTooLong, ERROR_FILENAME_EXCED_RANGE},
        {OsErrorKind::notSupported, ERROR_NOT_SUPPORTED},
        {OsErrorKind::invalidArgument, ERROR_INVALID_PARAMETER},
        {OsErrorKind::other, ERROR_GEN_FAILURE},
    };
    std::vector<std::u16string> texts;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.nCode);
        const OsError error = os.ErrorOf(k.kind, u"C:\\Bilder\\x.jpg");
        EXPECT_EQ(error.kind, k.kind);
        EXPECT_EQ(error.nCode, static_cast<int64_t>(k.nCode));
        EXPECT_EQ(error.strPath, u"C:\\Bilder\\x.jpg");
        ASSERT_FALSE(error.strText.empty());
        EXPECT_NE(error.strText.back(), u'\n');
        EXPECT_NE(error.strText.back(), u'\r');
        EXPECT_EQ(std::count(texts.begin(), texts.end(), error.strText), 0)
            << "same text as another kind: " << Show(error.strText);
        texts.push_back(error.strText);
    }
    EXPECT_FALSE(os.ErrorOf(OsErrorKind::none, u"x").Failed());
}

// The errors a job meets read in German whatever the system's language (Wine answers in
// English); a code outside the table keeps the system's own text.
TEST_F(Win32OsLayerTest, ErrorTextsAreGermanWhateverTheSystemsLanguage)
{
    const struct {
        DWORD nCode;
        const char16_t* pText;
    } cases[] = {
        {ERROR_ACCESS_DENIED, u"Zugriff verweigert."},
        {ERROR_FILE_NOT_FOUND, u"Die Datei wurde nicht gefunden."},
        {ERROR_ALREADY_EXISTS, u"Die Datei ist bereits vorhanden."},
        {ERROR_WRITE_PROTECT, u"Der Datenträger ist schreibgeschützt."},
        {ERROR_FILENAME_EXCED_RANGE, u"Der Dateiname ist zu lang."},
        {ERROR_NOT_SAME_DEVICE, u"Die Datei kann nicht auf ein anderes Laufwerk verschoben werden."},
        {ERROR_SHARING_VIOLATION, u"Die Datei wird von einem anderen Programm verwendet."},
        {ERROR_DISK_FULL, u"Auf dem Datenträger ist nicht genug Platz."},
        {ERROR_INVALID_PARAMETER, u"Ungültiger Parameter."},
    };
    std::vector<std::u16string> texts;
    for (const auto& c : cases) {
        const OsError error = os.ErrorOfCode(c.nCode, u"C:\\x");
        EXPECT_EQ(error.strText, c.pText) << c.nCode;
        EXPECT_EQ(error.nCode, static_cast<int64_t>(c.nCode));
        texts.push_back(error.strText);
    }
    const std::u16string fallback = os.ErrorOfCode(ERROR_HANDLE_EOF, u"C:\\x").strText;
    EXPECT_FALSE(fallback.empty());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), fallback), 0);
}

TEST_F(Win32OsLayerTest, EnvironmentAndExecutable)
{
    const struct {
        const char* what;
        std::u16string value;
    } values[] = {
        {"umlauts", u"Gr\u00fc\u00dfe \U0001F600"},
        {"empty", u""},
        {"longer than any first buffer", std::u16string(5000, u'v')},
    };
    for (const auto& v : values) {
        SCOPED_TRACE(v.what);
        ASSERT_TRUE(SetEnvironmentVariableW(L"WANDELTAG_TEST_VALUE", W(v.value)));
        EXPECT_EQ(os.GetEnvironmentVariable(u"WANDELTAG_TEST_VALUE"), v.value);
    }
    SetEnvironmentVariableW(L"WANDELTAG_TEST_VALUE", nullptr);
    EXPECT_EQ(os.GetEnvironmentVariable(u"WANDELTAG_TEST_VALUE"), std::nullopt);
    EXPECT_EQ(os.GetEnvironmentVariable(std::u16string(u"PATH") + u'\0'), std::nullopt);

    const std::u16string exe = os.GetExecutablePath();
    ASSERT_GT(exe.size(), 4u);
    std::u16string ext = exe.substr(exe.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + 32 : c; });
    EXPECT_EQ(ext, u".exe") << Show(exe);
    EXPECT_TRUE(os.PathExists(exe)) << Show(exe);

    EXPECT_EQ(os.DecodeNarrowText("Datei 1.jpg"), u"Datei 1.jpg");
    if (GetACP() == 1252) {
        EXPECT_EQ(os.DecodeNarrowText("\xe4\x80"), u"\u00e4\u20ac");
    }
}

// Local time: whatever zone the machine has, a moment turns into local parts and back, the
// offsets of a January and a July moment are the zone's standard and daylight biases, and
// the offset in force now matches the local parts of now.
TEST_F(Win32OsLayerTest, LocalTimeConversions)
{
    auto OffsetAt = [&](int64_t nUtc) -> std::optional<int64_t> {
        LocalParts p;
        if (!os.ToLocalParts(nUtc, p))
            return std::nullopt;
        // The local parts as seconds since 1970, the way mktime would count them in UTC.
        const int64_t y = 1900 + p.nYear - (p.nMonth < 2);
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const int64_t yoe = y - era * 400;
        const int64_t m = p.nMonth + 1;
        const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + p.nDay - 1;
        const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
        return days * 86400 + p.nHour * 3600 + p.nMinute * 60 + p.nSecond - nUtc;
    };

    const int64_t moments[] = {0,
                               86399,
                               951782400 /* 2000-02-29 */,
                               1705320000 /* 2024-01-15 */,
                               1721044800 /* 2024-07-15 */,
                               -2208988800 /* 1900-01-01 */,
                               4102444800 /* 2100-01-01 */,
                               1709251199 /* 2024-02-29 23:59:59 UTC */};
    for (int64_t nUtc : moments) {
        SCOPED_TRACE(nUtc);
        LocalParts parts;
        ASSERT_TRUE(os.ToLocalParts(nUtc, parts));
        EXPECT_EQ(os.FromLocalParts(parts), nUtc);
    }

    TIME_ZONE_INFORMATION tz;
    const DWORD nZone = GetTimeZoneInformation(&tz);
    ASSERT_NE(nZone, TIME_ZONE_ID_INVALID);
    const int64_t nStandard = -(tz.Bias + tz.StandardBias) * 60LL;
    const int64_t nDaylight = -(tz.Bias + tz.DaylightBias) * 60LL;
    const std::optional<int64_t> nJanuary = OffsetAt(1705320000);
    const std::optional<int64_t> nJuly = OffsetAt(1721044800);
    ASSERT_TRUE(nJanuary && nJuly);
    if (tz.DaylightDate.wMonth == 0) {
        EXPECT_EQ(*nJanuary, nStandard);
        EXPECT_EQ(*nJuly, nStandard);
    } else {
        // Northern or southern hemisphere: one of them is the daylight offset.
        EXPECT_TRUE((*nJanuary == nStandard && *nJuly == nDaylight) ||
                    (*nJanuary == nDaylight && *nJuly == nStandard))
            << *nJanuary << " " << *nJuly << " standard " << nStandard << " daylight " << nDaylight;
    }

    const int64_t nNow = os.GetCurrentTime();
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    const int64_t nSystem = (TicksOf(ft) - kUnixEpochTicks) / 10000000;
    EXPECT_LE(nNow, nSystem);
    EXPECT_GE(nNow, nSystem - 5);
    EXPECT_GT(nNow, 1700000000);
    EXPECT_EQ(os.GetUtcOffsetNow(), OffsetAt(nNow));

    // Parts beyond their range carry over as mktime carries them.
    const struct {
        LocalParts given, same;
    } carries[] = {
        {{124, 3, 31, 12, 0, 0}, {124, 4, 1, 12, 0, 0}},     // 31 April is 1 May
        {{124, 12, 1, 12, 0, 0}, {125, 0, 1, 12, 0, 0}},     // month 12: next January
        {{124, 1, 30, 12, 0, 0}, {124, 2, 1, 12, 0, 0}},     // 30 February 2024: 1 March
        {{123, 1, 29, 12, 0, 0}, {123, 2, 1, 12, 0, 0}},     // 29 February 2023: 1 March
        {{124, 0, 0, 12, 0, 0}, {123, 11, 31, 12, 0, 0}},    // day 0: the day before
        {{124, -1, 15, 12, 0, 0}, {123, 11, 15, 12, 0, 0}},  // month -1: last December
        {{124, 5, 15, 24, 0, 0}, {124, 5, 16, 0, 0, 0}},     // hour 24: the next day
        {{124, 5, 15, 12, 59, 60}, {124, 5, 15, 13, 0, 0}},  // second 60
    };
    for (const auto& c : carries) {
        SCOPED_TRACE(std::to_string(c.given.nYear) + "-" + std::to_string(c.given.nMonth) + "-" +
                     std::to_string(c.given.nDay) + " " + std::to_string(c.given.nHour) + ":" +
                     std::to_string(c.given.nMinute) + ":" + std::to_string(c.given.nSecond));
        const std::optional<int64_t> nGiven = os.FromLocalParts(c.given);
        ASSERT_TRUE(nGiven);
        EXPECT_EQ(nGiven, os.FromLocalParts(c.same));
    }
    // Before 1601 no FILETIME exists.
    EXPECT_EQ(os.FromLocalParts({-400, 0, 1, 0, 0, 0}), std::nullopt);
    LocalParts parts;
    EXPECT_FALSE(os.ToLocalParts(-20000000000, parts));
}

// Names ending in a dot or a blank cannot be made through plain paths (the system drops the
// dot), but other tools create them. Inside an opened folder the name is used as listed, so
// such a file can still be renamed and re-dated.
TEST_F(Win32OsLayerTest, NamesWithTrailingDotOrBlank)
{
    for (const char16_t* name : {u"IMG_0001.", u"IMG_0002 "}) {
        SCOPED_TRACE(Show(name));
        const std::u16string path = dir.AddFile(name, "odd");
        DirHandle handle = Open(dir.Path());
        std::vector<std::u16string> listed;
        EXPECT_FALSE(
            os.ListDirectory(handle, [&](DirEntry& e) { listed.push_back(e.strName); }).Failed());
        EXPECT_EQ(listed, std::vector<std::u16string>{name});
        EXPECT_TRUE(os.NameExists(handle, name));
        EXPECT_FALSE(os.CheckWritable(handle, name).Failed());
        EXPECT_FALSE(os.SetModificationTime(handle, name, 1200000000).Failed());
        EXPECT_EQ(TimesOf(path).nWrite, TicksOfUnix(1200000000));
        EXPECT_FALSE(os.RenameNoReplace(handle, name, u"renamed.jpg").Failed());
        os.CloseDirectory(handle);
        EXPECT_EQ(dir.Names(), std::vector<std::u16string>{u"renamed.jpg"});
        EXPECT_EQ(Content(os, dir / u"renamed.jpg"), "odd");
        DeleteFileW(W(dir / u"renamed.jpg"));
    }
}

// A symbolic link to a file counts by its target's time, as on POSIX; a dangling one is a
// taken name whose time is unknown. Creating links needs the right to (an administrator, or
// developer mode since Windows 10); without it the test skips. Wine 8.0 reports links as
// created without making them, which the test sees as well.
TEST_F(Win32OsLayerTest, SymbolicLinksToFiles)
{
    constexpr DWORD kAllowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const std::u16string target = dir.AddFile(u"target.jpg", "data", TicksOfUnix(1100000000));
    const bool bCreated =
        CreateSymbolicLinkW(W(dir / u"link.jpg"), L"target.jpg", kAllowUnprivileged) &&
        CreateSymbolicLinkW(W(dir / u"dangling.jpg"), L"nowhere.jpg", kAllowUnprivileged);
    const std::vector<std::u16string> names = dir.Names();
    if (!bCreated || std::find(names.begin(), names.end(), u"dangling.jpg") == names.end())
        GTEST_SKIP() << "no symbolic links here (" << GetLastError() << ")";

    DirHandle handle = Open(dir.Path());
    std::vector<DirEntry> entries;
    EXPECT_FALSE(
        os.ListDirectory(handle, [&](DirEntry& e) { entries.push_back(std::move(e)); }).Failed());
    auto Entry = [&](std::u16string_view name) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const DirEntry& e) { return e.strName == name; });
        return it == entries.end() ? DirEntry{} : *it;
    };
    EXPECT_TRUE(Entry(u"link.jpg").bTimeValid);
    EXPECT_EQ(Entry(u"link.jpg").nModSeconds, 1100000000)
        << "listed with the link's own time instead of its target's";
    EXPECT_EQ(Entry(u"dangling.jpg").strName, u"dangling.jpg");
    EXPECT_FALSE(Entry(u"dangling.jpg").bTimeValid);
    EXPECT_FALSE(Entry(u"dangling.jpg").bDirectory);

    EXPECT_TRUE(os.NameExists(handle, u"dangling.jpg"));
    EXPECT_TRUE(os.PathExists(dir / u"dangling.jpg"));
    EXPECT_EQ(os.RenameNoReplace(handle, u"target.jpg", u"dangling.jpg").kind, OsErrorKind::exists);
    EXPECT_EQ(Content(os, dir / u"target.jpg"), "data");

    // Through the link the target's time changes.
    EXPECT_FALSE(os.SetModificationTime(handle, u"link.jpg", 1200000000).Failed());
    EXPECT_EQ(TimesOf(target).nWrite, TicksOfUnix(1200000000));
    FileTimes times;
    ASSERT_FALSE(os.GetFileTimes(dir / u"link.jpg", times).Failed());
    EXPECT_EQ(times.nModSeconds, 1200000000);
    os.CloseDirectory(handle);
}

}  // namespace
