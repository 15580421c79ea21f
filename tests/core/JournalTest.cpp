// The run journal and undo on real temporary folders through the system's layer, on every
// platform (under Wine too): the folders are made with the standard library only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "codec/Utf16.h"
#include "core/Journal.h"
#include "core/RenameJob.h"
#include "core/SetDateJob.h"
#include "core/Undo.h"
#include "platform/LinkRename.h"
#include "platform/OsLayer.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A folder for the files and one for the journal, both removed afterwards.
class Folders {
public:
    Folders()
    {
        static int nCounter = 0;
        for (;;) {
            m_root =
                fs::temp_directory_path() / ("wandeltag-journal-" + std::to_string(std::rand()) +
                                             "-" + std::to_string(++nCounter));
            if (fs::create_directory(m_root))
                break;
        }
        fs::create_directory(m_root / "files");
        fs::create_directory(m_root / "journal");
    }
    ~Folders()
    {
        std::error_code error;
        fs::remove_all(m_root, error);
    }

    std::u16string Dir() const { return DecodeUtf8(Utf8(m_root / "files")); }
    std::u16string JournalDir() const { return DecodeUtf8(Utf8(m_root / "journal")); }

    void AddFile(const std::string& name, const std::string& content, int64_t nModSeconds = 0)
    {
        std::ofstream(m_root / "files" / name, std::ios::binary) << content;
        if (nModSeconds != 0)
            SetTime(name, nModSeconds);
    }
    void SetTime(const std::string& name, int64_t nModSeconds)
    {
        ScopedDirectory dir(SystemOsLayer(), Dir());
        ASSERT_FALSE(SystemOsLayer()
                         .SetModificationTime(dir.Handle(), DecodeUtf8(name), nModSeconds)
                         .Failed())
            << name;
    }
    int64_t ModTime(const std::string& name) const
    {
        FileTimes times;
        EXPECT_FALSE(
            SystemOsLayer().GetFileTimes(DecodeUtf8(Utf8(m_root / "files" / name)), times).Failed())
            << name;
        return times.nModSeconds;
    }
    // Name -> content of every file in the folder.
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> contents;
        for (const auto& entry : fs::directory_iterator(m_root / "files")) {
            std::ifstream in(entry.path(), std::ios::binary);
            contents[Utf8(entry.path().filename())].assign(std::istreambuf_iterator<char>(in), {});
        }
        return contents;
    }
    std::vector<JournalRun> Runs() const { return ListJournalRuns(SystemOsLayer(), JournalDir()); }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

struct UndoLines : UndoSink {
    void OnRestored(std::u16string_view from, std::u16string_view to) override
    {
        restored.push_back(EncodeUtf8(from) + (to.empty() ? "" : " -> " + EncodeUtf8(to)));
    }
    void OnSecondNameRemoved(std::u16string_view name) override
    {
        removed.push_back(EncodeUtf8(name));
    }
    void OnLeftAlone(std::u16string_view name, std::u16string_view reason) override
    {
        leftAlone.push_back(EncodeUtf8(name) + ": " + EncodeUtf8(reason));
    }
    std::vector<std::string> restored, removed, leftAlone;
};

struct NoRows : RenameJobSink, SetDateSink {
    void OnFileFailed(const RescureData& r, const std::u16string& strMessage) override
    {
        failures.push_back(EncodeUtf8(r.m_strName) + ": " + EncodeUtf8(strMessage));
    }
    std::vector<std::string> failures;
};

// 2012-05-01 14:03:09 UTC and others of distinct seconds.
constexpr int64_t kMay2012 = 1335880989;

UndoResult Undo(Folders& folders, const JournalRun& run, UndoLines& lines,
                JobMode mode = JobMode::run)
{
    RunJournal journal(SystemOsLayer(), folders.JournalDir(), run.job, run.strDir, run.nNumber);
    return UndoRun(SystemOsLayer(), run, mode, lines, mode == JobMode::run ? &journal : nullptr);
}

