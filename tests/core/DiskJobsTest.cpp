// Both jobs and the settings file on a real temporary directory through the system's layer,
// on every platform (under Wine too): the folder is made with the standard library only.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "core/RenameJob.h"
#include "core/SetDateJob.h"
#include "platform/OsLayer.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::u16string U16(const fs::path& path)
{
    return DecodeUtf8(Utf8(path));
}

// A fresh folder under the system's temporary directory, removed afterwards.
class DiskDir {
public:
    DiskDir()
    {
        static int nCounter = 0;
        const fs::path base = fs::temp_directory_path();
        for (;;) {
            m_path = base / ("wandeltag-test-" + std::to_string(std::rand()) + "-" +
                             std::to_string(++nCounter));
            if (fs::create_directory(m_path))
                break;
        }
    }
    ~DiskDir()
    {
        std::error_code error;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
        for (const auto& entry : fs::directory_iterator(m_path, error))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(m_path, error);
    }

    std::u16string Text() const { return U16(m_path); }
    const fs::path& Path() const { return m_path; }

    // A file with the given modification time (seconds since 1970 UTC), set through the layer.
    void AddFile(const std::string& name, int64_t nModSeconds, const std::string& content = "x")
    {
        std::ofstream(m_path / name, std::ios::binary) << content;
        ScopedDirectory dir(SystemOsLayer(), Text());
        ASSERT_FALSE(SystemOsLayer()
                         .SetModificationTime(dir.Handle(), DecodeUtf8(name), nModSeconds)
                         .Failed())
            << name;
    }
    void AddDir(const std::string& name) { fs::create_directory(m_path / name); }

    std::vector<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.insert(Utf8(entry.path().filename()));
        return {names.begin(), names.end()};
    }
    int64_t ModTime(const std::string& name) const
    {
        FileTimes times;
        EXPECT_FALSE(SystemOsLayer().GetFileTimes(U16(m_path / name), times).Failed()) << name;
        return times.nModSeconds;
    }
    int64_t AccessTime(const std::string& name) const
    {
        FileTimes times;
        SystemOsLayer().GetFileTimes(U16(m_path / name), times);
        return times.nAccessSeconds;
    }

private:
    fs::path m_path;
};

struct Rows : RenameJobSink, SetDateSink {
    void OnPreviewRow(const RescureData& r, const std::u16string&,
                      const std::u16string& strNew) override
    {
        rows.push_back(EncodeUtf8(r.m_strName) + " -> " + EncodeUtf8(strNew));
    }
    void OnFileRenamed(const RescureData& r, const std::u16string& strNew) override
    {
        rows.push_back(EncodeUtf8(r.m_strName) + " -> " + EncodeUtf8(strNew));
    }
    void OnFileFailed(const RescureData& r, const std::u16string& strMessage) override
    {
        failures.push_back(EncodeUtf8(r.m_strName) + ": " + EncodeUtf8(strMessage));
    }
    std::vector<std::string> rows, failures;
};

// The local time the scan shows for a UTC moment is that moment plus the offset in force now;
// this gives the UTC moment of a local time by the same rule.
int64_t Utc(int64_t nLocal)
{
    return nLocal - SystemOsLayer().GetUtcOffsetNow();
}

constexpr int64_t kMayLocal = 1335880989;  // 2012-05-01 14:03:09 as local time

TEST(DiskJobs, RenamePreviewIsTheRunAndCountersFollowTheTakenNames)
{
    DiskDir dir;
    dir.AddFile("IMG_0001.JPG", Utc(kMayLocal), "1");
    dir.AddFile("IMG_0002.JPG", Utc(kMayLocal), "2");
    dir.AddFile("2012.05.01_14.03.09.1.JPG", Utc(kMayLocal + 60), "old");
    dir.AddDir("2012.05.01_14.03.09.2.JPG");  // a folder takes its name too
    dir.AddDir("sub");
    const NameOptions options{0, false, u"", 0};

    Rows preview;
    const RenameJobResult shown =
        ProcessRenameJob(SystemOsLayer(), dir.Text(), options, JobMode::preview, preview);
    EXPECT_TRUE(shown.scan.Complete());
    EXPECT_EQ(shown.nFiles, 3u);
    EXPECT_EQ(dir.Names().size(), 5u);  // the preview changed nothing

    Rows run;
    const RenameJobResult done =
        ProcessRenameJob(SystemOsLayer(), dir.Text(), options, JobMode::run, run);
    EXPECT_EQ(run.rows, preview.rows);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(done.nRenamed, 3u);
    const std::vector<std::string> listed = dir.Names();
    const std::set<std::string> names(listed.begin(), listed.end());
    for (const char* expected :
         {"2012.05.01_14.03.09.JPG", "2012.05.01_14.04.09.JPG", "2012.05.01_14.03.09.2.JPG", "sub"})
        EXPECT_TRUE(names.count(expected)) << expected;
    EXPECT_EQ(names.size(), 5u);
}

