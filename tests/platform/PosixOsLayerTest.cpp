// Tests of the POSIX OS layer on a real temporary directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Utf16.h"
#include "platform/OsLayer.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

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

std::vector<std::string> Names(const TempDir& dir)
{
    std::vector<std::string> names;
    DIR* pDir = opendir(dir.Path().c_str());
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

class PosixOsLayerTest : public ::testing::Test {
protected:
    OsLayer& os = SystemOsLayer();
    TempDir dir;
};

TEST_F(PosixOsLayerTest, RenameNeverReplaces)
{
    dir.AddFile("a", 1000, -1, "first");
    dir.AddFile("b", 1000, -1, "second");
    dir.AddSymlink("dangling", "nowhere");

    for (const char* target : {"b", "dangling"}) {
        SCOPED_TRACE(target);
        const OsError error = os.RenameNoReplace(U(dir / "a"), U(dir / target));
        EXPECT_EQ(error.nCode, EEXIST);
        EXPECT_EQ(error.strPath, U(dir / target));
        EXPECT_FALSE(error.strText.empty());
    }
    EXPECT_EQ(Content(os, dir / "a"), "first");
    EXPECT_EQ(Content(os, dir / "b"), "second");

    EXPECT_FALSE(os.RenameNoReplace(U(dir / "a"), U(dir / "c")).Failed());
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_EQ(Content(os, dir / "c"), "first");

    const OsError missing = os.RenameNoReplace(U(dir / "a"), U(dir / "d"));
    EXPECT_EQ(missing.nCode, ENOENT);
    EXPECT_EQ(missing.strPath, U(dir / "a"));
}

TEST_F(PosixOsLayerTest, SetModificationTimeKeepsAccessTime)
{
    dir.AddFile("f", 1100000000, 1000000000);
    EXPECT_FALSE(os.SetModificationTime(U(dir / "f"), 1200000000).Failed());
    FileTimes times;
    ASSERT_FALSE(os.GetFileTimes(U(dir / "f"), times).Failed());
    EXPECT_EQ(times.nModSeconds, 1200000000);
    EXPECT_EQ(times.nAccessSeconds, 1000000000);
    EXPECT_EQ(dir.AccessTime("f"), 1000000000);

    // A FIFO would block an open without a writer; setting its time must not open it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_FALSE(os.SetModificationTime(U(dir / "fifo"), 1200000000).Failed());
    EXPECT_EQ(dir.ModTime("fifo"), 1200000000);

    // Through a link the target's time changes.
    dir.AddSymlink("link", "f");
    EXPECT_FALSE(os.SetModificationTime(U(dir / "link"), 1300000000).Failed());
    EXPECT_EQ(dir.ModTime("f"), 1300000000);

    const OsError error = os.SetModificationTime(U(dir / "missing"), 1200000000);
    EXPECT_EQ(error.nCode, ENOENT);
    EXPECT_EQ(error.strPath, U(dir / "missing"));
    EXPECT_EQ(os.GetFileTimes(U(dir / "missing"), times).nCode, ENOENT);
}

TEST_F(PosixOsLayerTest, CheckWritable)
{
    dir.AddFile("rw", 1000);
    EXPECT_FALSE(os.CheckWritable(U(dir / "rw")).Failed());
    EXPECT_EQ(os.CheckWritable(U(dir / "missing")).nCode, ENOENT);
    chmod(dir.AddFile("ro", 1000).c_str(), 0444);
    chmod(dir.Path().c_str(), 0755);
    OsError error;
    {
        ScopedUnprivileged user;
        if (!user.Ok())
            GTEST_SKIP() << "cannot leave root";
        error = os.CheckWritable(U(dir / "ro"));
    }
    EXPECT_EQ(error.nCode, EACCES);
    EXPECT_EQ(error.strPath, U(dir / "ro"));
}

TEST_F(PosixOsLayerTest, PathExistsCountsDanglingLinks)
{
    dir.AddFile("file", 1000);
    dir.AddDir("sub");
    dir.AddSymlink("dangling", "nowhere");
    dir.AddFile("odd\xFF", 1000);
    for (const char* name : {"file", "sub", "dangling", "odd\xFF"})
        EXPECT_TRUE(os.PathExists(U(dir / name))) << name;
    EXPECT_FALSE(os.PathExists(U(dir / "missing")));
    EXPECT_FALSE(os.PathExists(U(dir / "file/below")));
}

TEST_F(PosixOsLayerTest, ListDirectoryReportsEntriesAndFailures)
{
    dir.AddFile("file", 1000000000);
    dir.AddDir("sub");
    dir.AddSymlink("to-sub", "sub");
    dir.AddSymlink("dangling", "nowhere");
    std::vector<DirEntry> entries;
    EXPECT_FALSE(os.ListDirectory(dir.PathU16(), [&](DirEntry& e) {
                       entries.push_back(std::move(e));
                   }).Failed());
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.strName < b.strName; });
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].strName, u"dangling");
    EXPECT_FALSE(entries[0].bDirectory);
    EXPECT_FALSE(entries[0].bTimeValid);
    EXPECT_EQ(entries[1].strName, u"file");
    EXPECT_FALSE(entries[1].bDirectory);
    EXPECT_TRUE(entries[1].bTimeValid);
    EXPECT_EQ(entries[1].nModSeconds, 1000000000);
    EXPECT_EQ(entries[2].strName, u"sub");
    EXPECT_TRUE(entries[2].bDirectory);
    EXPECT_EQ(entries[3].strName, u"to-sub");
    EXPECT_TRUE(entries[3].bDirectory);

    const struct {
        std::string path;
        int nCode;
    } failures[] = {{dir / "missing", ENOENT}, {dir / "file", ENOTDIR}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        int nDelivered = 0;
        const OsError error = os.ListDirectory(U(f.path), [&](DirEntry&) { ++nDelivered; });
        EXPECT_EQ(error.nCode, f.nCode);
        EXPECT_EQ(error.strPath, U(f.path));
        EXPECT_FALSE(error.strText.empty());
        EXPECT_EQ(nDelivered, 0);
    }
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

