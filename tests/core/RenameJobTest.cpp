// Tests of the rename job on a real temporary directory: preview and run, counters, refusals
// and failures injected through the OS layer.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/RenameJob.h"
#include "codec/Utf16.h"
#include "platform/OsLayer.h"
#include "support/TempDir.h"

namespace {

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC
constexpr const char* kMayName = "2012.05.01_14.03.09";

std::string Narrow(std::u16string_view text)
{
    return EncodeUtf8(text);
}

// Every name in a directory, sorted.
std::vector<std::string> ListNames(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects what the job reports. Rows and renames as "old -> new" lines, in order.
struct RecordingSink : RenameJobSink {
    void OnScanned(size_t n) override { nScanned = n; }
    void OnPreviewRow(const RescureData& r, const std::u16string& strDate,
                      const std::u16string& strNewName) override
    {
        rows.push_back(Narrow(r.m_strName) + " -> " + Narrow(strNewName));
        dates.push_back(Narrow(strDate));
    }
    void OnFileRenamed(const RescureData& r, const std::u16string& strNewName) override
    {
        rows.push_back(Narrow(r.m_strName) + " -> " + Narrow(strNewName));
    }
    void OnFileKept(const RescureData& r) override
    {
        rows.push_back(Narrow(r.m_strName) + " -> " + Narrow(r.m_strName));
    }
    void OnFileFailed(const RescureData& r, const std::u16string& strMessage) override
    {
        failures.push_back(Narrow(r.m_strName) + ": " + Narrow(strMessage));
    }
    size_t nScanned = 0;
    std::vector<std::string> rows;
    std::vector<std::string> dates;
    std::vector<std::string> failures;
};

class RenameJobTest : public testing::Test {
protected:
    RecordingSink Run(JobMode mode, const NameOptions& options, OsLayer& os = SystemOsLayer())
    {
        RecordingSink sink;
        result = ProcessRenameJob(os, m_dir.PathU16(), options, mode, sink);
        EXPECT_EQ(sink.nScanned, result.nFiles);
        return sink;
    }
    // The preview, then the run: the run must do exactly what the preview showed.
    RecordingSink PreviewThenRun(const NameOptions& options, OsLayer& os = SystemOsLayer())
    {
        const RecordingSink preview = Run(JobMode::preview, options, os);
        RecordingSink run = Run(JobMode::run, options, os);
        std::vector<std::string> shown;
        for (const std::string& row : preview.rows)
            if (row.find("(wird nicht umbenannt") == std::string::npos)
                shown.push_back(row);
        EXPECT_EQ(run.rows, shown);
        return run;
    }

    ScopedTimeZone m_tz{"UTC0"};
    TempDir m_dir;
    RenameJobResult result;
    const NameOptions m_plain{0, false, u"", 0};
};

TEST_F(RenameJobTest, TwoFilesOfOneSecondGetPlainNameAndCounterInPreviewAndRun)
{
    m_dir.AddFile("a.jpg", kMay);
    m_dir.AddFile("b.jpg", kMay);
    const RecordingSink preview = Run(JobMode::preview, m_plain);
    ASSERT_EQ(preview.rows.size(), 2u);
    const std::string first = preview.rows[0].substr(0, 5);
    const std::string second = preview.rows[1].substr(0, 5);
    EXPECT_EQ(preview.rows[0], first + " -> " + kMayName + ".jpg");
    EXPECT_EQ(preview.rows[1], second + " -> " + kMayName + ".1.jpg");
    EXPECT_EQ(preview.dates,
              (std::vector<std::string>{"01.05.2012 14:03:09", "01.05.2012 14:03:09"}));
    EXPECT_EQ(ListNames(m_dir.Path()), (std::vector<std::string>{"a.jpg", "b.jpg"}));

    const RecordingSink run = Run(JobMode::run, m_plain);
    EXPECT_EQ(run.rows, preview.rows);
    EXPECT_EQ(result.nRenamed, 2u);
    EXPECT_EQ(ListNames(m_dir.Path()), (std::vector<std::string>{std::string(kMayName) + ".1.jpg",
                                                                 std::string(kMayName) + ".jpg"}));
}

// Files of one second get their counters in the order of their names, whatever order the
// file system lists them in (ext4 hashes), and case does not change that order.
TEST_F(RenameJobTest, CountersFollowTheNames)
{
    for (const char* name : {"IMG_0004.jpg", "img_0002.jpg", "IMG_0005.jpg", "IMG_0001.jpg",
                             "IMG_0003.jpg"})
        m_dir.AddFile(name, kMay);
    const std::string t(kMayName);
    const std::vector<std::string> expected = {
        "IMG_0001.jpg -> " + t + ".jpg",   "img_0002.jpg -> " + t + ".1.jpg",
        "IMG_0003.jpg -> " + t + ".2.jpg", "IMG_0004.jpg -> " + t + ".3.jpg",
        "IMG_0005.jpg -> " + t + ".4.jpg",
    };
    EXPECT_EQ(Run(JobMode::preview, m_plain).rows, expected);
    EXPECT_EQ(Run(JobMode::run, m_plain).rows, expected);
}

// A listing handed to the job (the command line keeps its own to the end of the process)
// holds the job's records afterwards, whatever it held before, and the job does with them
// what it does with a listing of its own.
TEST_F(RenameJobTest, ListingGivenToTheJobHoldsItsRecordsAfterwards)
{
    TempDir other;
    other.AddFile("stale.jpg", kMay);
    m_dir.AddFile("b.jpg", kMay + 1);
    m_dir.AddFile("a.jpg", kMay);
    const std::string t(kMayName);
    RescureDataArray listing;
    RecordingSink stale;
    ProcessRenameJob(SystemOsLayer(), other.PathU16(), m_plain, JobMode::preview, stale, nullptr,
                     &listing);
    ASSERT_EQ(listing.GetSize(), 1u);
    for (const JobMode mode : {JobMode::preview, JobMode::run}) {
        RecordingSink sink;
        ProcessRenameJob(SystemOsLayer(), m_dir.PathU16(), m_plain, mode, sink, nullptr,
                         &listing);
        EXPECT_EQ(sink.rows, (std::vector<std::string>{"a.jpg -> " + t + ".jpg",
                                                       "b.jpg -> 2012.05.01_14.03.10.jpg"}));
        ASSERT_EQ(listing.GetSize(), 2u);
        EXPECT_EQ(Narrow(listing[0].m_strName), "a.jpg");
        EXPECT_EQ(Narrow(listing[1].m_strName), "b.jpg");
        EXPECT_EQ(listing[1].m_nModSeconds, kMay + 1);  // the run's own status read included
    }
    EXPECT_EQ(ListNames(m_dir.Path()),
              (std::vector<std::string>{t + ".jpg", "2012.05.01_14.03.10.jpg"}));
}

// A file's own name is free for it: a file that already carries the name the rule gives it
// keeps it and counts as unchanged, so a second run over the folder renames nothing. (With
// the old name appended a second run appends it again, by the rule's own making.)
TEST_F(RenameJobTest, SecondRunChangesNothing)
{
    const NameOptions options[] = {
        m_plain,
        {2, false, u"", 0},          // dotted pattern: counters of files without extension
        {4, false, u"_x.y", -3600},  // fixed text with a dot, correction
    };
    for (const NameOptions& o : options) {
        SCOPED_TRACE(o.nFormatIndex);
        TempDir dir;
        for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.JPG", "README",
                                 "readme", "notes.txt"})
            dir.AddFile(name, kMay);
        dir.AddFile("late.jpg", kMay + 1);
        RecordingSink sink;
        const RenameJobResult first = ProcessRenameJob(SystemOsLayer(), dir.PathU16(), o,
                                                       JobMode::run, sink);
        EXPECT_EQ(first.nRenamed, 7u);
        const std::vector<std::string> names = ListNames(dir.Path());

        RecordingSink again;
        const RenameJobResult preview = ProcessRenameJob(SystemOsLayer(), dir.PathU16(), o,
                                                         JobMode::preview, again);
        EXPECT_EQ(preview.nRenamed, 0u);
        EXPECT_EQ(preview.nUnchanged, 7u);
        const RenameJobResult second = ProcessRenameJob(SystemOsLayer(), dir.PathU16(), o,
                                                        JobMode::run, again);
        EXPECT_EQ(second.nRenamed, 0u);
        EXPECT_EQ(second.nUnchanged, 7u);
        EXPECT_EQ(second.nFailed, 0u);
        EXPECT_TRUE(again.failures.empty());
        EXPECT_EQ(ListNames(dir.Path()), names);
    }
}

