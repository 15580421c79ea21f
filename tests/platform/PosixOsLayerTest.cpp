// Tests of the POSIX OS layer on a real temporary directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory_resource>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "codec/Utf16.h"
#include "platform/OsLayer.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

// Failure messages name the kind instead of showing its bytes.
static void PrintTo(OsErrorKind kind, std::ostream* os)
{
    static const char* const kNames[] = {
        "none",        "exists",      "accessDenied", "sharingViolation", "gone",  "notDirectory",
        "invalidName", "nameTooLong", "notSupported", "invalidArgument",  "other",
    };
    const auto n = static_cast<size_t>(kind);
    *os << (n < std::size(kNames) ? kNames[n] : "?");
}

namespace {

std::u16string U(const std::string& bytes)
{
    return DecodeUtf8(bytes);
}

std::string Content(OsLayer& os, const std::string& path)
{
    std::string data;
    const OsError error = os.ReadFile(U(path), data, SIZE_MAX);
    return error.Failed() ? "<error " + std::to_string(error.nCode) + ">" : data;
}

std::vector<std::string> Names(const std::string& path)
{
    std::vector<std::string> names;
    DIR* pDir = opendir(path.c_str());
    while (pDir) {
        const dirent* e = readdir(pDir);
        if (!e)
            break;
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (pDir)
        closedir(pDir);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Names(const TempDir& dir)
{
    return Names(dir.Path());
}

// The descriptors the process holds open.
size_t OpenDescriptorCount()
{
    return Names(std::string("/proc/self/fd")).size();
}

// The listing through the handle, sorted by name; a failed listing fails the test.
std::vector<DirEntry> ListSorted(OsLayer& os, DirHandle& handle)
{
    std::vector<DirEntry> entries;
    const OsError error =
        os.ListDirectory(handle, [&](DirEntry& e) { entries.push_back(std::move(e)); });
    EXPECT_FALSE(error.Failed()) << EncodeUtf8(error.strText);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.strName < b.strName; });
    return entries;
}

std::vector<std::u16string> NamesOf(const std::vector<DirEntry>& entries)
{
    std::vector<std::u16string> names;
    for (const DirEntry& e : entries) names.push_back(e.strName);
    return names;
}

// A name or path the layer refuses before any system call sees it.
void ExpectRefused(const OsError& error, const std::u16string& path)
{
    EXPECT_EQ(error.kind, OsErrorKind::invalidName);
    EXPECT_EQ(error.nCode, EINVAL);
    EXPECT_EQ(error.strPath, path);
    EXPECT_FALSE(error.strText.empty());
}

class PosixOsLayerTest : public ::testing::Test {
protected:
    OsLayer& os = SystemOsLayer();
    TempDir dir;
};

TEST_F(PosixOsLayerTest, TraitsArePosix)
{
    const PlatformTraits traits = os.Traits();
    EXPECT_EQ(traits.paths.cSeparator, u'/');
    EXPECT_FALSE(traits.paths.bBackslashSeparates);
    EXPECT_FALSE(traits.paths.bDriveLetters);
    EXPECT_FALSE(traits.paths.bWindowsNames);
    EXPECT_TRUE(traits.bNamesAreBytes);
    EXPECT_FALSE(traits.bSettingsUtf16);
    EXPECT_TRUE(traits.bConfigHome);
}

TEST_F(PosixOsLayerTest, OpenDirectoryFailures)
{
    dir.AddFile("file", 1000);
    dir.AddSymlink("dangling", "nowhere");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    const struct {
        std::string path;
        OsErrorKind kind;
        int nCode;
    } failures[] = {
        {dir / "missing", OsErrorKind::gone, ENOENT},
        {dir / "missing/deeper", OsErrorKind::gone, ENOENT},
        {dir / "dangling", OsErrorKind::gone, ENOENT},
        {dir / "file", OsErrorKind::notDirectory, ENOTDIR},
        {dir / "file/below", OsErrorKind::notDirectory, ENOTDIR},
        // Opening a FIFO for reading would wait for a writer: refused without waiting.
        {dir / "fifo", OsErrorKind::notDirectory, ENOTDIR},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        DirHandle handle;
        const OsError error = os.OpenDirectory(U(f.path), handle);
        EXPECT_EQ(error.kind, f.kind);
        EXPECT_EQ(error.nCode, f.nCode);
        EXPECT_EQ(error.strPath, U(f.path));
        EXPECT_FALSE(error.strText.empty());
        EXPECT_FALSE(handle.IsOpen());
    }

    // A link to a directory opens it; the handle keeps the text as given for messages.
    dir.AddDir("sub");
    dir.AddFile("sub/inside", 1000);
    dir.AddSymlink("to-sub", "sub");
    for (const std::string& path : {dir / "to-sub", dir / "sub/", dir / "sub/../sub"}) {
        SCOPED_TRACE(path);
        ScopedDirectory opened(os, U(path));
        EXPECT_FALSE(opened.OpenError().Failed());
        EXPECT_TRUE(opened.Handle().IsOpen());
        EXPECT_EQ(opened.Handle().strPath, U(path));
        EXPECT_TRUE(os.NameExists(opened.Handle(), u"inside"));
    }

    // A directory the user may not read.
    chmod(dir.Path().c_str(), 0755);
    chmod(dir.AddDir("locked").c_str(), 0311);
    DirHandle handle;
    OsError denied;
    {
        ScopedUnprivileged user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot leave root";
        denied = os.OpenDirectory(U(dir / "locked"), handle);
    }
    EXPECT_EQ(denied.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(denied.nCode, EACCES);
    EXPECT_EQ(denied.strPath, U(dir / "locked"));
    EXPECT_FALSE(handle.IsOpen());
}

TEST_F(PosixOsLayerTest, ListDirectoryReportsEntries)
{
    dir.AddFile("file", 1000000000);
    dir.AddDir("sub");
    dir.AddSymlink("to-sub", "sub");
    dir.AddSymlink("dangling", "nowhere");
    dir.AddFile("odd\xFF", 1000);
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());

    // Every listing through the handle starts at the first entry.
    for (int nPass = 1; nPass <= 2; ++nPass) {
        SCOPED_TRACE(nPass);
        const std::vector<DirEntry> entries = ListSorted(os, opened.Handle());
        ASSERT_EQ(NamesOf(entries), (std::vector<std::u16string>{u"dangling", u"file", u"odd\xDCFF",
                                                                 u"sub", u"to-sub"}));
        EXPECT_FALSE(entries[0].bDirectory);
        EXPECT_FALSE(entries[0].bTimeValid);
        EXPECT_FALSE(entries[1].bDirectory);
        EXPECT_TRUE(entries[1].bTimeValid);
        EXPECT_EQ(entries[1].nModSeconds, 1000000000);
        EXPECT_TRUE(entries[2].bTimeValid);
        EXPECT_EQ(entries[2].nModSeconds, 1000);
        EXPECT_TRUE(entries[3].bDirectory);
        EXPECT_TRUE(entries[4].bDirectory);
    }

    // An empty directory lists nothing and no error.
    ScopedDirectory empty(os, U(dir.AddDir("empty")));
    ASSERT_FALSE(empty.OpenError().Failed());
    int nDelivered = 0;
    EXPECT_FALSE(os.ListDirectory(empty.Handle(), [&](DirEntry&) { ++nDelivered; }).Failed());
    EXPECT_EQ(nDelivered, 0);

    // A closed handle lists nothing.
    DirHandle closed;
    EXPECT_TRUE(os.ListDirectory(closed, [&](DirEntry&) { ++nDelivered; }).Failed());
    EXPECT_EQ(nDelivered, 0);
}

// A folder big enough that its statuses are read a chunk at a time on several threads: every
// entry comes once, with the status of its own kind, whatever chunk or thread read it.
TEST_F(PosixOsLayerTest, ListDirectoryOfManyEntriesGivesEachItsStatus)
{
    constexpr int kEntries = 2500;
    dir.AddDir("sub");
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "e" + std::to_string(i);
        switch (i % 5) {
            case 0: case 1: dir.AddFile(name, 1000000 + i); break;
            case 2: dir.AddDir(name); break;
            case 3: dir.AddSymlink(name, i % 10 == 3 ? "sub" : "e" + std::to_string(i - 3)); break;
            default: dir.AddSymlink(name, "nowhere"); break;
        }
    }
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());
    std::vector<DirEntry> entries = ListSorted(os, opened.Handle());
    ASSERT_EQ(entries.size(), size_t{kEntries} + 1);
    entries.erase(std::find_if(entries.begin(), entries.end(),
                               [](const DirEntry& e) { return e.strName == u"sub"; }));
    std::vector<bool> seen(kEntries, false);
    for (const DirEntry& e : entries) {
        const int i = std::stoi(EncodeUtf8(e.strName).substr(1));
        SCOPED_TRACE(i);
        EXPECT_FALSE(seen[i]);
        seen[i] = true;
        const bool bLinkToDir = i % 10 == 3;
        EXPECT_EQ(e.bDirectory, i % 5 == 2 || bLinkToDir);
        EXPECT_EQ(e.bLink, i % 5 >= 3);
        if (i % 5 <= 1 || (i % 5 == 3 && !bLinkToDir)) {
            // a file, or a link to the file three entries before it
            EXPECT_TRUE(e.bTimeValid);
            EXPECT_EQ(e.nModSeconds, 1000000 + (i % 5 == 3 ? i - 3 : i));
        }
        if (i % 5 == 4)
            EXPECT_FALSE(e.bTimeValid);
    }
}