// The run takes each file's time when it gets to the file, well after the listing: a file
// removed by another program in between counts as not renamed, with the system's words naming
// it, and changes no other file's name or counter.
TEST(DiskJobs, FileRemovedDuringTheRunIsAFailureOfItsOwn)
{
    DiskDir dir;
    constexpr int kFiles = 600;  // the file removed lies far beyond what is worked out ahead
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
        dir.AddFile(name, Utc(kMayLocal + i / 2));
    }
    struct Remover : Rows {
        fs::path victim;
        bool GoOn(size_t nRecord, const RescureData&) override
        {
            if (nRecord == 0)
                fs::remove(victim);
            return true;
        }
    } run;
    run.victim = dir.Path() / "IMG_0500.JPG";
    const RenameJobResult done = ProcessRenameJob(SystemOsLayer(), dir.Text(),
                                                  NameOptions{0, false, u"", 0}, JobMode::run, run);
    EXPECT_EQ(done.nFiles, size_t{kFiles});
    EXPECT_EQ(done.nRenamed, size_t{kFiles - 1});
    ASSERT_EQ(run.failures.size(), 1u);
    EXPECT_TRUE(run.failures[0].starts_with("IMG_0500.JPG: ")) << run.failures[0];
    // Its partner of the same second kept the plain name, the next pair its own counters.
    const std::vector<std::string> listed = dir.Names();
    const std::set<std::string> names(listed.begin(), listed.end());
    EXPECT_EQ(names.size(), size_t{kFiles - 1});
    EXPECT_TRUE(names.count("2012.05.01_14.07.19.JPG") &&
                !names.count("2012.05.01_14.07.19.1.JPG"));
    EXPECT_TRUE(names.count("2012.05.01_14.07.20.JPG") && names.count("2012.05.01_14.07.20.1.JPG"));
}

TEST(DiskJobs, NameTakenInAnotherCaseIsTakenWhereTheFileSystemSaysSo)
{
    DiskDir dir;
    dir.AddFile("x.jpg", Utc(kMayLocal), "mine");
    dir.AddFile("2012.05.01_14.03.09.JPG", Utc(kMayLocal + 5), "other");
    Rows run;
    ProcessRenameJob(SystemOsLayer(), dir.Text(), {0, false, u"", 0}, JobMode::run, run);
    ASSERT_EQ(run.rows.size(), 2u);
    // Whatever the file system's rule for letter case, nothing is replaced.
    std::multiset<std::string> contents;
    for (const std::string& name : dir.Names()) {
        std::ifstream in(dir.Path() / name, std::ios::binary);
        std::string content;
        in >> content;
        contents.insert(content);
    }
    EXPECT_EQ(contents, (std::multiset<std::string>{"mine", "other"}));
}

TEST(DiskJobs, SetDateWritesTheModificationTimeOnly)
{
    DiskDir dir;
    dir.AddFile("2012.09.26_08.48.31.jpg", 1000000000);
    dir.AddFile("Thumbs.db", 1000000000);
    const int64_t nAccess = dir.AccessTime("2012.09.26_08.48.31.jpg");
    SetDateSink sink;
    const SetDateResult result =
        ProcessSetDateJob(SystemOsLayer(), dir.Text(), 3600, JobMode::run, sink);
    EXPECT_TRUE(result.scan.Complete());
    EXPECT_EQ(result.nChanged, 1u);
    EXPECT_EQ(result.nErrors, 1u);
    // 26.09.2012 09:48:31 local time by the offset in force now.
    EXPECT_EQ(dir.ModTime("2012.09.26_08.48.31.jpg"), Utc(1348652911));
    EXPECT_EQ(dir.ModTime("Thumbs.db"), 1000000000);
    EXPECT_EQ(dir.AccessTime("2012.09.26_08.48.31.jpg"), nAccess);
}

TEST(DiskJobs, MissingDirectoryIsReportedAsNotOpened)
{
    DiskDir dir;
    Rows rows;
    const RenameJobResult result = ProcessRenameJob(SystemOsLayer(), dir.Text() + u"/missing",
                                                    {0, false, u"", 0}, JobMode::preview, rows);
    EXPECT_FALSE(result.scan.bOpened);
    EXPECT_EQ(result.scan.error.kind, OsErrorKind::gone);
    EXPECT_FALSE(result.scan.error.strText.empty());
}