TEST(Journal, RenameRunIsJournalledAndUndoneToTheOldNamesAndContents)
{
    Folders folders;
    const std::map<std::string, std::string> before = {
        {"IMG_0001.JPG", "one"}, {"IMG_0002.JPG", "two"}, {"notes", "three"}};
    int64_t nTime = kMay2012;
    for (const auto& [name, content] : before) folders.AddFile(name, content, nTime += 61);

    NoRows rows;
    {
        RunJournal journal(SystemOsLayer(), folders.JournalDir(), JournalJob::rename,
                           folders.Dir());
        ProcessRenameJob(SystemOsLayer(), folders.Dir(), {0, false, u"", 0}, JobMode::run, rows,
                         &journal);
    }
    EXPECT_TRUE(rows.failures.empty());
    ASSERT_NE(folders.Contents(), before);

    std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const JournalRun run = runs[0];
    EXPECT_EQ(run.job, JournalJob::rename);
    EXPECT_EQ(run.strDir, folders.Dir());
    EXPECT_TRUE(run.bEnded);
    EXPECT_EQ(run.ChangedCount(), 3u);
    for (const JournalEntry& entry : run.entries)
        EXPECT_EQ(folders.Contents().at(EncodeUtf8(entry.strNewName)),
                  before.at(EncodeUtf8(entry.strName)));

    // The dry run reports what the undo does and changes nothing.
    UndoLines dry;
    EXPECT_EQ(Undo(folders, run, dry, JobMode::preview).nRestored, 3u);
    EXPECT_NE(folders.Contents(), before);

    UndoLines lines;
    const UndoResult result = Undo(folders, run, lines);
    EXPECT_EQ(result.nRestored, 3u);
    EXPECT_EQ(result.nLeftAlone, 0u);
    EXPECT_EQ(lines.restored, dry.restored);
    EXPECT_EQ(folders.Contents(), before);

    // The undo is a run of its own, and undoing it renames the files again.
    runs = folders.Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].nUndoneRun, run.nNumber);
    EXPECT_EQ(runs[1].ChangedCount(), 3u);
    UndoLines redo;
    EXPECT_EQ(Undo(folders, runs[1], redo).nRestored, 3u);
    for (const JournalEntry& entry : run.entries)
        EXPECT_TRUE(folders.Contents().count(EncodeUtf8(entry.strNewName)));
}

// An undo stopped between two files leaves the rest as the run left them, and a later undo
// of the same run takes back those.
TEST(Journal, StoppedUndoLeavesTheRestForALaterOne)
{
    Folders folders;
    for (int i = 0; i < 3; ++i)
        folders.AddFile("IMG_000" + std::to_string(i) + ".JPG", std::to_string(i), kMay2012 + i);
    NoRows rows;
    {
        RunJournal journal(SystemOsLayer(), folders.JournalDir(), JournalJob::rename,
                           folders.Dir());
        ProcessRenameJob(SystemOsLayer(), folders.Dir(), {0, false, u"", 0}, JobMode::run, rows,
                         &journal);
    }
    const JournalRun run = folders.Runs().at(0);
    ASSERT_EQ(run.entries.size(), 3u);

    struct StopAfterOne : UndoLines {
        bool GoOn(size_t nDone, size_t nAll, std::u16string_view name) override
        {
            asked.push_back(std::to_string(nDone) + "/" + std::to_string(nAll) + " " +
                            EncodeUtf8(name));
            return nDone < 1;
        }
        std::vector<std::string> asked;
    } stop;
    const UndoResult stopped = Undo(folders, run, stop);
    EXPECT_EQ(stopped.nRestored, 1u);
    EXPECT_EQ(stopped.nNotDone, 2u);
    // Asked before each file, backwards through the run, with the name the run left it.
    EXPECT_EQ(stop.asked, (std::vector<std::string>{"0/3 " + EncodeUtf8(run.entries[2].strNewName),
                                                    "1/3 " + EncodeUtf8(run.entries[1].strNewName)}));
    EXPECT_TRUE(folders.Contents().count(EncodeUtf8(run.entries[2].strName)));
    EXPECT_TRUE(folders.Contents().count(EncodeUtf8(run.entries[0].strNewName)));

    UndoLines rest;
    const UndoResult finished = Undo(folders, run, rest);
    EXPECT_EQ(finished.nRestored, 2u);
    EXPECT_EQ(finished.nLeftAlone, 0u);
    EXPECT_EQ(finished.nNotReached, 1u);  // the one the stopped undo took back already
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{
                                      {"IMG_0000.JPG", "0"}, {"IMG_0001.JPG", "1"}, {"IMG_0002.JPG", "2"}}));
}

TEST(Journal, SetDateRunIsUndoneToTheOldTimes)
{
    Folders folders;
    folders.AddFile("2001.02.03_04.05.06.jpg", "a", kMay2012);
    folders.AddFile("2002.02.03_04.05.06.jpg", "b", kMay2012 + 1);
    folders.AddFile("no date.txt", "c", kMay2012 + 2);
    NoRows rows;
    {
        RunJournal journal(SystemOsLayer(), folders.JournalDir(), JournalJob::setDate,
                           folders.Dir());
        ProcessSetDateJob(SystemOsLayer(), folders.Dir(), 0, JobMode::run, rows, &journal);
    }
    ASSERT_NE(folders.ModTime("2001.02.03_04.05.06.jpg"), kMay2012);
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].ChangedCount(), 2u);  // the file without a date was never written

    UndoLines lines;
    const UndoResult result = Undo(folders, runs[0], lines);
    EXPECT_EQ(result.nRestored, 2u);
    EXPECT_TRUE(lines.leftAlone.empty());
    EXPECT_EQ(folders.ModTime("2001.02.03_04.05.06.jpg"), kMay2012);
    EXPECT_EQ(folders.ModTime("2002.02.03_04.05.06.jpg"), kMay2012 + 1);
    EXPECT_EQ(folders.ModTime("no date.txt"), kMay2012 + 2);
}