// An entry whose status the user may not read is still listed, only without a time.
TEST_F(PosixOsLayerTest, ListDirectoryKeepsEntriesWithoutStatus)
{
    chmod(dir.Path().c_str(), 0755);
    dir.AddDir("nosearch");
    dir.AddFile("nosearch/a", 1000);
    dir.AddFile("nosearch/b", 1000);
    chmod((dir / "nosearch").c_str(), 0644);
    std::vector<DirEntry> entries;
    {
        ScopedUnprivileged user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot leave root";
        ScopedDirectory opened(os, U(dir / "nosearch"));
        ASSERT_FALSE(opened.OpenError().Failed());
        entries = ListSorted(os, opened.Handle());
    }
    ASSERT_EQ(NamesOf(entries), (std::vector<std::u16string>{u"a", u"b"}));
    for (const DirEntry& e : entries) EXPECT_FALSE(e.bTimeValid) << EncodeUtf8(e.strName);
}

// A pass leaves no descriptor behind: not after the listings, not after a failed opening.
TEST_F(PosixOsLayerTest, CloseDirectoryLeavesNothingOpen)
{
    dir.AddFile("a", 1000);
    dir.AddFile("b", 1000);
    const size_t nBefore = OpenDescriptorCount();

    DirHandle handle;
    ASSERT_FALSE(os.OpenDirectory(dir.PathU16(), handle).Failed());
    EXPECT_TRUE(handle.IsOpen());
    EXPECT_EQ(handle.strPath, dir.PathU16());
    for (int nPass = 1; nPass <= 2; ++nPass) {
        SCOPED_TRACE(nPass);
        EXPECT_EQ(NamesOf(ListSorted(os, handle)), (std::vector<std::u16string>{u"a", u"b"}));
    }
    EXPECT_TRUE(os.NameExists(handle, u"a"));
    EXPECT_FALSE(os.CheckWritable(handle, u"a").Failed());
    os.CloseDirectory(handle);
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(OpenDescriptorCount(), nBefore);
    os.CloseDirectory(handle);  // a closed handle is left as it is
    EXPECT_FALSE(handle.IsOpen());

    {
        ScopedDirectory opened(os, dir.PathU16());
        ASSERT_TRUE(opened.Handle().IsOpen());
        ListSorted(os, opened.Handle());
        const ScopedSecondHandle second(os, opened.Handle());
        EXPECT_TRUE(second.Handle().IsOpen());
    }
    EXPECT_EQ(OpenDescriptorCount(), nBefore);

    ASSERT_TRUE(os.OpenDirectory(U(dir / "a"), handle).Failed());
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(OpenDescriptorCount(), nBefore);
}