TEST_F(RenameJobTest, FileCarryingItsOwnTargetKeepsIt)
{
    const std::string plain = std::string(kMayName) + ".JPG";
    m_dir.AddFile(plain, kMay);
    m_dir.AddFile(std::string(kMayName) + ".1.jpg", kMay);  // its own counter name, also kept
    m_dir.AddFile(std::string(kMayName) + ".jpg", kMay);
    const RecordingSink run = PreviewThenRun(m_plain);
    EXPECT_EQ(result.nRenamed, 0u);
    EXPECT_EQ(result.nUnchanged, 3u);
    EXPECT_EQ(ListNames(m_dir.Path()),
              (std::vector<std::string>{std::string(kMayName) + ".1.jpg", plain,
                                        std::string(kMayName) + ".jpg"}));
}

// The counter goes right before the extension the file had, or after the whole name for a
// file without one, so it never splits the date.
TEST_F(RenameJobTest, CounterGoesBeforeTheOldExtension)
{
    const struct {
        const char* file;
        const char* taken;  // a directory under the plain target
        NameOptions options;
        const char* expected;
    } cases[] = {
        {"README", "2012.05.01.14.03.09", {2, false, u"", 0}, "2012.05.01.14.03.09.1"},
        {"README", "2012.05.01_14.03.09", {0, false, u"", 0}, "2012.05.01_14.03.09.1"},
        {"README", "2012.05.01_14.03.09_README", {0, true, u"", 0},
         "2012.05.01_14.03.09_README.1"},
        {"a.b", "2012.05.01_14.03.09_a.b", {0, true, u"", 0}, "2012.05.01_14.03.09_a.1.b"},
        {"x.tar.gz", "2012.05.01_14.03.09.gz", {0, false, u"", 0}, "2012.05.01_14.03.09.1.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        dir.AddFile(c.file, kMay);
        dir.AddDir(c.taken);
        RecordingSink sink;
        ProcessRenameJob(SystemOsLayer(), dir.PathU16(), c.options, JobMode::run, sink);
        EXPECT_EQ(sink.rows, (std::vector<std::string>{std::string(c.file) + " -> " + c.expected}));
    }
}

// The reference: every candidate tested one by one, against the directory as the earlier
// records leave it (a model of the names, filled from the real listing).
std::vector<std::string> ReferenceRows(const std::u16string& dir, const NameOptions& options)
{
    struct ModelOs : OsLayerWrapper {
        ModelOs() : OsLayerWrapper(SystemOsLayer()) {}
        bool PathExists(std::u16string_view path) override
        {
            return paths.count(std::u16string(path));
        }
        std::set<std::u16string> paths;
    } model;
    {
        ScopedDirectory listed(SystemOsLayer(), dir);
        SystemOsLayer().ListDirectory(listed.Handle(), [&](DirEntry& e) {
            model.paths.insert(dir + u"/" + e.strName);
        });
    }
    RescureDataArray records;
    ScanDirectory(SystemOsLayer(), dir, records);
    std::vector<std::string> rows;
    for (const RescureData& r : records) {
        model.paths.erase(r.FullPath());  // its own name is free for the file
        std::u16string target = BuildNewName(r, options);
        // A file the rule named when it had no extension keeps the rule's name as it is.
        const std::u16string_view ext = OldExtension(r.m_strName);
        if (!ext.empty() && target == r.m_strName + std::u16string(ext))
            target = r.m_strName;
        const std::optional<std::u16string> path =
            FindFreePath(model, r.m_strPath + target, OldExtension(r.m_strName));
        model.paths.insert(*path);
        rows.push_back(Narrow(r.m_strName) + " -> " +
                       Narrow(SplitPath(*path, kPosixPaths).strName +
                              SplitPath(*path, kPosixPaths).strExt));
    }
    return rows;
}

TEST_F(RenameJobTest, MixedDirectoryMatchesTestingEveryCounterOnDisk)
{
    // Records that carry counter names of a target free them while the pass goes on (those
    // of another second move away); a later file of that second must get the gap, exactly as
    // one-by-one testing gives it. "1.jpg" and "10.jpg" come first in name order and take
    // counters past the names freed later.
    const std::string t(kMayName);
    for (const std::string& name :
         std::vector<std::string>{"1.jpg", "10.jpg", t + ".jpg", t + ".1.jpg", "a.jpg", "b.jpg",
                                  t + ".4.jpg", "c.jpg", "d.jpg", "e.png", t + ".png", "f.jpg"})
        m_dir.AddFile(name, kMay);
    m_dir.AddFile(t + ".2.jpg", kMay + 5);
    m_dir.AddFile(t + ".5.jpg", kMay - 5);
    m_dir.AddFile("g.jpg", kMay + 1);
    m_dir.AddFile("h.jpg", kMay - 1);
    m_dir.AddDir(t + ".3.jpg");
    const std::vector<std::string> reference = ReferenceRows(m_dir.PathU16(), m_plain);

    const RecordingSink run = PreviewThenRun(m_plain);
    EXPECT_EQ(run.rows, reference);
    EXPECT_EQ(result.nRenamed + result.nUnchanged, 16u);
    EXPECT_EQ(result.nUnchanged, 3u);
    EXPECT_EQ(ListNames(m_dir.Path()).size(), 17u);
}

// Folders drawn at random from names that meet in every way the table knows: targets of a
// few seconds with and without extension, their counter variants (some of them carried by
// files of another second, which move away and leave gaps), and plain names. The preview
// must give the rows of testing every candidate one by one, and the run must do just that.
TEST_F(RenameJobTest, RandomFoldersMatchTestingEveryCounterOnDisk)
{
    const NameOptions dotted{2, false, u"", 0};  // "2012.05.01.14.03.09": counters without ext
    std::vector<std::string> pool = {"a.jpg", "b.jpg", "c", "d", "1.jpg", "10"};
    for (int64_t second = -1; second <= 1; ++second) {
        const std::string ss = second < 1 ? "0" + std::to_string(9 + second) : "10";
        const std::string plain = "2012.05.01_14.03." + ss;
        const std::string dots = "2012.05.01.14.03." + ss;
        for (const std::string& base : {plain + ".jpg", dots})
            pool.push_back(base);
        for (int k = 1; k <= 3; ++k) {
            pool.push_back(plain + "." + std::to_string(k) + ".jpg");
            pool.push_back(dots + "." + std::to_string(k));
        }
    }
    std::mt19937 random(20270105);
    for (int round = 0; round < 500; ++round) {
        const NameOptions& options = round % 2 ? dotted : m_plain;
        for (const std::string& name : ListNames(m_dir.Path()))
            unlink((m_dir.Path() + "/" + name).c_str());
        std::vector<std::string> names = pool;
        std::shuffle(names.begin(), names.end(), random);
        names.resize(3 + random() % 10);
        std::string listed;
        for (const std::string& name : names) {
            m_dir.AddFile(name, kMay - 1 + static_cast<int64_t>(random() % 3));
            listed += " " + name;
        }
        SCOPED_TRACE("round " + std::to_string(round) + ":" + listed);
        const std::vector<std::string> reference = ReferenceRows(m_dir.PathU16(), options);
        const RecordingSink preview = Run(JobMode::preview, options);
        EXPECT_EQ(preview.rows, reference);
        const RecordingSink run = Run(JobMode::run, options);
        EXPECT_EQ(run.rows, reference);
        EXPECT_TRUE(run.failures.empty());
        std::vector<std::string> expected;
        for (const std::string& row : reference) expected.push_back(row.substr(row.find(" -> ") + 4));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListNames(m_dir.Path()), expected);
        if (HasFailure())
            break;
    }
}