// A set-date run over files that already have their times counts them but records nothing:
// it leaves no journal, and the undo offered stays that of the run that set the times. In a
// mixed folder only the file it changed is recorded.
TEST(Journal, SetDateRunOverFilesAtTheirTimesLeavesNothingToUndo)
{
    Folders folders;
    folders.AddFile("2001.02.03_04.05.06.jpg", "a", kMay2012);
    folders.AddFile("2002.02.03_04.05.06.jpg", "b", kMay2012 + 1);
    auto run = [&] {
        NoRows rows;
        RunJournal journal(SystemOsLayer(), folders.JournalDir(), JournalJob::setDate,
                           folders.Dir());
        return ProcessSetDateJob(SystemOsLayer(), folders.Dir(), 0, JobMode::run, rows, &journal)
            .nChanged;
    };
    EXPECT_EQ(run(), 2u);
    ASSERT_EQ(folders.Runs().size(), 1u);
    EXPECT_EQ(folders.Runs()[0].ChangedCount(), 2u);
    EXPECT_EQ(run(), 2u);  // written and counted as before
    EXPECT_EQ(folders.Runs().size(), 1u);

    folders.SetTime("2002.02.03_04.05.06.jpg", kMay2012);
    EXPECT_EQ(run(), 2u);
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(runs[1].entries.size(), 1u);
    EXPECT_EQ(EncodeUtf8(runs[1].entries[0].strName), "2002.02.03_04.05.06.jpg");
    EXPECT_EQ(runs[1].entries[0].nOldSeconds, kMay2012);
}

// A file changed after the run stays as it is, and undo says why; nothing is replaced.
TEST(Journal, UndoLeavesAloneWhatChangedSinceTheRunAndSaysWhy)
{
    Folders folders;
    folders.AddFile("a", "a");
    folders.AddFile("b", "b");
    folders.AddFile("c", "c");
    folders.AddFile("t1", "t1", kMay2012);
    folders.AddFile("t2", "t2", kMay2012);
    folders.AddFile("t3", "t3", kMay2012);
    OsLayer& os = SystemOsLayer();
    {
        // A run as the jobs make it: each record before its operation.
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ScopedDirectory dir(os, folders.Dir());
        for (const char16_t* name : {u"a", u"b", u"c"}) {
            const std::u16string newName = std::u16string(name) + u"-neu";
            ASSERT_TRUE(journal.BeforeRename(name, newName));
            ASSERT_FALSE(os.RenameNoReplace(dir.Handle(), name, newName).Failed());
        }
    }
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::setDate, folders.Dir());
        ScopedDirectory dir(os, folders.Dir());
        for (const char16_t* name : {u"t1", u"t2", u"t3"}) {
            ASSERT_TRUE(journal.BeforeSetTime(name, kMay2012, kMay2012 + 3600));
            ASSERT_FALSE(os.SetModificationTime(dir.Handle(), name, kMay2012 + 3600).Failed());
        }
    }
    folders.AddFile("a", "someone else's");  // the old name is taken again
    fs::rename(folders.Root() / "files" / "b-neu", folders.Root() / "files" / "b-user");
    folders.SetTime("t2", kMay2012 + 7200);  // re-dated since
    fs::remove(folders.Root() / "files" / "t3");

    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 2u);
    UndoLines renames;
    const UndoResult renameResult = Undo(folders, runs[0], renames);
    EXPECT_EQ(renames.restored, (std::vector<std::string>{"c-neu -> c"}));
    EXPECT_EQ(renames.leftAlone,
              (std::vector<std::string>{"b-neu: " + EncodeUtf8(kUndoRenamedAway),
                                        "a-neu: " + EncodeUtf8(kUndoOldNameTaken)}));
    EXPECT_EQ(renameResult.nLeftAlone, 2u);
    EXPECT_EQ(folders.Contents().at("a"), "someone else's");
    EXPECT_EQ(folders.Contents().at("a-neu"), "a");

    UndoLines times;
    Undo(folders, runs[1], times);
    EXPECT_EQ(times.restored, (std::vector<std::string>{"t1"}));
    EXPECT_EQ(times.leftAlone, (std::vector<std::string>{"t3: " + EncodeUtf8(kUndoFileGone),
                                                         "t2: " + EncodeUtf8(kUndoTimeChanged)}));
    EXPECT_EQ(folders.ModTime("t1"), kMay2012);
    EXPECT_EQ(folders.ModTime("t2"), kMay2012 + 7200);
}