TEST_F(PosixOsLayerTest, RenameNeverReplaces)
{
    dir.AddFile("a", 1000, -1, "first");
    dir.AddFile("b", 1000, -1, "second");
    dir.AddSymlink("dangling", "nowhere");
    dir.AddDir("sub");
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());
    const DirHandle& handle = opened.Handle();

    for (const char16_t* target : {u"b", u"dangling", u"sub"}) {
        SCOPED_TRACE(EncodeUtf8(target));
        const OsError error = os.RenameNoReplace(handle, u"a", target);
        EXPECT_EQ(error.kind, OsErrorKind::exists);
        EXPECT_EQ(error.nCode, EEXIST);
        EXPECT_EQ(error.strPath, dir.PathU16() + u"/" + target);
        EXPECT_FALSE(error.strText.empty());
    }
    EXPECT_EQ(Content(os, dir / "a"), "first");
    EXPECT_EQ(Content(os, dir / "b"), "second");
    EXPECT_EQ(Names(dir / "sub"), std::vector<std::string>{});

    EXPECT_FALSE(os.RenameNoReplace(handle, u"a", u"c").Failed());
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_EQ(Content(os, dir / "c"), "first");
    EXPECT_FALSE(os.RenameNoReplace(handle, u"c", u"\xDCFF").Failed());
    EXPECT_EQ(Content(os, dir / "\xFF"), "first");

    const OsError missing = os.RenameNoReplace(handle, u"a", u"d");
    EXPECT_EQ(missing.kind, OsErrorKind::gone);
    EXPECT_EQ(missing.nCode, ENOENT);
    EXPECT_EQ(missing.strPath, U(dir / "a"));
    EXPECT_FALSE(dir.Exists("d"));
}

TEST_F(PosixOsLayerTest, SetModificationTimeKeepsAccessTime)
{
    dir.AddFile("f", 1100000000, 1000000000);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    dir.AddSymlink("link", "f");
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());
    const DirHandle& handle = opened.Handle();

    EXPECT_FALSE(os.SetModificationTime(handle, u"f", 1200000000).Failed());
    FileTimes times;
    ASSERT_FALSE(os.GetFileTimes(U(dir / "f"), times).Failed());
    EXPECT_EQ(times.nModSeconds, 1200000000);
    EXPECT_EQ(times.nAccessSeconds, 1000000000);
    EXPECT_EQ(dir.AccessTime("f"), 1000000000);

    // A FIFO would block an open without a writer; setting its time must not open it.
    EXPECT_FALSE(os.SetModificationTime(handle, u"fifo", 1200000000).Failed());
    EXPECT_EQ(dir.ModTime("fifo"), 1200000000);

    // Never through a link: the file it points to keeps its time.
    EXPECT_FALSE(os.SetModificationTime(handle, u"link", 1300000000).Failed());
    EXPECT_EQ(dir.ModTime("f"), 1200000000);
    ASSERT_FALSE(os.GetFileTimes(U(dir / "link"), times).Failed());
    EXPECT_EQ(times.nModSeconds, 1200000000);

    const OsError error = os.SetModificationTime(handle, u"missing", 1200000000);
    EXPECT_EQ(error.kind, OsErrorKind::gone);
    EXPECT_EQ(error.nCode, ENOENT);
    EXPECT_EQ(error.strPath, U(dir / "missing"));
    const OsError missingTimes = os.GetFileTimes(U(dir / "missing"), times);
    EXPECT_EQ(missingTimes.kind, OsErrorKind::gone);
    EXPECT_EQ(missingTimes.nCode, ENOENT);
    EXPECT_EQ(missingTimes.strPath, U(dir / "missing"));
}

TEST_F(PosixOsLayerTest, CheckWritable)
{
    dir.AddFile("rw", 1000);
    chmod(dir.AddFile("shared", 1000).c_str(), 0666);
    chmod(dir.AddFile("ro", 1000).c_str(), 0444);
    chmod(dir.Path().c_str(), 0755);
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());
    const DirHandle& handle = opened.Handle();

    EXPECT_FALSE(os.CheckWritable(handle, u"rw").Failed());
    const OsError missing = os.CheckWritable(handle, u"missing");
    EXPECT_EQ(missing.kind, OsErrorKind::gone);
    EXPECT_EQ(missing.nCode, ENOENT);
    EXPECT_EQ(missing.strPath, U(dir / "missing"));

    // Only its owner may set a file's time; under root the file belongs to another user.
    const bool bOtherOwner = geteuid() == 0;
    OsError shared, readOnly, otherOwnersTime;
    {
        ScopedUnprivileged user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot leave root";
        shared = os.CheckWritable(handle, u"shared");
        readOnly = os.CheckWritable(handle, u"ro");
        if (bOtherOwner)
            otherOwnersTime = os.SetModificationTime(handle, u"ro", 5000);
    }
    EXPECT_FALSE(shared.Failed()) << "a file everyone may write";
    EXPECT_EQ(readOnly.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(readOnly.nCode, EACCES);
    EXPECT_EQ(readOnly.strPath, U(dir / "ro"));
    if (bOtherOwner) {
        EXPECT_EQ(otherOwnersTime.kind, OsErrorKind::accessDenied);
        EXPECT_EQ(otherOwnersTime.nCode, EPERM);
        EXPECT_EQ(otherOwnersTime.strPath, U(dir / "ro"));
        EXPECT_EQ(dir.ModTime("ro"), 1000);
    }
}