TEST_F(PosixOsLayerTest, FailedWriteLeavesOldFileAndNoTemporary)
{
    // The target's directory is missing: nothing can be created.
    const OsError missingDir = os.WriteFileAtomic(U(dir / "missing/settings.ini"), "x");
    EXPECT_EQ(missingDir.nCode, ENOENT);
    EXPECT_EQ(missingDir.strPath, U(dir / "missing/settings.ini"));

    // The temporary file is written, but the final rename fails: it must be removed again.
    dir.AddDir("taken");
    dir.AddFile("taken/keep", 1000, -1, "kept");
    const OsError renameFailed = os.WriteFileAtomic(U(dir / "taken"), "x");
    EXPECT_EQ(renameFailed.nCode, EISDIR);
    EXPECT_EQ(Content(os, dir / "taken/keep"), "kept");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"taken"});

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
    EXPECT_EQ(readOnly.nCode, EACCES);
    EXPECT_EQ(Content(os, old), "old");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"settings.ini", "taken"}));
}

// A NUL inside a path would cut it short at the system call, which would then act on another
// file: such a path is refused.
TEST_F(PosixOsLayerTest, PathWithNulIsRefused)
{
    dir.AddFile("file", 1000, -1, "content");
    const std::u16string file = U(dir / "file");
    const std::u16string cut = file + std::u16string(1, u'\0') + u"x";
    const std::u16string cutNew = U(dir / "new") + std::u16string(1, u'\0') + u"x";

    EXPECT_FALSE(os.PathExists(cut));
    EXPECT_EQ(os.RenameNoReplace(file, cutNew).nCode, EINVAL);
    EXPECT_EQ(os.RenameNoReplace(cut, U(dir / "new")).nCode, EINVAL);
    EXPECT_FALSE(dir.Exists("new"));
    EXPECT_EQ(os.SetModificationTime(cut, 2000).nCode, EINVAL);
    EXPECT_EQ(dir.ModTime("file"), 1000);
    EXPECT_EQ(os.CheckWritable(cut).nCode, EINVAL);
    FileTimes times;
    EXPECT_EQ(os.GetFileTimes(cut, times).nCode, EINVAL);
    std::string data;
    EXPECT_EQ(os.ReadFile(cut, data, SIZE_MAX).nCode, EINVAL);
    EXPECT_EQ(os.WriteFileAtomic(cut, "replaced").nCode, EINVAL);
    EXPECT_EQ(Content(os, dir / "file"), "content");
    EXPECT_EQ(os.CreateDirectory(cutNew).nCode, EINVAL);
    EXPECT_EQ(os.CreateDirectories(cutNew).nCode, EINVAL);
    int nDelivered = 0;
    const std::u16string cutDir = dir.PathU16() + std::u16string(1, u'\0') + u"/sub";
    EXPECT_EQ(os.ListDirectory(cutDir, [&](DirEntry&) { ++nDelivered; }).nCode, EINVAL);
    EXPECT_EQ(nDelivered, 0);
    EXPECT_EQ(os.GetEnvironmentVariable(std::u16string(u"PATH") + u'\0'), std::nullopt);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"file"});
}