// Looks up every name on disk, as on a folder that folds case: the job detects folding by a
// listed name with its ASCII letters in the other case, which this layer reports as there.
// On folders where no two names differ in case only, its answers are those of the disk.
struct LookUpEveryNameOs : OsLayerWrapper {
    LookUpEveryNameOs() : OsLayerWrapper(SystemOsLayer()) {}
    bool NameExists(const DirHandle& dir, std::u16string_view name) override
    {
        ++nLookups;
        std::u16string swapped(name);
        for (char16_t& c : swapped)
            if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z')
                c ^= 0x20;
        return m_target.NameExists(dir, name) || m_target.NameExists(dir, swapped);
    }
    int nLookups = 0;
};

// Creates a file under a chosen name right after the listing, as another program might.
template <class Base>
struct CreatingOs : Base {
    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        const OsError error = Base::ListDirectory(dir, sink);
        if (!created.empty())
            close(open((EncodeUtf8(dir.strPath) + "/" + created).c_str(), O_CREAT | O_WRONLY,
                       0644));
        return error;
    }
    std::string created;
};

// The preview tests new names against the listing it holds; looking every name up on disk
// must give the same rows, and so must the run. A name another program creates between the
// listing and the run is caught by the run's rename, which gives the file the next counter.
TEST_F(RenameJobTest, ListingAnswersAsLookingUpEveryNameOnDisk)
{
    const std::string t(kMayName);
    const struct {
        std::vector<std::string> names;
        std::string created;  // made after the run's listing; empty: none
    } cases[] = {
        {{"a.jpg", "b.jpg", t + ".1.jpg", "c.png"}, ""},
        {{"a.jpg", t + ".jpg", t + ".2.jpg", "b.jpg", "c.jpg"}, ""},
        {{"a.jpg", "b.jpg"}, t + ".jpg"},
        {{"a.jpg", "b.jpg", "c.jpg"}, t + ".1.jpg"},
    };
    for (const auto& c : cases) {
        for (const std::string& name : ListNames(m_dir.Path()))
            unlink((m_dir.Path() + "/" + name).c_str());
        for (const std::string& name : c.names) m_dir.AddFile(name, kMay);

        CreatingOs<LookUpEveryNameOs> onDisk;
        const RecordingSink lookedUp = Run(JobMode::preview, m_plain, onDisk);
        EXPECT_GT(onDisk.nLookups, 0);
        struct CountingOs : CreatingOs<LookUpEveryNameOs> {
            bool NameExists(const DirHandle& dir, std::u16string_view name) override
            {
                ++nLookups;
                return m_target.NameExists(dir, name);
            }
        } listing;
        const RecordingSink preview = Run(JobMode::preview, m_plain, listing);
        EXPECT_EQ(preview.rows, lookedUp.rows);
        EXPECT_LE(listing.nLookups, 1) << "one to learn whether the folder folds case";

        listing.created = c.created;
        const RecordingSink run = Run(JobMode::run, m_plain, listing);
        EXPECT_TRUE(run.failures.empty());
        EXPECT_EQ(ListNames(m_dir.Path()).size(), c.names.size() + !c.created.empty());
        if (c.created.empty()) {
            EXPECT_EQ(run.rows, preview.rows);
            continue;
        }
        // The created name went to nobody; every other file got the preview's name or, where
        // the created name stood in the way, a later counter.
        std::set<std::string> renamed;
        for (const std::string& row : run.rows) renamed.insert(row.substr(row.find(" -> ") + 4));
        EXPECT_FALSE(renamed.count(c.created));
        EXPECT_EQ(renamed.size(), c.names.size());
    }
}