// The settings file as the platform writes it, with every character.
TEST(DiskProfile, ValuesSurviveAWriteWithEveryCharacter)
{
    DiskDir dir;
    const std::u16string saved = GetProfileName();
    SetProfileName(dir.Text() + u"/Wandeltag.ini");
    OsLayer& os = SystemOsLayer();
    const std::u16string value = u"Bilder für Oma – Ωμέγα 𝄞";
    ASSERT_TRUE(WriteProfileString(os, u"Allg", u"Verz", value));
    ASSERT_TRUE(WriteProfileInt(os, u"Allg", u"MitDateiname", 0));
    EXPECT_EQ(GetProfileString(os, u"Allg", u"Verz"), value);
    EXPECT_EQ(GetProfileInt(os, u"Allg", u"MitDateiname", 1), 0);

    std::ifstream in(dir.Path() / "Wandeltag.ini", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (os.Traits().bSettingsUtf16)
        EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // what the private-profile functions read
    else
        EXPECT_EQ(bytes, "[Allg]\nVerz=" + EncodeUtf8(value) + "\nMitDateiname=0\n");
    SetProfileName(saved);
}

// A file without a byte-order mark, as earlier versions wrote it in the system's narrow
// encoding, is read so, and a write keeps every value.
TEST(DiskProfile, NarrowFileFromBeforeIsReadAndKept)
{
    DiskDir dir;
    const std::u16string saved = GetProfileName();
    SetProfileName(dir.Text() + u"/Wandeltag.ini");
    OsLayer& os = SystemOsLayer();
    const std::string narrow = "Bilder f\xFCr Oma";
    std::ofstream(dir.Path() / "Wandeltag.ini", std::ios::binary)
        << "[Allg]\r\nVerz=" << narrow << "\r\nPostFix=_x\r\n";
    const std::u16string expected = os.DecodeNarrowText(narrow);
    EXPECT_EQ(GetProfileString(os, u"Allg", u"Verz"), expected);
    ASSERT_TRUE(WriteProfileString(os, u"Allg", u"PostFix", u"_ü"));
    EXPECT_EQ(GetProfileString(os, u"Allg", u"Verz"), expected);
    EXPECT_EQ(GetProfileString(os, u"Allg", u"PostFix"), u"_ü");
    SetProfileName(saved);
}

// The settings path as Windows forms it: "\\" between the parts, U3_APP_DATA_PATH as it
// stands, else APPDATA + base name (that last level created), else no file at all (there is
// no config home to fall back to).
class WindowsEnvironment : public OsLayerWrapper {
public:
    WindowsEnvironment() : OsLayerWrapper(SystemOsLayer()) {}
    PlatformTraits Traits() override { return PlatformTraits{kWindowsPaths, false, true, false}; }
    std::optional<std::u16string> GetEnvironmentVariable(std::u16string_view name) override
    {
        const auto it = m_variables.find(std::u16string(name));
        if (it == m_variables.end())
            return std::nullopt;
        return it->second;
    }
    std::u16string GetExecutablePath() override { return u"E:\\Programme\\Foto.exe"; }
    std::map<std::u16string, std::u16string> m_variables;
};

TEST(DiskProfile, WindowsPathRules)
{
    DiskDir dir;
    const std::u16string saved = GetProfileName();
    const std::u16string base = dir.Text() + u"/";
    struct {
        const char* what;
        std::map<std::u16string, std::u16string> variables;
        std::u16string expected;
        std::u16string created;  // a directory the rule creates, or empty
    } const cases[] = {
        {"U3 first",
         {{u"U3_APP_DATA_PATH", base + u"u3"}, {u"APPDATA", base + u"roaming"}},
         base + u"u3\\Foto.ini",
         base + u"u3"},
        {"U3 with a trailing separator",
         {{u"U3_APP_DATA_PATH", base + u"u3b\\"}},
         base + u"u3b\\\\Foto.ini",
         u""},
        {"APPDATA",
         {{u"APPDATA", base + u"roaming"}, {u"U3_APP_DATA_PATH", u""}},
         base + u"roaming\\Foto\\Foto.ini",
         u""},
        {"neither", {{u"HOME", base + u"home"}, {u"XDG_CONFIG_HOME", base + u"xdg"}}, u"", u""},
    };
    fs::create_directory(dir.Path() / "roaming");
    for (const auto& c : cases) {
        WindowsEnvironment os;
        os.m_variables = c.variables;
        SetProfileName(u"previous");
        InitProfileName(os);
        EXPECT_EQ(EncodeUtf8(GetProfileName()), EncodeUtf8(c.expected)) << c.what;
        if (!c.created.empty())
            EXPECT_TRUE(SystemOsLayer().PathExists(c.created)) << c.what;
    }
    // APPDATA's folder for the program is created (its last level only).
    EXPECT_TRUE(SystemOsLayer().PathExists(base + u"roaming\\Foto")) << "APPDATA";
    SetProfileName(saved);
}

}  // namespace