// A run cut off after its records and before some of their operations: the files it reached
// go back, the ones it had not reached are quietly left, a failed operation is not undone, and
// a name that one file gave up and another took in the same run is free again in time.
TEST(Journal, UndoOfACutOffRunWithAChainOfNames)
{
    Folders folders;
    folders.AddFile("x", "x");
    folders.AddFile("y", "y");
    folders.AddFile("z", "z");
    folders.AddFile("taken", "taken");
    OsLayer& os = SystemOsLayer();
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ScopedDirectory dir(os, folders.Dir());
        ASSERT_TRUE(journal.BeforeRename(u"x", u"w"));
        ASSERT_FALSE(os.RenameNoReplace(dir.Handle(), u"x", u"w").Failed());
        ASSERT_TRUE(journal.BeforeRename(u"y", u"x"));  // y takes the name x gave up
        ASSERT_FALSE(os.RenameNoReplace(dir.Handle(), u"y", u"x").Failed());
        ASSERT_TRUE(journal.BeforeRename(u"z", u"taken"));
        ASSERT_TRUE(os.RenameNoReplace(dir.Handle(), u"z", u"taken").Failed());
        journal.Failed();
        ASSERT_TRUE(journal.BeforeRename(u"z", u"v"));  // the kill came before this rename
    }
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 1u);
    UndoLines dry;
    Undo(folders, runs[0], dry, JobMode::preview);
    UndoLines lines;
    const UndoResult result = Undo(folders, runs[0], lines);
    EXPECT_EQ(lines.restored, (std::vector<std::string>{"x -> y", "w -> x"}));
    EXPECT_EQ(dry.restored, lines.restored);  // the dry run frees the names as the undo does
    EXPECT_EQ(dry.leftAlone, lines.leftAlone);
    EXPECT_TRUE(lines.leftAlone.empty());
    EXPECT_EQ(result.nNotReached, 2u);
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{
                                      {"x", "x"}, {"y", "y"}, {"z", "z"}, {"taken", "taken"}}));
}

// A rename by link and unlink cut off between the two leaves one file under both names; undo
// removes the second name and nothing else.
TEST(Journal, UndoRemovesTheSecondNameOfARenameCutOffBetweenLinkAndUnlink)
{
    Folders folders;
    folders.AddFile("photo", "content");
    folders.AddFile("other", "other");
    fs::create_hard_link(folders.Root() / "files" / "photo", folders.Root() / "files" / "new");
    OsLayer& os = SystemOsLayer();
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ASSERT_TRUE(journal.BeforeRename(u"photo", u"new"));
        ASSERT_TRUE(journal.BeforeRename(u"other", u"new2"));
    }
    // Another file under the second name is no leftover: it stays.
    folders.AddFile("new2", "not a link");
    UndoLines lines;
    Undo(folders, folders.Runs()[0], lines);
    EXPECT_EQ(lines.removed, (std::vector<std::string>{"new"}));
    EXPECT_EQ(lines.leftAlone,
              (std::vector<std::string>{"new2: " + EncodeUtf8(kUndoOldNameTaken)}));
    EXPECT_EQ(folders.Contents(),
              (std::map<std::string, std::string>{
                  {"photo", "content"}, {"other", "other"}, {"new2", "not a link"}}));
}

// A rename of the run, journalled before it is done as the run does it.
void JournalledRename(RunJournal& journal, ScopedDirectory& dir, std::u16string_view from,
                      std::u16string_view to)
{
    ASSERT_TRUE(journal.BeforeRename(from, to));
    ASSERT_FALSE(SystemOsLayer().RenameNoReplace(dir.Handle(), from, to).Failed());
}

// The journal file of the folder's only run as a kill leaves it: without its end record.
void CutOffEnd(const Folders& folders)
{
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 1u);
    const fs::path path = fs::path(
        std::u8string(reinterpret_cast<const char8_t*>(EncodeUtf8(runs[0].strFile).c_str())));
    fs::resize_file(path, fs::file_size(path) - 17);  // length, CRC, 'E', its place
    ASSERT_FALSE(folders.Runs()[0].bEnded);
}