// The listing marks a file read-only only where the mode bits refuse its owner, who could
// set its times all the same: the job's user owns it and lacks the owner-write bit. A file of
// someone else is left to the write, and root may write anything.
TEST_F(PosixOsLayerTest, ListingMarksReadOnlyFilesOfTheUser)
{
    const struct {
        const char* pName;
        mode_t mode;
        bool bMine;  // belongs to the user the listing runs as
        bool bReadOnly;
    } cases[] = {
        {"mine-rw", 0644, true, false},     {"mine-ro", 0444, true, true},
        {"mine-group-w", 0464, true, true}, {"other-ro", 0444, false, false},
        {"other-rw", 0666, false, false},
    };
    const bool bRoot = geteuid() == 0;
    for (const auto& c : cases) {
        const std::string path = dir.AddFile(c.pName, 1000);
        chmod(path.c_str(), c.mode);
        if (bRoot && c.bMine)
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    chmod(dir.Path().c_str(), 0755);
    // The listing's marks, then those of each file's own status read after a listing of
    // names (a run's way), under the name with "+read" added.
    std::map<std::string, bool> listed, listedByRoot;
    auto list = [&](std::map<std::string, bool>& marks) {
        ScopedDirectory opened(os, dir.PathU16());
        ASSERT_FALSE(opened.OpenError().Failed());
        os.ListDirectory(opened.Handle(),
                         [&](DirEntry& e) { marks[EncodeUtf8(e.strName)] = e.bReadOnly; });
        os.ListNames(opened.Handle(), [&](DirEntry& e) {
            EXPECT_FALSE(os.ReadStatus(opened.Handle(), e.strName, e).Failed());
            marks[EncodeUtf8(e.strName) + "+read"] = e.bReadOnly;
        });
    };
    if (bRoot)
        list(listedByRoot);
    {
        ScopedUnprivileged user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot leave root";
        if (!bRoot)
            GTEST_SKIP() << "needs root to hand files to another user";
        list(listed);
    }
    for (const auto& c : cases) {
        for (const std::string& key : {std::string(c.pName), std::string(c.pName) + "+read"}) {
            ASSERT_EQ(listed.count(key), 1u) << key;
            EXPECT_EQ(listed[key], c.bReadOnly) << key;
            EXPECT_FALSE(listedByRoot[key]) << key;
        }
    }
}

// A listing of names reads no status of a plain file; directories and links come as the full
// listing gives them (a link to a folder counts as a folder, a dangling link has no time).
// Each file's status read then looks at the entry itself, never through a link, and finds a
// name that is gone or has become something else since the listing.
TEST_F(PosixOsLayerTest, ListNamesLeavesFileStatusToReadStatus)
{
    dir.AddFile("file", 1000000000);
    dir.AddFile("odd\xFF", 2000);
    dir.AddFile("gone", 1000);
    dir.AddFile("now-link", 1000);
    dir.AddFile("now-dir", 1000);
    dir.AddDir("sub");
    dir.AddSymlink("to-sub", "sub");
    dir.AddSymlink("to-file", "file");
    dir.AddSymlink("dangling", "nowhere");
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());
    std::map<std::string, DirEntry> listed;
    EXPECT_FALSE(os.ListNames(opened.Handle(), [&](DirEntry& e) {
                       listed[EncodeUtf8(e.strName)] = e;
                   }).Failed());

    // Between the listing and the status reads.
    unlink((dir / "gone").c_str());
    unlink((dir / "now-link").c_str());
    dir.AddSymlink("now-link", "file");
    unlink((dir / "now-dir").c_str());
    dir.AddDir("now-dir");

    const struct {
        const char* pName;
        bool bNameOnly, bDirectory, bLink, bTimeValid;  // as listed
        int64_t nSeconds;                               // listed time, when valid
        // What ReadStatus gives: its error kind, then the entry's marks and time.
        OsErrorKind readKind;
        bool bReadDirectory, bReadLink;
        int64_t nReadSeconds;  // -1: no time
    } cases[] = {
        {"file", true, false, false, false, 0, OsErrorKind::none, false, false, 1000000000},
        {"odd\xFF", true, false, false, false, 0, OsErrorKind::none, false, false, 2000},
        {"gone", true, false, false, false, 0, OsErrorKind::gone, false, false, -1},
        {"now-link", true, false, false, false, 0, OsErrorKind::none, false, true, -2},
        {"now-dir", true, false, false, false, 0, OsErrorKind::none, true, false, -2},
        {"sub", false, true, false, false, 0, OsErrorKind::none, true, false, -2},
        {"to-sub", false, true, true, true, -2, OsErrorKind::none, false, true, -2},
        {"to-file", false, false, true, true, 1000000000, OsErrorKind::none, false, true, -2},
        {"dangling", false, false, true, false, 0, OsErrorKind::none, false, true, -2},
    };
    ASSERT_EQ(listed.size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        ASSERT_EQ(listed.count(c.pName), 1u);
        const DirEntry& e = listed[c.pName];
        EXPECT_EQ(e.bNameOnly, c.bNameOnly);
        EXPECT_EQ(e.bDirectory, c.bDirectory);
        EXPECT_EQ(e.bLink, c.bLink);
        EXPECT_EQ(e.bTimeValid, c.bTimeValid);
        if (c.bTimeValid && c.nSeconds >= 0)
            EXPECT_EQ(e.nModSeconds, c.nSeconds);

        DirEntry status = e;
        const OsError error = os.ReadStatus(opened.Handle(), e.strName, status);
        EXPECT_EQ(error.kind, c.readKind);
        EXPECT_FALSE(status.bNameOnly);
        EXPECT_EQ(status.strName, e.strName);
        if (error.Failed()) {
            EXPECT_EQ(error.strPath, dir.PathU16() + u"/" + e.strName);
            EXPECT_FALSE(status.bTimeValid);
            EXPECT_EQ(status.nTimeError, error.nCode);
            continue;
        }
        EXPECT_EQ(status.bDirectory, c.bReadDirectory);
        EXPECT_EQ(status.bLink, c.bReadLink);
        EXPECT_TRUE(status.bTimeValid);
        if (c.nReadSeconds >= 0)
            EXPECT_EQ(status.nModSeconds, c.nReadSeconds);
    }

    // Names the layer refuses before asking the system; a closed handle reads nothing.
    DirEntry status;
    for (const std::u16string& name : {std::u16string(u"a/b"), std::u16string(u"."),
                                       std::u16string(u""), std::u16string(u"a\0b", 3)})
        ExpectRefused(os.ReadStatus(opened.Handle(), name, status), dir.PathU16() + u"/" + name);
    DirHandle closed;
    EXPECT_TRUE(os.ReadStatus(closed, u"file", status).Failed());
}

TEST_F(PosixOsLayerTest, ExistenceCountsDanglingLinks)
{
    dir.AddFile("file", 1000);
    dir.AddDir("sub");
    dir.AddSymlink("dangling", "nowhere");
    dir.AddFile("odd\xFF", 1000);
    ScopedDirectory opened(os, dir.PathU16());
    ASSERT_FALSE(opened.OpenError().Failed());
    for (const char* name : {"file", "sub", "dangling", "odd\xFF"}) {
        EXPECT_TRUE(os.NameExists(opened.Handle(), U(name))) << name;
        EXPECT_TRUE(os.PathExists(U(dir / name))) << name;
    }
    EXPECT_FALSE(os.NameExists(opened.Handle(), u"missing"));
    EXPECT_FALSE(os.PathExists(U(dir / "missing")));
    EXPECT_FALSE(os.PathExists(U(dir / "file/below")));
    EXPECT_FALSE(os.NameExists(DirHandle{}, u"file")) << "closed handle";
}