TEST_F(PosixOsLayerTest, ReadFileFailures)
{
    std::string data = "untouched";
    EXPECT_EQ(os.ReadFile(U(dir / "missing"), data, SIZE_MAX).nCode, ENOENT);
    dir.AddDir("sub");
    EXPECT_EQ(os.ReadFile(U(dir / "sub"), data, SIZE_MAX).nCode, EISDIR);
    EXPECT_EQ(data, "untouched");
    // A FIFO is refused at once instead of waiting for a writer.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(os.ReadFile(U(dir / "fifo"), data, SIZE_MAX).nCode, EINVAL);
    dir.AddFile("ten", 1000, -1, "0123456789");
    EXPECT_EQ(os.ReadFile(U(dir / "ten"), data, 9).nCode, EFBIG);
    EXPECT_EQ(data, "untouched");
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
    EXPECT_EQ(throughFile.nCode, ENOTDIR);
    EXPECT_FALSE(throughFile.strText.empty());
    EXPECT_EQ(os.CreateDirectories(dir.PathU16() + u"/file").nCode, ENOTDIR);

    EXPECT_FALSE(os.CreateDirectory(dir.PathU16() + u"/one").Failed());
    EXPECT_EQ(os.CreateDirectory(dir.PathU16() + u"/one").nCode, EEXIST);
    EXPECT_EQ(os.CreateDirectory(dir.PathU16() + u"/two/three").nCode, ENOENT);
    struct stat st;
    ASSERT_EQ(stat((dir / "one").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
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

    EXPECT_FALSE(os.GetErrorText(ENOENT).empty());
    EXPECT_NE(os.GetErrorText(ENOENT), os.GetErrorText(EACCES));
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

}  // namespace

// After a listing, calls on names directly inside the listed directory act on that very
// directory, also when its path has been moved meanwhile; deeper paths and other
// directories resolve as usual.
TEST_F(PosixOsLayerTest, CallsInsideTheListedDirectoryActOnIt)
{
    dir.AddDir("a");
    dir.AddDir("a/sub");
    dir.AddFile("a/x", 1000);
    dir.AddFile("a/sub/y", 1000);
    dir.AddFile("z", 1000);
    ASSERT_FALSE(os.ListDirectory(U(dir / "a"), [](DirEntry&) {}).Failed());
    ASSERT_EQ(rename((dir / "a").c_str(), (dir / "b").c_str()), 0);

    EXPECT_TRUE(os.PathExists(U(dir / "a/x")));
    EXPECT_FALSE(os.PathExists(U(dir / "a/sub/y")));  // through the old path: gone
    EXPECT_TRUE(os.PathExists(U(dir / "z")));
    EXPECT_FALSE(os.RenameNoReplace(U(dir / "a/x"), U(dir / "a/x2")).Failed());
    EXPECT_TRUE(dir.Exists("b/x2"));
    EXPECT_FALSE(os.SetModificationTime(U(dir / "a/x2"), 5000).Failed());
    EXPECT_EQ(dir.ModTime("b/x2"), 5000);
    FileTimes times;
    EXPECT_FALSE(os.GetFileTimes(U(dir / "a/x2"), times).Failed());
    EXPECT_EQ(times.nModSeconds, 5000);

    // A new listing of another directory takes its place.
    ASSERT_FALSE(os.ListDirectory(U(dir / "b/sub"), [](DirEntry&) {}).Failed());
    EXPECT_FALSE(os.PathExists(U(dir / "a/x2")));
    EXPECT_TRUE(os.PathExists(U(dir / "b/sub/y")));
}