// The start of a front end finishes a rename by link and unlink that a kill cut off between
// its two steps, once, and removes nothing but the old name of that very file.
TEST(Journal, StartFinishesARenameCutOffBetweenLinkAndUnlink)
{
    enum class UnderOld { sameFile, otherFile, nothing };
    struct Case {
        const char* pName;
        bool bEnded;
        UnderOld underOld;
        size_t nRemoved;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"cut off", false, UnderOld::sameFile, 1, {{"done", "first"}, {"new", "photo"}}},
        {"saved anew under the old name",
         false,
         UnderOld::otherFile,
         0,
         {{"done", "first"}, {"new", "photo"}, {"old", "saved anew"}}},
        {"cut off before the link",
         false,
         UnderOld::nothing,
         0,
         {{"done", "first"}, {"old", "photo"}}},
        {"finished run",
         true,
         UnderOld::sameFile,
         0,
         {{"done", "first"}, {"new", "photo"}, {"old", "photo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Folders folders;
        folders.AddFile("first", "first");
        folders.AddFile("old", "photo");
        const fs::path files = folders.Root() / "files";
        OsLayer& os = SystemOsLayer();
        {
            RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
            ScopedDirectory dir(os, folders.Dir());
            JournalledRename(journal, dir, u"first", u"done");
            ASSERT_TRUE(journal.BeforeRename(u"old", u"new"));
            if (c.underOld == UnderOld::sameFile) {
                fs::create_hard_link(files / "old", files / "new");
            } else if (c.underOld == UnderOld::otherFile) {
                fs::rename(files / "old", files / "new");
                folders.AddFile("old", "saved anew");
            }
        }
        if (!c.bEnded)
            CutOffEnd(folders);

        const RecoveryResult result = RecoverCutOffRuns(os, folders.JournalDir());
        // An ended run is known by its last record and not read at all.
        EXPECT_EQ(result.nRunsExamined, c.bEnded ? 0u : 1u);
        EXPECT_EQ(result.nNamesRemoved, c.nRemoved);
        EXPECT_EQ(folders.Contents(), c.after);

        // Once only: the next start does not look at the run again, even where both names
        // are one file once more.
        if (!fs::exists(files / "old") && fs::exists(files / "new"))
            fs::create_hard_link(files / "new", files / "old");
        const std::map<std::string, std::string> before = folders.Contents();
        const RecoveryResult again = RecoverCutOffRuns(os, folders.JournalDir());
        EXPECT_EQ(again.nRunsExamined, 0u);
        EXPECT_EQ(again.nNamesRemoved, 0u);
        EXPECT_EQ(folders.Contents(), before);
    }
}

// The end record as journals had it before it carried its place: such a run is read once at
// a start, found ended and marked, and not read again.
TEST(Journal, RunEndedWithoutThePlaceOfItsEndIsExaminedOnce)
{
    Folders folders;
    folders.AddFile("old", "photo");
    OsLayer& os = SystemOsLayer();
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ScopedDirectory dir(os, folders.Dir());
        JournalledRename(journal, dir, u"old", u"new");
    }
    const fs::path path = fs::path(std::u8string(
        reinterpret_cast<const char8_t*>(EncodeUtf8(folders.Runs()[0].strFile).c_str())));
    fs::resize_file(path, fs::file_size(path) - 17);
    const std::string oldEnd{"\x01\x00\x00\x00", 4};
    const uint32_t nCrc = Crc32("E");
    std::string frame = oldEnd;
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((nCrc >> (8 * i)) & 0xFF));
    frame.push_back('E');
    std::ofstream(path, std::ios::binary | std::ios::app) << frame;
    ASSERT_TRUE(folders.Runs()[0].bEnded);

    EXPECT_EQ(RecoverCutOffRuns(os, folders.JournalDir()).nRunsExamined, 1u);
    EXPECT_EQ(RecoverCutOffRuns(os, folders.JournalDir()).nRunsExamined, 0u);
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{{"new", "photo"}}));
}

// A run whose folder is out of reach at a start (a share, a stick) is mended at a later start
// that reaches it.
TEST(Journal, RunInAFolderOutOfReachIsMendedWhenItIsBack)
{
    Folders folders;
    folders.AddFile("old", "photo");
    const fs::path files = folders.Root() / "files";
    {
        RunJournal journal(SystemOsLayer(), folders.JournalDir(), JournalJob::rename,
                           folders.Dir());
        ASSERT_TRUE(journal.BeforeRename(u"old", u"new"));
        fs::create_hard_link(files / "old", files / "new");
    }
    CutOffEnd(folders);
    fs::rename(files, folders.Root() / "away");
    EXPECT_EQ(RecoverCutOffRuns(SystemOsLayer(), folders.JournalDir()).nNamesRemoved, 0u);
    fs::rename(folders.Root() / "away", files);
    const RecoveryResult result = RecoverCutOffRuns(SystemOsLayer(), folders.JournalDir());
    EXPECT_EQ(result.nRunsExamined, 1u);
    EXPECT_EQ(result.nNamesRemoved, 1u);
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{{"new", "photo"}}));
}

// A run still going on in another instance when a front end started is looked at again at a
// later start once its journal was written after the first look, so its cut-off end is
// finished then; and after the mending, undo takes the whole run back.
TEST(Journal, RunGoingOnAtTheFirstLookIsMendedAtALaterStart)
{
    Folders folders;
    folders.AddFile("a", "a");
    folders.AddFile("b", "b");
    const fs::path files = folders.Root() / "files";
    OsLayer& os = SystemOsLayer();
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ScopedDirectory dir(os, folders.Dir());
        JournalledRename(journal, dir, u"a", u"a2");
        ASSERT_EQ(RecoverCutOffRuns(os, folders.JournalDir()).nRunsExamined, 1u);
        // The look was a while ago; the run goes on and is cut off between link and unlink.
        for (const auto& entry : fs::directory_iterator(folders.Root() / "journal")) {
            if (entry.path().extension() == ".wtr")
                fs::last_write_time(entry.path(),
                                    fs::last_write_time(entry.path()) - std::chrono::hours(1));
        }
        ASSERT_TRUE(journal.BeforeRename(u"b", u"b2"));
        fs::create_hard_link(files / "b", files / "b2");
    }
    CutOffEnd(folders);
    const RecoveryResult result = RecoverCutOffRuns(os, folders.JournalDir());
    EXPECT_EQ(result.nRunsExamined, 1u);
    EXPECT_EQ(result.nNamesRemoved, 1u);
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{{"a2", "a"}, {"b2", "b"}}));
    UndoLines lines;
    Undo(folders, folders.Runs()[0], lines);
    EXPECT_EQ(lines.restored, (std::vector<std::string>{"b2 -> b", "a2 -> a"}));
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}}));
}