// The calls on a name act on the directory that was opened, also when its path has been
// moved and something else put in its place; path calls resolve the path as it is now.
TEST_F(PosixOsLayerTest, CallsThroughTheHandleActOnTheOpenedDirectory)
{
    dir.AddDir("a");
    dir.AddDir("a/sub");
    dir.AddFile("a/x", 1000);
    dir.AddFile("a/sub/y", 1000);
    ScopedDirectory opened(os, U(dir / "a"));
    ASSERT_FALSE(opened.OpenError().Failed());
    const DirHandle& handle = opened.Handle();
    ASSERT_EQ(rename((dir / "a").c_str(), (dir / "b").c_str()), 0);
    dir.AddDir("a");
    dir.AddFile("a/only-new", 1000);

    EXPECT_TRUE(os.NameExists(handle, u"x"));
    EXPECT_FALSE(os.NameExists(handle, u"only-new"));
    EXPECT_FALSE(os.PathExists(U(dir / "a/x")));
    EXPECT_FALSE(os.RenameNoReplace(handle, u"x", u"x2").Failed());
    EXPECT_TRUE(dir.Exists("b/x2"));
    EXPECT_FALSE(dir.Exists("a/x2"));
    EXPECT_FALSE(os.SetModificationTime(handle, u"x2", 5000).Failed());
    EXPECT_EQ(dir.ModTime("b/x2"), 5000);
    EXPECT_FALSE(os.CheckWritable(handle, u"x2").Failed());
    EXPECT_EQ(os.CheckWritable(handle, u"only-new").kind, OsErrorKind::gone);
    EXPECT_EQ(NamesOf(ListSorted(os, opened.Handle())),
              (std::vector<std::u16string>{u"sub", u"x2"}));
    // A second handle, opened after the move, reaches the same directory and outlives the
    // first one's closing.
    {
        const ScopedSecondHandle second(os, handle);
        EXPECT_NE(second.Handle().nNative, handle.nNative);
        DirEntry entry;
        EXPECT_FALSE(os.ReadStatus(second.Handle(), u"x2", entry).Failed());
        EXPECT_EQ(entry.nModSeconds, 5000);
        EXPECT_EQ(os.ReadStatus(second.Handle(), u"only-new", entry).kind, OsErrorKind::gone);
    }

    FileTimes times;
    EXPECT_FALSE(os.GetFileTimes(U(dir / "b/x2"), times).Failed());
    EXPECT_EQ(times.nModSeconds, 5000);
    EXPECT_EQ(os.GetFileTimes(U(dir / "a/x2"), times).kind, OsErrorKind::gone);
    EXPECT_EQ(Names(dir / "a"), std::vector<std::string>{"only-new"});
}

// A name is one name inside the directory: one holding a separator or a NUL is refused, so
// no call reaches below or beside the directory or acts on a name cut short.
TEST_F(PosixOsLayerTest, NamesThatLeaveTheDirectoryAreRefused)
{
    dir.AddDir("a");
    dir.AddDir("a/sub");
    dir.AddFile("a/x", 1000);
    dir.AddFile("a/sub/y", 1000);
    dir.AddFile("z", 1000);
    ScopedDirectory opened(os, U(dir / "a"));
    ASSERT_FALSE(opened.OpenError().Failed());
    const DirHandle& handle = opened.Handle();
    const std::u16string base = U(dir / "a") + u"/";

    // Also long names, with the separator or NUL in each stretch a conversion may take at once
    // (eight units, four units, the rest).
    const std::u16string names[] = {
        u"sub/y",
        u"../z",
        U(dir / "z"),
        u"x/",
        std::u16string(u"x") + u'\0' + u"y",
        u"abcdefghijklmnop/q",
        u"abcdefghijk/",
        u"abcdefghijklm/",
        std::u16string(u"abcdefgh") + u'\0' + u"ijkl",
        std::u16string(u"abcdefghijkl") + u'\0' + u"m",
    };
    for (const std::u16string& name : names) {
        SCOPED_TRACE(EncodeUtf8(name));
        EXPECT_FALSE(os.NameExists(handle, name));
        ExpectRefused(os.RenameNoReplace(handle, name, u"moved"), base + name);
        ExpectRefused(os.RenameNoReplace(handle, u"x", name), base + name);
        ExpectRefused(os.SetModificationTime(handle, name, 5000), base + name);
        ExpectRefused(os.CheckWritable(handle, name), base + name);
    }
    EXPECT_EQ(Names(dir / "a"), (std::vector<std::string>{"sub", "x"}));
    EXPECT_EQ(Names(dir / "a/sub"), std::vector<std::string>{"y"});

    // Long names beyond ASCII, wherever their first such unit stands, reach their own file.
    for (const char* name : {"abcdefgh\xC3\xA4ijklmnop.jpg", "abcdefghijk\xC3\xA4.jpg",
                             "\xC3\xA4" "bcdefghijklmnop", "abcdefghijklmnopq\xFF"}) {
        dir.AddFile(std::string("a/") + name, 1000);
        EXPECT_FALSE(os.SetModificationTime(handle, U(name), 7000).Failed()) << name;
        EXPECT_EQ(dir.ModTime(std::string("a/") + name), 7000) << name;
        ASSERT_EQ(unlink((dir / "a/" + name).c_str()), 0) << name;
    }
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a", "z"}));
    for (const char* name : {"a/x", "a/sub/y", "z"}) EXPECT_EQ(dir.ModTime(name), 1000) << name;
}

// A NUL inside a path would cut it short at the system call, which would then act on another
// file: such a path is refused.
TEST_F(PosixOsLayerTest, PathWithNulIsRefused)
{
    dir.AddFile("file", 1000, -1, "content");
    const std::u16string cut = U(dir / "file") + std::u16string(1, u'\0') + u"x";
    const std::u16string cutNew = U(dir / "new") + std::u16string(1, u'\0') + u"x";
    const std::u16string cutDir = dir.PathU16() + std::u16string(1, u'\0') + u"/sub";

    EXPECT_FALSE(os.PathExists(cut));
    FileTimes times;
    ExpectRefused(os.GetFileTimes(cut, times), cut);
    std::string data = "untouched";
    ExpectRefused(os.ReadFile(cut, data, SIZE_MAX), cut);
    EXPECT_EQ(data, "untouched");
    ExpectRefused(os.WriteFileAtomic(cut, "replaced"), cut);
    EXPECT_EQ(Content(os, dir / "file"), "content");
    ExpectRefused(os.CreateDirectory(cutNew), cutNew);
    ExpectRefused(os.CreateDirectories(cutNew), cutNew);
    DirHandle handle;
    ExpectRefused(os.OpenDirectory(cutDir, handle), cutDir);
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_EQ(os.GetEnvironmentVariable(std::u16string(u"PATH") + u'\0'), std::nullopt);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"file"});
}