// On a folder that folds case, a name the listing holds in another spelling is taken; the
// listing answers that in memory, with no lookup on disk beyond the one that tells the folder
// folds. (Letters beyond ASCII fold too, as the listing's order folds them.)
TEST_F(RenameJobTest, FoldingFolderFindsOtherSpellingsInTheListing)
{
    const std::string t(kMayName);
    const struct {
        std::string ext;  // of the file to rename; the listing also holds t + ".jpg"
        std::string folding, sensitive;
    } cases[] = {
        {".JPG", t + ".1.JPG", t + ".JPG"},
        {".Jpg", t + ".1.Jpg", t + ".Jpg"},
        {".png", t + ".png", t + ".png"},
    };
    for (const auto& c : cases) {
        for (const std::string& name : ListNames(m_dir.Path()))
            unlink((m_dir.Path() + "/" + name).c_str());
        m_dir.AddFile(t + ".jpg", kMay);  // already named by the rule: keeps its name
        m_dir.AddFile("\xC3\xA4" + c.ext, kMay);

        LookUpEveryNameOs folding;
        const RecordingSink folded = Run(JobMode::preview, m_plain, folding);
        EXPECT_EQ(folded.rows.back(), "\xC3\xA4" + c.ext + " -> " + c.folding);
        EXPECT_LE(folding.nLookups, 1) << "one to learn whether the folder folds case";

        const RecordingSink sensitive = Run(JobMode::preview, m_plain);
        EXPECT_EQ(sensitive.rows.back(), "\xC3\xA4" + c.ext + " -> " + c.sensitive);
    }
    // A listed folder whose name differs from a target only beyond ASCII holds that target on a
    // folding folder.
    for (const std::string& name : ListNames(m_dir.Path()))
        unlink((m_dir.Path() + "/" + name).c_str());
    ASSERT_EQ(mkdir((m_dir.Path() + "/" + t + "_\xC3\xA4.jpg").c_str(), 0755), 0);
    m_dir.AddFile("x.jpg", kMay);
    const NameOptions suffix{0, false, u"_\u00C4", 0};
    LookUpEveryNameOs folding;
    EXPECT_EQ(Run(JobMode::preview, suffix, folding).rows.back(),
              "x.jpg -> " + t + "_\xC3\x84.1.jpg");
    EXPECT_EQ(Run(JobMode::preview, suffix).rows.back(), "x.jpg -> " + t + "_\xC3\x84.jpg");
}