// On a file system that compares names without regard to case, a rename that changed only
// the case of letters leaves one entry that both spellings reach: the start's mending leaves
// it, and undo never takes it for a second name.
TEST(Journal, OneEntryUnderTwoSpellingsIsNoSecondName)
{
    // Names differing in case reach the same entry, as on such a file system.
    struct CaseBlindOs : OsLayerWrapper {
        using OsLayerWrapper::OsLayerWrapper;
        static std::u16string Lower(std::u16string_view name)
        {
            std::u16string lower(name);
            for (char16_t& c : lower) {
                if (c >= u'A' && c <= u'Z')
                    c = static_cast<char16_t>(c - u'A' + u'a');
            }
            return lower;
        }
        OsError GetFileIdentity(const DirHandle& dir, std::u16string_view name,
                                FileIdentity& identity) override
        {
            return m_target.GetFileIdentity(dir, Lower(name), identity);
        }
        OsError RemoveName(const DirHandle& dir, std::u16string_view name) override
        {
            return m_target.RemoveName(dir, Lower(name));
        }
    };
    Folders folders;
    folders.AddFile("photo.jpg", "photo");
    CaseBlindOs os(SystemOsLayer());
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ASSERT_TRUE(journal.BeforeRename(u"PHOTO.JPG", u"photo.jpg"));
    }
    CutOffEnd(folders);
    EXPECT_EQ(RecoverCutOffRuns(os, folders.JournalDir()).nNamesRemoved, 0u);
    EXPECT_EQ(folders.Contents(), (std::map<std::string, std::string>{{"photo.jpg", "photo"}}));
    UndoLines lines;
    RunJournal undoJournal(os, folders.JournalDir(), JournalJob::rename, folders.Dir(), 1);
    UndoRun(os, folders.Runs()[0], JobMode::run, lines, &undoJournal);
    EXPECT_TRUE(lines.removed.empty());
    // Given back its old spelling where the system renames by case alone, else left as it is.
    const std::map<std::string, std::string> after = folders.Contents();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(CaseBlindOs::Lower(DecodeUtf8(after.begin()->first)), u"photo.jpg");
    EXPECT_EQ(after.begin()->second, "photo");
#ifndef _WIN32
    EXPECT_EQ(lines.restored, (std::vector<std::string>{"photo.jpg -> PHOTO.JPG"}));
#endif
}

// Where the file system refuses the no-replace flag, the rename links and unlinks; it removes
// the old name only while it still names the linked file, so a file another program saves
// under the old name between the two steps survives.
TEST(Journal, RenameByLinkRemovesOnlyTheFileItLinked)
{
    struct NoFlagOs : OsLayerWrapper {
        using OsLayerWrapper::OsLayerWrapper;
        OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                                std::u16string_view to) override
        {
            return RenameByLinkAndUnlink(*this, dir, from, to);
        }
        OsError LinkName(const DirHandle& dir, std::u16string_view from,
                         std::u16string_view to) override
        {
            OsError error = m_target.LinkName(dir, from, to);
            if (!error.Failed() && betweenSteps)
                betweenSteps();
            return error;
        }
        std::function<void()> betweenSteps;
    };
    struct Case {
        const char* pName;
        bool bSwap;   // another file is put under the old name between link and unlink
        bool bTaken;  // the new name is taken already
        OsErrorKind kind;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"plain", false, false, OsErrorKind::none, {{"new", "photo"}}},
        {"swapped", true, false, OsErrorKind::other, {{"new", "photo"}, {"old", "saved anew"}}},
        {"taken", false, true, OsErrorKind::exists, {{"new", "other"}, {"old", "photo"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        Folders folders;
        folders.AddFile("old", "photo");
        if (c.bTaken)
            folders.AddFile("new", "other");
        NoFlagOs os(SystemOsLayer());
        if (c.bSwap) {
            os.betweenSteps = [&]() {
                folders.AddFile("saved", "saved anew");
                fs::rename(folders.Root() / "files" / "saved", folders.Root() / "files" / "old");
            };
        }
        ScopedDirectory dir(os, folders.Dir());
        const OsError error = os.RenameNoReplace(dir.Handle(), u"old", u"new");
        EXPECT_EQ(error.kind, c.kind);
        if (c.bSwap)
            EXPECT_EQ(error.strText, kOldNameReplacedText);
        EXPECT_EQ(folders.Contents(), c.after);
    }
}

TEST(Journal, Crc32IsTheCommonOne)
{
    const std::pair<std::string, uint32_t> cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
    };
    for (const auto& [text, nCrc] : cases) EXPECT_EQ(Crc32(text), nCrc) << text;
}