TEST_F(PosixOsLayerTest, WriteFileAtomicReplacesWholeFile)
{
    const std::string path = dir.AddFile("settings.ini", 1000, -1, "old content that is longer");
    chmod(path.c_str(), 0640);
    ASSERT_FALSE(os.WriteFileAtomic(U(path), "new").Failed());
    EXPECT_EQ(Content(os, path), "new");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"settings.ini"});

    const std::string fresh = dir / "fresh.ini";
    ASSERT_FALSE(os.WriteFileAtomic(U(fresh), std::string(200000, 'x')).Failed());
    EXPECT_EQ(Content(os, fresh), std::string(200000, 'x'));
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"fresh.ini", "settings.ini"}));
}

// Appends of every size, over several of the mapped windows the file grows by: while the file
// is open it holds the appended bytes and zeros after them (where a reader of a killed run's
// journal stops), once closed exactly the appended bytes; a flush in between loses nothing.
TEST_F(PosixOsLayerTest, AppendFileHoldsEveryAppendAcrossItsWindows)
{
    const std::string path = dir / "run.wtj";
    AppendFile file;
    ASSERT_FALSE(os.CreateAppendFile(U(path), file).Failed());
    AppendFile second;
    EXPECT_EQ(os.CreateAppendFile(U(path), second).kind, OsErrorKind::exists);
    std::string expected;
    const size_t sizes[] = {3, 4093, 1, 70000, 1 << 20, 5000, (3 << 20) + 17, 12};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        std::string part(sizes[i], '\0');
        for (size_t j = 0; j < part.size(); ++j)
            part[j] = static_cast<char>('a' + (i * 7 + j) % 26);
        ASSERT_FALSE(os.AppendToFile(file, part).Failed()) << i;
        expected += part;
        if (i == 3)
            ASSERT_FALSE(os.FlushFile(file).Failed());
        const std::string content = Content(os, path);
        ASSERT_GE(content.size(), expected.size());
        EXPECT_EQ(content.compare(0, expected.size(), expected), 0) << i;
        EXPECT_EQ(content.find_first_not_of('\0', expected.size()), std::string::npos) << i;
    }
    ASSERT_FALSE(os.FlushFile(file).Failed());
    ASSERT_FALSE(os.CloseAppendFile(file).Failed());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Content(os, path), expected);
}

TEST_F(PosixOsLayerTest, FailedWriteLeavesOldFileAndNoTemporary)
{
    // The target's directory is missing: nothing can be created.
    const OsError missingDir = os.WriteFileAtomic(U(dir / "missing/settings.ini"), "x");
    EXPECT_EQ(missingDir.kind, OsErrorKind::gone);
    EXPECT_EQ(missingDir.nCode, ENOENT);
    EXPECT_EQ(missingDir.strPath, U(dir / "missing/settings.ini"));

    // The temporary file is written, but the final rename fails: it must be removed again.
    dir.AddDir("taken");
    dir.AddFile("taken/keep", 1000, -1, "kept");
    const OsError renameFailed = os.WriteFileAtomic(U(dir / "taken"), "x");
    EXPECT_EQ(renameFailed.nCode, EISDIR);
    EXPECT_TRUE(renameFailed.Failed());
    EXPECT_EQ(Content(os, dir / "taken/keep"), "kept");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"taken"});

    // Neither the file nor its directory may be written.
    const std::string old = dir.AddFile("settings.ini", 1000, -1, "old");
    chmod(dir.Path().c_str(), 0555);
    OsError readOnly;
    {
        ScopedUnprivileged user;
        if (!user.Ok()) {
            chmod(dir.Path().c_str(), 0755);
            GTEST_SKIP() << "cannot leave root";
        }
        readOnly = os.WriteFileAtomic(U(old), "new");
    }
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(readOnly.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(readOnly.nCode, EACCES);
    EXPECT_EQ(readOnly.strPath, U(old));
    EXPECT_EQ(Content(os, old), "old");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"settings.ini", "taken"}));
}

// A settings file the user has made read-only is left alone, although the directory would
// let a rename put a new file in its place; a writable one beside it is replaced.
TEST_F(PosixOsLayerTest, WriteFileAtomicLeavesReadOnlyFileAlone)
{
    const std::string readOnly = dir.AddFile("settings.ini", 1000, -1, "old");
    chmod(readOnly.c_str(), 0444);
    const std::string writable = dir.AddFile("other.ini", 1000, -1, "old");
    chmod(writable.c_str(), 0666);
    chmod(dir.Path().c_str(), 0777);
    OsError refused, replaced;
    {
        ScopedUnprivileged user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot leave root";
        refused = os.WriteFileAtomic(U(readOnly), "new");
        replaced = os.WriteFileAtomic(U(writable), "new");
    }
    chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(refused.kind, OsErrorKind::accessDenied);
    EXPECT_EQ(refused.nCode, EACCES);
    EXPECT_EQ(refused.strPath, U(readOnly));
    EXPECT_FALSE(refused.strText.empty());
    EXPECT_EQ(Content(os, readOnly), "old");
    struct stat st;
    ASSERT_EQ(stat(readOnly.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);

    EXPECT_FALSE(replaced.Failed()) << EncodeUtf8(replaced.strText);
    EXPECT_EQ(Content(os, writable), "new");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"other.ini", "settings.ini"}));
}