TEST_F(RenameJobTest, FiveThousandFilesOfOneSecondNeedLinearLookups)
{
    constexpr int n = 5000;
    for (int i = 0; i < n; ++i) m_dir.AddFile("f" + std::to_string(i) + ".jpg", kMay);
    struct CountingOs : OsLayerWrapper {
        CountingOs() : OsLayerWrapper(SystemOsLayer()) {}
        bool NameExists(const DirHandle& dir, std::u16string_view name) override
        {
            ++nCalls;
            return m_target.NameExists(dir, name);
        }
        int nCalls = 0;
    } os;

    for (JobMode mode : {JobMode::preview, JobMode::run}) {
        os.nCalls = 0;
        const RecordingSink sink = Run(mode, m_plain, os);
        ASSERT_EQ(sink.rows.size(), static_cast<size_t>(n));
        std::set<std::string> got;
        for (const std::string& row : sink.rows) got.insert(row.substr(row.find(" -> ") + 4));
        std::set<std::string> expected = {std::string(kMayName) + ".jpg"};
        for (int k = 1; k < n; ++k)
            expected.insert(std::string(kMayName) + "." + std::to_string(k) + ".jpg");
        EXPECT_EQ(got, expected);
        EXPECT_LE(os.nCalls, 2 * n) << "lookups on disk";
    }
    EXPECT_EQ(ListNames(m_dir.Path()).size(), static_cast<size_t>(n));
}