// Every prefix of a journal file (a kill at any byte) reads as a prefix of its records, and a
// damaged last record is dropped, never misread.
TEST(Journal, TornOrDamagedEndIsIgnored)
{
    Folders folders;
    OsLayer& os = SystemOsLayer();
    std::u16string path;
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::setDate, u"/d");
        ASSERT_TRUE(journal.BeforeSetTime(u"eins", 1, 2));
        ASSERT_TRUE(journal.BeforeSetTime(u"zwei\u00e4\U0001F600", 3, 4));
        ASSERT_TRUE(journal.BeforeSetTime(u"drei", 5, 6));
        path = journal.Path();
    }
    JournalRun full;
    ASSERT_FALSE(ReadJournal(os, path, full).Failed());
    ASSERT_EQ(full.entries.size(), 3u);
    EXPECT_EQ(full.entries[1].strName, u"zwei\u00e4\U0001F600");
    std::string bytes;
    ASSERT_FALSE(os.ReadFile(path, bytes, 1 << 20).Failed());

    const fs::path torn = folders.Root() / "journal" / "torn";
    size_t nLastCount = 0;
    for (size_t nLength = 0; nLength <= bytes.size(); ++nLength) {
        std::ofstream(torn, std::ios::binary | std::ios::trunc) << bytes.substr(0, nLength);
        JournalRun run;
        if (ReadJournal(os, DecodeUtf8(Utf8(torn)), run).Failed())
            continue;  // not even the first record
        ASSERT_LE(run.entries.size(), 3u) << nLength;
        ASSERT_GE(run.entries.size(), nLastCount) << nLength;
        for (size_t i = 0; i < run.entries.size(); ++i) {
            EXPECT_EQ(run.entries[i].strName, full.entries[i].strName) << nLength;
            EXPECT_EQ(run.entries[i].nNewSeconds, full.entries[i].nNewSeconds) << nLength;
        }
        EXPECT_EQ(run.bEnded, nLength == bytes.size()) << nLength;
        nLastCount = run.entries.size();
    }
    EXPECT_EQ(nLastCount, 3u);

    // A flipped byte in the third record, and zeros after the end, as a kill leaves them.
    std::string damaged = bytes;
    damaged[damaged.size() - 22] ^= 0x40;
    damaged.append(4096, '\0');
    std::ofstream(torn, std::ios::binary | std::ios::trunc) << damaged;
    JournalRun run;
    ASSERT_FALSE(ReadJournal(os, DecodeUtf8(Utf8(torn)), run).Failed());
    EXPECT_EQ(run.entries.size(), 2u);
    EXPECT_FALSE(run.bEnded);
}

// Finding one run reads that run's file only, newest first, and passes over an unreadable
// newest file.
TEST(Journal, FindsOneRunWithoutReadingTheOthers)
{
    class CountingReads : public OsLayerWrapper {
    public:
        using OsLayerWrapper::OsLayerWrapper;
        OsError ReadFile(std::u16string_view path, std::string& data, size_t nMax) override
        {
            ++nReads;
            return OsLayerWrapper::ReadFile(path, data, nMax);
        }
        int nReads = 0;
    };
    Folders folders;
    for (const char16_t* pName : {u"eins", u"zwei", u"drei"}) {
        RunJournal journal(SystemOsLayer(), folders.JournalDir(), JournalJob::setDate, u"/d");
        ASSERT_TRUE(journal.BeforeSetTime(pName, 1, 2));
    }
    CountingReads os(SystemOsLayer());
    std::optional<JournalRun> run = FindJournalRun(os, folders.JournalDir());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->entries.at(0).strName, u"drei");
    EXPECT_EQ(os.nReads, 1);

    run = FindJournalRun(os, folders.JournalDir(), run->nNumber - 2);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->entries.at(0).strName, u"eins");
    EXPECT_FALSE(FindJournalRun(os, folders.JournalDir(), run->nNumber + 7));

    // The newest file is no journal: the one before it is the last run.
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 3u);
    std::ofstream(fs::path(EncodeUtf8(runs.back().strFile)), std::ios::trunc) << "kein Journal";
    os.nReads = 0;
    run = FindJournalRun(os, folders.JournalDir());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->entries.at(0).strName, u"zwei");
    EXPECT_EQ(os.nReads, 2);
}

TEST(Journal, KeepsTheLastTwentyRunsAndARunThatChangesNothingLeavesNone)
{
    Folders folders;
    OsLayer& os = SystemOsLayer();
    {
        RunJournal unused(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
    }
    EXPECT_TRUE(fs::is_empty(folders.Root() / "journal"));
    for (int i = 0; i < 25; ++i) {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        ASSERT_TRUE(journal.BeforeRename(u"a", u"b"));
    }
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), kJournalRunsKept);
    EXPECT_EQ(runs.front().nNumber, 6u);
    EXPECT_EQ(runs.back().nNumber, 25u);
}