TEST_F(PosixOsLayerTest, ReadFileFailures)
{
    dir.AddDir("sub");
    // A FIFO is refused at once instead of waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    dir.AddFile("ten", 1000, -1, "0123456789");
    const struct {
        std::string path;
        size_t nMaxBytes;
        OsErrorKind kind;
        int nCode;
    } failures[] = {
        {dir / "missing", SIZE_MAX, OsErrorKind::gone, ENOENT},
        {dir / "sub", SIZE_MAX, OsErrorKind::invalidArgument, EISDIR},
        {dir / "fifo", SIZE_MAX, OsErrorKind::invalidArgument, EINVAL},
        {dir / "ten", 9, OsErrorKind::invalidArgument, EFBIG},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        std::string data = "untouched";
        const OsError error = os.ReadFile(U(f.path), data, f.nMaxBytes);
        EXPECT_EQ(error.kind, f.kind);
        EXPECT_EQ(error.nCode, f.nCode);
        EXPECT_EQ(error.strPath, U(f.path));
        EXPECT_EQ(data, "untouched");
    }

    std::string data;
    EXPECT_FALSE(os.ReadFile(U(dir / "ten"), data, 10).Failed());
    EXPECT_EQ(data, "0123456789");
    dir.AddFile("empty", 1000);
    EXPECT_FALSE(os.ReadFile(U(dir / "empty"), data, SIZE_MAX).Failed());
    EXPECT_EQ(data, "");
}

TEST_F(PosixOsLayerTest, CreateDirectories)
{
    const std::u16string deep = dir.PathU16() + u"/a/b\xDCFF/c";
    EXPECT_FALSE(os.CreateDirectories(deep).Failed());
    EXPECT_TRUE(dir.Exists("a/b\xFF/c"));
    EXPECT_FALSE(os.CreateDirectories(deep).Failed()) << "exists already";
    EXPECT_FALSE(os.CreateDirectories(dir.PathU16() + u"//x//y/").Failed());
    EXPECT_TRUE(dir.Exists("x/y"));

    dir.AddFile("file", 1000);
    const OsError throughFile = os.CreateDirectories(dir.PathU16() + u"/file/sub");
    EXPECT_EQ(throughFile.kind, OsErrorKind::notDirectory);
    EXPECT_EQ(throughFile.nCode, ENOTDIR);
    EXPECT_FALSE(throughFile.strText.empty());
    const OsError isFile = os.CreateDirectories(dir.PathU16() + u"/file");
    EXPECT_EQ(isFile.kind, OsErrorKind::notDirectory);
    EXPECT_EQ(isFile.nCode, ENOTDIR);

    EXPECT_FALSE(os.CreateDirectory(dir.PathU16() + u"/one").Failed());
    const OsError again = os.CreateDirectory(dir.PathU16() + u"/one");
    EXPECT_EQ(again.kind, OsErrorKind::exists);
    EXPECT_EQ(again.nCode, EEXIST);
    const OsError noParent = os.CreateDirectory(dir.PathU16() + u"/two/three");
    EXPECT_EQ(noParent.kind, OsErrorKind::gone);
    EXPECT_EQ(noParent.nCode, ENOENT);
    EXPECT_EQ(noParent.strPath, dir.PathU16() + u"/two/three");
    struct stat st;
    ASSERT_EQ(stat((dir / "one").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// ErrorOf gives a kind with the errno that stands for it and a German text for that errno,
// whatever the locale. Kinds that share an errno share its text; every other text is
// distinct.
TEST_F(PosixOsLayerTest, ErrorOfGivesTheSystemsText)
{
    const struct {
        OsErrorKind kind;
        int nCode;
    } kinds[] = {
        {OsErrorKind::exists, EEXIST},
        {OsErrorKind::accessDenied, EACCES},
        {OsErrorKind::sharingViolation, ETXTBSY},
        {OsErrorKind::gone, ENOENT},
        {OsErrorKind::notDirectory, ENOTDIR},
        {OsErrorKind::invalidName, EINVAL},
        {OsErrorKind::nameTooLong, ENAMETOOLONG},
        {OsErrorKind::notSupported, ENOTSUP},
        {OsErrorKind::invalidArgument, EINVAL},
        {OsErrorKind::other, EIO},
    };
    const std::u16string path = u"/home/b\u00e4r/x\xDCFF.jpg";
    std::vector<std::pair<int, std::u16string>> seen;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.nCode);
        const OsError error = os.ErrorOf(k.kind, path);
        EXPECT_EQ(error.kind, k.kind);
        EXPECT_EQ(error.nCode, k.nCode);
        EXPECT_EQ(error.strPath, path);
        ASSERT_FALSE(error.strText.empty());
        EXPECT_EQ(error.strText, os.ErrorOfCode(k.nCode, path).strText);
        for (const auto& [nCode, text] : seen)
            EXPECT_EQ(nCode == k.nCode, text == error.strText) << EncodeUtf8(text);
        seen.emplace_back(k.nCode, error.strText);
    }
    EXPECT_FALSE(os.ErrorOf(OsErrorKind::none, u"x").Failed());
}

// The errors a job meets read in German whatever the locale (the tests run in the C locale,
// where strerror answers in English); a code outside the table keeps the system's own text.
TEST_F(PosixOsLayerTest, ErrorTextsAreGermanWithoutAGermanLocale)
{
    const struct {
        int nCode;
        const char16_t* pText;
    } cases[] = {
        {EACCES, u"Keine Berechtigung"},
        {EPERM, u"Vorgang nicht zulässig"},
        {ENOENT, u"Datei oder Verzeichnis nicht gefunden"},
        {EEXIST, u"Die Datei existiert bereits"},
        {EROFS, u"Das Dateisystem ist nur lesbar"},
        {ENAMETOOLONG, u"Der Dateiname ist zu lang"},
        {EXDEV, u"Verschieben auf ein anderes Dateisystem nicht möglich"},
        {EBUSY, u"Gerät oder Ressource belegt"},
        {ENOSPC, u"Kein Platz mehr auf dem Gerät"},
        {EIO, u"Ein-/Ausgabefehler"},
        {EINVAL, u"Ungültiges Argument"},
    };
    for (const auto& c : cases) {
        const OsError error = os.ErrorOfCode(c.nCode, u"/x");
        EXPECT_EQ(EncodeUtf8(error.strText), EncodeUtf8(c.pText)) << c.nCode;
        EXPECT_EQ(error.nCode, c.nCode);
        EXPECT_EQ(error.strPath, u"/x");
    }
    EXPECT_EQ(os.ErrorOfCode(EHOSTUNREACH, u"/x").strText, DecodeUtf8(strerror(EHOSTUNREACH)));
}

TEST_F(PosixOsLayerTest, EnvironmentAndExecutable)
{
    setenv("WANDELTAG_TEST_VALUE", "Gr\u00FC\u00DFe \xFF", 1);
    EXPECT_EQ(os.GetEnvironmentVariable(u"WANDELTAG_TEST_VALUE"), u"Gr\u00FC\u00DFe \xDCFF");
    setenv("WANDELTAG_TEST_VALUE", "", 1);
    EXPECT_EQ(os.GetEnvironmentVariable(u"WANDELTAG_TEST_VALUE"), u"");
    unsetenv("WANDELTAG_TEST_VALUE");
    EXPECT_EQ(os.GetEnvironmentVariable(u"WANDELTAG_TEST_VALUE"), std::nullopt);

    const std::u16string exe = os.GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), u'/');
    EXPECT_TRUE(os.PathExists(exe));
}