// Makes the rename of chosen sources fail with an error code.
struct FailingRenameOs : OsLayerWrapper {
    FailingRenameOs() : OsLayerWrapper(SystemOsLayer()) {}
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        const std::u16string name(from);
        if (failing.count(name))
            return m_target.ErrorOf(failing[name], name);
        return m_target.RenameNoReplace(dir, from, to);
    }
    std::map<std::u16string, OsErrorKind> failing;
};

TEST_F(RenameJobTest, FailedRenameIsReportedOnceWithTheSystemTextAndTheRunGoesOn)
{
    m_dir.AddFile("a.jpg", kMay);
    m_dir.AddFile("b.jpg", kMay + 1);
    m_dir.AddFile("c.jpg", kMay + 2);
    FailingRenameOs os;
    os.failing[u"b.jpg"] = OsErrorKind::accessDenied;
    const RecordingSink run = Run(JobMode::run, m_plain, os);
    EXPECT_EQ(run.failures,
              (std::vector<std::string>{"b.jpg: " + Narrow(SystemOsLayer().ErrorOf(OsErrorKind::accessDenied, {}).strText)}));
    EXPECT_EQ(result.nRenamed, 2u);
    EXPECT_EQ(result.nFailed, 1u);
    EXPECT_EQ(
        ListNames(m_dir.Path()),
        (std::vector<std::string>{"2012.05.01_14.03.09.jpg", "2012.05.01_14.03.11.jpg", "b.jpg"}));
}