// Started ahead of the listing, a journal is the one its first record would have started; one
// that gets no record leaves no file and no number taken, and one cut off right after its
// start (a kill while the folder was listed) is passed over by the readers.
TEST(Journal, StartedAheadOfItsFirstRecord)
{
    Folders folders;
    OsLayer& os = SystemOsLayer();
    for (uint32_t i = 1; i <= 21; ++i) {
        RunJournal journal(os, folders.JournalDir(), JournalJob::setDate, folders.Dir());
        journal.StartAhead();
        ASSERT_TRUE(journal.BeforeSetTime(u"a", i, i + 1));
        EXPECT_EQ(journal.RunNumber(), i);
    }
    {
        RunJournal unused(os, folders.JournalDir(), JournalJob::setDate, folders.Dir());
        unused.StartAhead();
    }
    const auto files = [&] {
        return std::distance(fs::directory_iterator(folders.Root() / "journal"),
                             fs::directory_iterator());
    };
    EXPECT_EQ(files(), 20);
    std::u16string cutPath;
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::setDate, folders.Dir());
        journal.StartAhead();
        ASSERT_TRUE(journal.BeforeSetTime(u"a", 1, 2));
        EXPECT_EQ(journal.RunNumber(), 22u);
        cutPath = journal.Path();
    }
    // Without its 'T' record (8 + 23 bytes) and its end (8 + 9).
    const fs::path cut = fs::u8path(EncodeUtf8(cutPath));
    fs::resize_file(cut, fs::file_size(cut) - 31 - 17);
    const std::vector<JournalRun> runs = folders.Runs();
    ASSERT_EQ(runs.size(), 19u);
    EXPECT_EQ(runs.front().nNumber, 3u);
    EXPECT_EQ(runs.back().nNumber, 21u);
    EXPECT_EQ(runs.back().entries.at(0).nNewSeconds, 22);
    EXPECT_EQ(FindJournalRun(os, folders.JournalDir())->nNumber, 21u);
    EXPECT_FALSE(FindJournalRun(os, folders.JournalDir(), 22));
    EXPECT_EQ(files(), 20);

    // A file that cannot be created ahead refuses the first record, naming it.
    struct NoNewFiles : OsLayerWrapper {
        using OsLayerWrapper::OsLayerWrapper;
        bool StartsJournalOnAnyThread() override { return true; }
        OsError CreateAppendFile(std::u16string_view path, AppendFile&) override
        {
            return ErrorOf(OsErrorKind::accessDenied, std::u16string(path));
        }
    } refusing(os);
    RunJournal journal(refusing, folders.JournalDir(), JournalJob::rename, folders.Dir());
    journal.StartAhead();
    EXPECT_FALSE(journal.BeforeRename(u"a", u"b"));
    EXPECT_EQ(journal.Error().kind, OsErrorKind::accessDenied);
    EXPECT_NE(journal.Error().strPath.find(u"Lauf-00000023.wtj"), std::u16string::npos);
    EXPECT_EQ(journal.RunNumber(), 0u);
}

// A journal that cannot be written keeps every file as it is, and says so naming the journal.
TEST(Journal, NoChangeWithoutItsRecord)
{
    struct RefusingAppends : OsLayerWrapper {
        using OsLayerWrapper::OsLayerWrapper;
        OsError AppendToFile(AppendFile& file, std::string_view) override
        {
            return ErrorOf(OsErrorKind::other, file.strPath);
        }
    } os(SystemOsLayer());
    Folders folders;
    folders.AddFile("2001.02.03_04.05.06.jpg", "a", kMay2012);
    NoRows renameRows;
    {
        RunJournal journal(os, folders.JournalDir(), JournalJob::rename, folders.Dir());
        const RenameJobResult result = ProcessRenameJob(os, folders.Dir(), {0, false, u"", 0},
                                                        JobMode::run, renameRows, &journal);
        EXPECT_EQ(result.nRenamed, 0u);
    }
    ASSERT_EQ(renameRows.failures.size(), 1u);
    EXPECT_NE(renameRows.failures[0].find("Das Journal"), std::string::npos)
        << renameRows.failures[0];
    NoRows setDateRows;
    RunJournal journal(os, folders.JournalDir(), JournalJob::setDate, folders.Dir());
    const SetDateResult result =
        ProcessSetDateJob(os, folders.Dir(), 0, JobMode::run, setDateRows, &journal);
    EXPECT_TRUE(result.bStopped);
    EXPECT_NE(EncodeUtf8(result.strStopReason).find("Das Journal"), std::string::npos);
    EXPECT_EQ(folders.Contents().count("2001.02.03_04.05.06.jpg"), 1u);
    EXPECT_EQ(folders.ModTime("2001.02.03_04.05.06.jpg"), kMay2012);
}

}  // namespace