// The system's narrow text is UTF-8; a byte that is no part of it stays as its escape, so the
// bytes come back whole.
TEST_F(PosixOsLayerTest, DecodeNarrowText)
{
    const struct {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"Datei 1.jpg", u"Datei 1.jpg"},
        {"Gr\u00FC\u00DFe \U0001F600", u"Gr\u00FC\u00DFe \U0001F600"},
        {"caf\xE9", u"caf\xDCE9"},
        {"\xFF\xC3", u"\xDCFF\xDCC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(os.DecodeNarrowText(c.bytes), c.text);
        EXPECT_EQ(EncodeUtf8(os.DecodeNarrowText(c.bytes)), c.bytes);
    }
}

TEST_F(PosixOsLayerTest, LocalTimeConversions)
{
    {
        ScopedTimeZone zone("<+0530>-5:30");
        EXPECT_EQ(os.GetUtcOffsetNow(), 19800);
        LocalParts parts;
        ASSERT_TRUE(os.ToLocalParts(1700000000, parts));  // 2023-11-15 03:43:20 local
        EXPECT_EQ(parts.nYear, 123);
        EXPECT_EQ(parts.nMonth, 10);
        EXPECT_EQ(parts.nDay, 15);
        EXPECT_EQ(parts.nHour, 3);
        EXPECT_EQ(parts.nMinute, 43);
        EXPECT_EQ(parts.nSecond, 20);
        EXPECT_EQ(os.FromLocalParts(parts), 1700000000);
    }
    {
        // Daylight saving is decided by the date converted, not by today.
        ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(os.FromLocalParts({124, 0, 15, 13, 0, 0}), 1705320000);  // winter, UTC+1
        EXPECT_EQ(os.FromLocalParts({124, 6, 15, 14, 0, 0}), 1721044800);  // summer, UTC+2
        LocalParts summer;
        ASSERT_TRUE(os.ToLocalParts(1721044800, summer));
        EXPECT_EQ(summer.nHour, 14);
        const int64_t nOffset = os.GetUtcOffsetNow();
        EXPECT_TRUE(nOffset == 3600 || nOffset == 7200) << nOffset;
    }
    const int64_t nNow = os.GetCurrentTime();
    EXPECT_GT(nNow, 1700000000);
    EXPECT_LE(nNow, static_cast<int64_t>(time(nullptr)));
}

// A block larger than anything glibc ever keeps by itself (32 MB), freed and taken again: kept,
// its pages come back without a fault each.
TEST(KeepFreedMemory, BlockFreedIsTakenAgainWithoutFaults)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator keeps its own policy";
#endif
    KeepFreedMemoryForNextPass();
    constexpr size_t kSize = 48 << 20;
    auto faultsTouching = [] {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        char* p = static_cast<char*>(std::malloc(kSize));
        if (!p)
            return -1L;
        for (size_t i = 0; i < kSize; i += 4096) p[i] = 1;
        asm volatile("" : : "r"(p) : "memory");  // the writes are not to be left out
        std::free(p);
        getrusage(RUSAGE_SELF, &after);
        return after.ru_minflt - before.ru_minflt;
    };
    const long nFirst = faultsTouching();
    const long nSecond = faultsTouching();
    ASSERT_GE(nFirst, 0);
    // Without the setting the block is unmapped when freed, and both touches fault on every
    // one of its 12,288 pages.
    EXPECT_LT(nSecond, 100) << "first touch: " << nFirst << " faults";
}

// A large block is a mapping of its own, starting on a huge page's boundary and allowed huge
// pages where the system offers them; freed, the mapping is gone.
TEST(LargeArrayMemory, LargeBlockIsMappedForHugePages)
{
    std::pmr::memory_resource& memory = LargeArrayMemory();
    if (&memory == std::pmr::new_delete_resource())
        GTEST_SKIP() << "this process keeps its heap (KeepFreedMemoryForNextPass)";
    constexpr size_t kBytes = 3 << 20;  // mapped as 4 MB
    auto* p = static_cast<char*>(memory.allocate(kBytes, alignof(std::max_align_t)));
    std::memset(p, 1, kBytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (2 << 20), 0u);
    // The mapping's entry in smaps: its size, and whether it may take huge pages.
    auto mappingOf = [](const void* pStart) {
        std::ifstream smaps("/proc/self/smaps");
        char head[32];
        std::snprintf(head, sizeof head, "%lx-", reinterpret_cast<unsigned long>(pStart));
        std::string line, entry;
        bool bIn = false;
        while (std::getline(smaps, line)) {
            const bool bHeader = line.find('-') < line.find(' ') && line.find(':') > line.find(' ');
            if (bHeader)
                bIn = line.rfind(head, 0) == 0;
            if (bIn)
                entry += line + "\n";
        }
        return entry;
    };
    // A field of the entry, its value without the spaces before it.
    auto field = [](const std::string& entry, const std::string& name) {
        const size_t nAt = entry.find("\n" + name + ":");
        if (nAt == std::string::npos)
            return std::string();
        const size_t nValue = entry.find_first_not_of(' ', nAt + name.size() + 2);
        return entry.substr(nValue, entry.find('\n', nValue) - nValue);
    };
    const std::string entry = mappingOf(p);
    EXPECT_EQ(field(entry, "Size"), "4096 kB") << entry;
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    std::getline(thp, mode);
    if (!mode.empty() && mode.find("[never]") == std::string::npos)
        EXPECT_EQ(field(entry, "THPeligible"), "1") << mode << "\n" << entry;
    memory.deallocate(p, kBytes, alignof(std::max_align_t));
    EXPECT_EQ(mappingOf(p), "");
    // A small block comes from the heap and goes back to it.
    void* pSmall = memory.allocate(100, 8);
    std::memset(pSmall, 1, 100);
    memory.deallocate(pSmall, 100, 8);
}

}  // namespace