// Another program creates the target between the lookup and the rename.
struct RacingOs : OsLayerWrapper {
    explicit RacingOs(int nRaces) : OsLayerWrapper(SystemOsLayer()), nRacesLeft(nRaces) {}
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        if (nRacesLeft-- > 0) {
            const std::string path = EncodeUtf8(dir.strPath) + "/" + EncodeUtf8(to);
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd >= 0) {
                (void)!write(fd, "other", 5);
                close(fd);
            }
        }
        return m_target.RenameNoReplace(dir, from, to);
    }
    int nRacesLeft;
};

TEST_F(RenameJobTest, NameTakenBetweenLookupAndRenameTakesTheNextCounter)
{
    m_dir.AddFile("x.jpg", kMay, -1, "mine");
    RacingOs os(2);
    const RecordingSink run = Run(JobMode::run, m_plain, os);
    EXPECT_TRUE(run.failures.empty());
    EXPECT_EQ(run.rows, (std::vector<std::string>{"x.jpg -> 2012.05.01_14.03.09.2.jpg"}));
    EXPECT_EQ(ReadAll(m_dir / "2012.05.01_14.03.09.jpg"), "other");
    EXPECT_EQ(ReadAll(m_dir / "2012.05.01_14.03.09.1.jpg"), "other");
    EXPECT_EQ(ReadAll(m_dir / "2012.05.01_14.03.09.2.jpg"), "mine");
}

TEST_F(RenameJobTest, NameTakenAtEveryRenameEndsInAFailureNotAnEndlessRun)
{
    m_dir.AddFile("x.jpg", kMay, -1, "mine");
    m_dir.AddFile("y.jpg", kMay + 1, -1, "mine too");
    RacingOs os(1 << 20);
    const RecordingSink run = Run(JobMode::run, m_plain, os);
    ASSERT_EQ(run.failures.size(), 2u);
    EXPECT_EQ(run.failures[0].substr(0, 6), "x.jpg:");
    EXPECT_NE(run.failures[0].find(Narrow(SystemOsLayer().ErrorOf(OsErrorKind::exists, {}).strText)),
              std::string::npos);
    EXPECT_EQ(ReadAll(m_dir / "x.jpg"), "mine");
    EXPECT_EQ(ReadAll(m_dir / "y.jpg"), "mine too");
}

struct RefusedCase {
    const char* label;
    std::u16string_view postFix;
    int nFormatIndex;
    bool bMitDateiname;
    const char* fileName;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c)
{
    return os << c.label;
}

class RefusedNameTest : public RenameJobTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedNameTest, FileKeepsItsNameAndNothingLeavesTheDirectory)
{
    const RefusedCase& c = GetParam();
    const std::string sub = "sub";
    m_dir.AddDir(sub);
    m_dir.AddFile(c.fileName, kMay);
    const std::vector<std::string> before = ListNames(m_dir.Path());
    const NameOptions options{c.nFormatIndex, c.bMitDateiname, std::u16string(c.postFix), 0};

    const RecordingSink preview = Run(JobMode::preview, options);
    EXPECT_EQ(preview.rows, (std::vector<std::string>{std::string(c.fileName) + " -> " +
                                                      Narrow(kNotRenamedInvalidName)}));
    const RecordingSink run = Run(JobMode::run, options);
    EXPECT_EQ(run.failures, (std::vector<std::string>{std::string(c.fileName) + ": " +
                                                      Narrow(kMessageInvalidName)}));
    EXPECT_EQ(result.nRenamed, 0u);
    EXPECT_EQ(ListNames(m_dir.Path()), before);
    EXPECT_TRUE(ListNames(m_dir / sub).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedNameTest,
    testing::Values(RefusedCase{"slash_into_subdirectory", u"/../sub/x", 0, false, "a.jpg"},
                    RefusedCase{"slash_at_end", u"/", 0, false, "a"},
                    RefusedCase{"nul", std::u16string_view(u"x\0y", 3), 0, false, "a.jpg"},
                    RefusedCase{"empty_name", u"", -1, false, "README"},
                    RefusedCase{"dot", u".", -1, false, "README"},
                    RefusedCase{"dotdot", u"..", -1, false, "README"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

// A file without a usable date keeps its name whatever the options: its time could not be
// read (the message is the system's reason), the correction moves it past the year 9999, or
// the pattern is empty (text typed into the pattern box), where the name would still have
// stood for the date.
TEST_F(RenameJobTest, InvalidOrOutOfRangeDateIsNeverRenamed)
{
    m_dir.AddSymlink("dangling.jpg", "missing");
    // The link's target is missing: the system's text for that.
    const std::string unreadable = Narrow(SystemOsLayer().ErrorOf(OsErrorKind::gone, {}).strText);
    // Lists every file with the last second of the year 9999.
    struct LateOs : OsLayerWrapper {
        LateOs() : OsLayerWrapper(SystemOsLayer()) {}
        OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
        {
            return m_target.ListDirectory(dir, [&](DirEntry& e) {
                e.bTimeValid = true;
                e.nTimeError = 0;
                e.nModSeconds = 253402300799;  // 9999-12-31 23:59:59 UTC
                sink(e);
            });
        }
    } late;
    const struct {
        const char* label;
        OsLayer& os;
        NameOptions options;
        std::string message;
    } cases[] = {
        {"unreadable time", SystemOsLayer(), m_plain, unreadable},
        {"unreadable time, no pattern", SystemOsLayer(), {-1, true, u"", 0}, unreadable},
        {"unreadable time, typed pattern", SystemOsLayer(), {-1, false, u"_zukunft_Urlaub", 0},
         unreadable},
        {"past 9999", late, {0, false, u"", 1}, Narrow(kMessageInvalidDate)},
        {"past 9999, no pattern", late, {-1, true, u"_x", 1}, Narrow(kMessageInvalidDate)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const RecordingSink preview = Run(JobMode::preview, c.options, c.os);
        EXPECT_EQ(preview.rows,
                  (std::vector<std::string>{"dangling.jpg -> " + Narrow(kNotRenamedInvalidDate)}));
        const RecordingSink run = Run(JobMode::run, c.options, c.os);
        EXPECT_EQ(run.failures, (std::vector<std::string>{"dangling.jpg: " + c.message}));
        EXPECT_EQ(result.nRenamed, 0u);
        EXPECT_EQ(ListNames(m_dir.Path()), (std::vector<std::string>{"dangling.jpg"}));
    }
    // The last second itself is a date like any other.
    const RecordingSink lastSecond = Run(JobMode::preview, m_plain, late);
    EXPECT_EQ(lastSecond.rows,
              (std::vector<std::string>{"dangling.jpg -> 9999.12.31_23.59.59.jpg"}));
}

TEST_F(RenameJobTest, UndecodableByteOfTheOldNameIsKept)
{
    m_dir.AddFile("caf\xFF.jpg", kMay);
    const RecordingSink run = PreviewThenRun({4, true, u"", 0});
    EXPECT_EQ(ListNames(m_dir.Path()), (std::vector<std::string>{"20120501140309_caf\xFF.jpg"}));
}

TEST_F(RenameJobTest, MissingOrEmptyDirectoryScansNothing)
{
    for (const std::u16string& dir : {std::u16string(), m_dir.PathU16() + u"/missing"}) {
        RecordingSink sink;
        sink.nScanned = 99;
        result = ProcessRenameJob(SystemOsLayer(), dir, m_plain, JobMode::run, sink);
        EXPECT_EQ(sink.nScanned, 0u);
        EXPECT_EQ(result.nFiles + result.nRenamed + result.nFailed, 0u);
    }
}

TEST(FindFreePathTest, RealDirectoryEntriesCountAsTaken)
{
    TempDir dir;
    dir.AddFile("a.JPG", 0);
    dir.AddDir("a.1.JPG");
    dir.AddSymlink("a.2.JPG", "missing");  // a dangling link is taken too
    EXPECT_EQ(FindFreePath(SystemOsLayer(), dir.PathU16() + u"/a.JPG", u".JPG"),
              dir.PathU16() + u"/a.3.JPG");
}

}  // namespace
