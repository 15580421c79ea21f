// The job dialogs' logic without any toolkit: a fake view records what the logic shows and
// answers its boxes, the calculator and the folder picker; the jobs work on real folders
// made with the standard library, so the same tests run on every platform.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "core/Undo.h"
#include "dialogs/RenameDialogLogic.h"
#include "dialogs/SetDateDialogLogic.h"
#include "dialogs/UndoLogic.h"
#include "platform/OsLayer.h"
#include "support/BrokenListing.h"

namespace fs = std::filesystem;

namespace {

std::u16string U16(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return DecodeUtf8(std::string(text.begin(), text.end()));
}

// A fresh folder under the system's temporary directory, removed afterwards.
class DiskDir {
public:
    DiskDir()
    {
        static int nCounter = 0;
        for (;;) {
            m_path =
                fs::temp_directory_path() / ("wandeltag-dialogs-" + std::to_string(std::rand()) +
                                             "-" + std::to_string(++nCounter));
            if (fs::create_directory(m_path))
                break;
        }
    }
    ~DiskDir()
    {
        std::error_code error;
        fs::remove_all(m_path, error);
    }

    std::u16string Text() const { return U16(m_path); }
    // The path of a file in it as the jobs write it: the text, the platform's separator, the name.
    std::u16string FilePath(std::u16string_view name) const
    {
        return Text() + SystemOsLayer().Traits().paths.cSeparator + std::u16string(name);
    }
    const fs::path& Path() const { return m_path; }

    // A file whose modification time the scan shows as the given local time (seconds of
    // the local calendar counted like 1970 UTC).
    void AddFile(const std::string& name, int64_t nLocalSeconds)
    {
        std::ofstream(m_path / name, std::ios::binary) << "x";
        ScopedDirectory dir(SystemOsLayer(), Text());
        const int64_t nUtc = nLocalSeconds - SystemOsLayer().GetUtcOffsetNow();
        ASSERT_FALSE(
            SystemOsLayer().SetModificationTime(dir.Handle(), DecodeUtf8(name), nUtc).Failed());
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.insert(EncodeUtf8(U16(entry.path().filename())));
        return names;
    }
    int64_t LocalModTime(const std::string& name) const
    {
        FileTimes times;
        EXPECT_FALSE(SystemOsLayer().GetFileTimes(U16(m_path / name), times).Failed());
        return times.nModSeconds + SystemOsLayer().GetUtcOffsetNow();
    }

private:
    fs::path m_path;
};

constexpr int64_t kMayLocal = 1335880989;  // 2012-05-01 14:03:09
constexpr int64_t kOldLocal = 946728000;   // 2000-01-01 12:00:00

// Records everything the logic shows; answers boxes from a script (an unscripted Yes/No box
// gets No), the calculator and the folder picker from their fields.
class FakeView : public JobDialogView {
public:
    std::map<JobControl, std::u16string> m_texts;
    bool m_bChecked = false;
    std::vector<std::u16string> m_entries;
    int m_nSelected = -1;
    std::array<std::u16string, 3> m_headers;
    std::vector<std::array<std::u16string, 3>> m_rows;
    int m_nPasses = 0;  // fills of the list: one per pass that gets as far as the scan
    bool m_bFilling = false;

    std::vector<JobMessage> m_messages;
    std::deque<MessageAnswer> m_answers;
    std::optional<int32_t> m_calculatorResult;
    std::vector<bool> m_calculatorModes;
    std::optional<std::u16string> m_pickedFolder;
    std::vector<std::u16string> m_pickerStarts;

    std::u16string ControlText(JobControl control) const override
    {
        const auto it = m_texts.find(control);
        return it == m_texts.end() ? std::u16string() : it->second;
    }
    void SetControlText(JobControl control, std::u16string_view text) override
    {
        m_texts[control] = std::u16string(text);
    }
    bool IsChecked(JobControl) const override { return m_bChecked; }
    void SetChecked(JobControl, bool bChecked) override { m_bChecked = bChecked; }
    void SetEntries(JobControl, const std::vector<std::u16string>& entries) override
    {
        m_entries = entries;
        SelectEntry(JobControl::pattern, 0);
    }
    void SelectEntry(JobControl, int nIndex) override
    {
        m_nSelected = nIndex;
        m_texts[JobControl::pattern] = m_entries.at(static_cast<size_t>(nIndex));
    }
    int SelectedEntry(JobControl) const override { return m_nSelected; }
    void SetColumns(const std::array<std::u16string_view, 3>& headers) override
    {
        EXPECT_FALSE(m_bFilling);
        for (size_t i = 0; i < 3; ++i) m_headers[i] = headers[i];
        m_rows.clear();
    }
    void BeginRows() override
    {
        m_bFilling = true;
        ++m_nPasses;
    }
    void AddRow(std::u16string_view strColumn1, std::u16string_view strColumn2,
                std::u16string_view strColumn3) override
    {
        EXPECT_TRUE(m_bFilling);
        m_rows.push_back(
            {std::u16string(strColumn1), std::u16string(strColumn2), std::u16string(strColumn3)});
    }
    void EndRows() override
    {
        EXPECT_TRUE(m_bFilling);
        m_bFilling = false;
    }
    MessageAnswer ShowMessage(const JobMessage& message) override
    {
        m_messages.push_back(message);
        // An OK box answers OK; one with a second button takes the next scripted answer.
        if (message.buttons == MessageButtons::ok &&
            (message.strExtraButton.empty() || m_answers.empty()))
            return MessageAnswer::ok;
        if (m_answers.empty())
            return MessageAnswer::no;
        const MessageAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    std::optional<int32_t> RunCalculator(bool bRenameJob) override
    {
        m_calculatorModes.push_back(bRenameJob);
        return m_calculatorResult;
    }
    std::optional<std::u16string> PickFolder(std::u16string_view strStart) override
    {
        m_pickerStarts.emplace_back(strStart);
        return m_pickedFolder;
    }

    std::u16string Text(JobControl control) const { return ControlText(control); }
    std::vector<std::u16string> Column(size_t nColumn) const
    {
        std::vector<std::u16string> texts;
        for (const auto& row : m_rows) texts.push_back(row[nColumn]);
        return texts;
    }
};

std::u16string Count(int64_t nFiles)
{
    return FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {nFiles});
}

JobMessage Question(int nId, std::u16string_view dir)
{
    return {FormatText(LoadStringText(nId), {dir}), MessageButtons::yesNo, MessageIcon::question,
            true};
}

JobMessage Note(std::u16string text)
{
    return {std::move(text), MessageButtons::ok, MessageIcon::exclamation, false};
}

// The box that ends a run that changed files: it offers to take them back.
JobMessage RunResult(std::u16string text)
{
    JobMessage message = Note(std::move(text));
    message.strExtraButton = kUndoButton;
    return message;
}

// Fails the rename of the names starting with "b" as access denied.
struct FailingRenameOs : OsLayerWrapper {
    FailingRenameOs() : OsLayerWrapper(SystemOsLayer()) {}
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        if (from.starts_with(u"b"))
            return m_target.ErrorOf(OsErrorKind::accessDenied, dir.strPath);
        return m_target.RenameNoReplace(dir, from, to);
    }
};

// Fails the writes of a modification time as access denied (all, or those of names with
// "_b" in them).
struct DeniedTimeOs : OsLayerWrapper {
    explicit DeniedTimeOs(bool bAll = true) : OsLayerWrapper(SystemOsLayer()), m_bAll(bAll) {}
    OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                int64_t nTime) override
    {
        if (!m_bAll && name.find(u"_b") == std::u16string_view::npos)
            return m_target.SetModificationTime(dir, name, nTime);
        return m_target.ErrorOf(OsErrorKind::accessDenied,
                                dir.strPath + u"/" + std::u16string(name));
    }
    bool m_bAll;
};

class JobDialogLogicTest : public ::testing::Test {
protected:
    void SetUp() override { SetProfileName(m_settings.Text() + u"/Wandeltag.ini"); }
    void TearDown() override { SetProfileName(u""); }

    std::u16string Stored(std::u16string_view section, std::u16string_view key)
    {
        return GetProfileString(m_os, section, key, u"<missing>");
    }

    OsLayer& m_os = SystemOsLayer();
    DiskDir m_settings;
    DiskDir m_files;
    FakeView m_view;
};

TEST_F(JobDialogLogicTest, RenameOpensWithStoredSettingsAndOnePreview)
{
    m_files.AddFile("a.jpg", kMayLocal);
    fs::create_directory(m_files.Path() / "sub");
    WriteProfileString(m_os, u"Allg", u"Verz", m_files.Text());
    WriteProfileString(m_os, u"Allg", u"Format", u"%Y%m%d%H%M%S");
    WriteProfileString(m_os, u"Allg", u"PostFix", u"_x");
    WriteProfileInt(m_os, u"Allg", u"MitDateiname", 0);

    m_view.m_texts[JobControl::correction] = u"77";  // left over: opening sets 0
    RenameDialogLogic logic(m_os, m_view);
    logic.m_nKorrekturzeit = 77;
    logic.OnInit();

    EXPECT_EQ(m_view.m_nPasses, 1);
    EXPECT_EQ(m_view.m_entries.size(), 6u);
    EXPECT_EQ(m_view.m_nSelected, 4);
    EXPECT_EQ(logic.SelectedFormatIndex(), 4);
    EXPECT_EQ(m_view.Text(JobControl::directory), m_files.Text());
    EXPECT_EQ(m_view.Text(JobControl::postFix), u"_x");
    EXPECT_FALSE(m_view.m_bChecked);
    EXPECT_EQ(m_view.Text(JobControl::correction), u"0");
    EXPECT_EQ(logic.m_nKorrekturzeit, 0);
    EXPECT_EQ(m_view.m_headers, (std::array<std::u16string, 3>{
                                    u"Änderungsdatum", u"Originaldateiname", u"Neuer Dateiname"}));
    EXPECT_EQ(m_view.Text(JobControl::countLine), Count(1));
    ASSERT_EQ(m_view.m_rows.size(), 1u);
    EXPECT_EQ(m_view.m_rows[0], (std::array<std::u16string, 3>{u"01.05.2012 14:03:09", u"a.jpg",
                                                               u"20120501140309_x.jpg"}));
    EXPECT_TRUE(m_view.m_messages.empty());
}

TEST_F(JobDialogLogicTest, RenameSettingsDefaultsAndTypedPatternKeepsStoredFormat)
{
    // Nothing stored: the first pattern, the check box on, no directory and no box.
    RenameDialogLogic logic(m_os, m_view);
    logic.OnInit();
    EXPECT_EQ(m_view.m_nSelected, 0);
    EXPECT_TRUE(m_view.m_bChecked);
    EXPECT_EQ(m_view.Text(JobControl::directory), u"");
    EXPECT_EQ(m_view.Text(JobControl::countLine), u"");
    EXPECT_TRUE(m_view.m_messages.empty());

    m_view.SelectEntry(JobControl::pattern, 2);
    logic.LoadSaveSettings(false);
    EXPECT_EQ(Stored(u"Allg", u"Format"), u"%Y.%m.%d.%H.%M.%S");
    EXPECT_EQ(Stored(u"Allg", u"MitDateiname"), u"1");

    // A typed text that matches no entry stands for no pattern and keeps the stored one; a
    // typed text equal to an entry is that entry.
    m_view.m_texts[JobControl::pattern] = u"meins";
    EXPECT_EQ(logic.SelectedFormatIndex(), -1);
    logic.LoadSaveSettings(false);
    EXPECT_EQ(Stored(u"Allg", u"Format"), u"%Y.%m.%d.%H.%M.%S");
    m_view.m_texts[JobControl::pattern] = m_view.m_entries[5];
    EXPECT_EQ(logic.SelectedFormatIndex(), 5);
}

TEST_F(JobDialogLogicTest, PickingThePatternShownDoesNotBuildAgain)
{
    m_files.AddFile("a.jpg", kMayLocal);
    WriteProfileString(m_os, u"Allg", u"Verz", m_files.Text());
    WriteProfileInt(m_os, u"Allg", u"MitDateiname", 0);
    RenameDialogLogic logic(m_os, m_view);
    logic.OnInit();
    ASSERT_EQ(m_view.m_nPasses, 1);

    // Picking changes the text first, which the view reports as a change: that pass shows
    // the pattern, and the pick itself adds none.
    m_view.SelectEntry(JobControl::pattern, 4);
    logic.OnChanged();
    logic.OnPatternSelected();
    EXPECT_EQ(m_view.m_nPasses, 2);
    EXPECT_EQ(m_view.m_rows.at(0)[2], u"20120501140309.jpg");

    // A pick without a text change (the same text) still builds when the pattern differs.
    m_view.m_nSelected = 0;
    m_view.m_texts[JobControl::pattern] = m_view.m_entries[0];
    logic.OnPatternSelected();
    EXPECT_EQ(m_view.m_nPasses, 3);
    EXPECT_EQ(m_view.m_rows.at(0)[2], u"2012.05.01_14.03.09.jpg");

    // Typed text that is no pattern: the name has no date part.
    m_view.m_texts[JobControl::pattern] = u"x";
    m_view.m_texts[JobControl::postFix] = u"neu";
    logic.OnChanged();
    EXPECT_EQ(m_view.m_rows.at(0)[2], u"neu.jpg");
}

TEST_F(JobDialogLogicTest, StartSavesFirstThenAsksAndRunsOnlyOnYes)
{
    struct Case {
        const char* pName;
        std::vector<MessageAnswer> answers;
        bool bCloses;
    } cases[] = {{"No", {MessageAnswer::no}, false}, {"Yes", {MessageAnswer::yes}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pName);
        DiskDir files;
        files.AddFile("a.jpg", kMayLocal);
        FakeView view;
        WriteProfileString(m_os, u"Allg", u"Verz", u"");
        RenameDialogLogic logic(m_os, view);
        logic.OnInit();
        view.m_texts[JobControl::directory] = files.Text();
        view.m_bChecked = false;
        view.m_texts[JobControl::correction] = u"60";
        logic.OnChanged();
        view.m_answers.assign(c.answers.begin(), c.answers.end());

        EXPECT_EQ(logic.OnStart(), c.bCloses);

        // Saved before the question, whatever the answer.
        EXPECT_EQ(Stored(u"Allg", u"Verz"), files.Text());
        EXPECT_EQ(Stored(u"Allg", u"MitDateiname"), u"0");
        std::vector<JobMessage> expected{Question(IDS_FRAGE_UMBENENNEN, files.Text())};
        if (c.bCloses) {
            expected.push_back(RunResult(FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {1})));
            EXPECT_EQ(files.Names(), (std::set<std::string>{"2012.05.01_14.04.09.jpg"}));
        } else {
            EXPECT_EQ(files.Names(), (std::set<std::string>{"a.jpg"}));
            // No: the list and the count line stay empty until the next change.
            EXPECT_TRUE(view.m_rows.empty());
            EXPECT_EQ(view.Text(JobControl::countLine), u"");
        }
        EXPECT_EQ(view.m_messages, expected);
    }
}

// The settings could not be read when the dialog opened (the file was locked a moment, say):
// the dialog shows the defaults, and Start must not save them over what is stored.
TEST_F(JobDialogLogicTest, SettingsThatCouldNotBeReadAreNeverSavedOver)
{
    struct UnreadableOnce : OsLayerWrapper {
        UnreadableOnce() : OsLayerWrapper(SystemOsLayer()) {}
        OsError ReadFile(std::u16string_view path, std::string& data, size_t nMax) override
        {
            if (bFail)
                return m_target.ErrorOf(OsErrorKind::sharingViolation, path);
            return m_target.ReadFile(path, data, nMax);
        }
        bool bFail = true;
    } os;
    WriteProfileString(m_os, u"Tagwandel", u"Verz", u"/gespeichert");
    SetDateDialogLogic logic(os, m_view);
    logic.OnInit();
    EXPECT_EQ(m_view.Text(JobControl::directory), u"");
    os.bFail = false;
    EXPECT_FALSE(logic.OnStart());  // empty directory: 201, stays open
    EXPECT_EQ(Stored(u"Tagwandel", u"Verz"), u"/gespeichert");

    // Read at opening: Start saves as always.
    FakeView view;
    SetDateDialogLogic readable(os, view);
    readable.OnInit();
    view.m_texts[JobControl::directory] = u"";
    readable.OnStart();
    EXPECT_EQ(Stored(u"Tagwandel", u"Verz"), u"");
}

TEST_F(JobDialogLogicTest, EmptyDirectoryAtStartSays201AndStaysOpen)
{
    WriteProfileString(m_os, u"Tagwandel", u"Verz", u"alt");
    SetDateDialogLogic logic(m_os, m_view);
    logic.OnInit();
    m_view.m_texts[JobControl::directory] = u"";
    logic.OnChanged();
    EXPECT_TRUE(m_view.m_messages.empty());  // a preview never asks or tells

    EXPECT_FALSE(logic.OnStart());
    EXPECT_EQ(m_view.m_messages,
              std::vector<JobMessage>{Note(std::u16string(LoadStringText(IDS_KEIN_VERZEICHNIS)))});
    EXPECT_EQ(Stored(u"Tagwandel", u"Verz"), u"");
}

// Each failure box names the file, in German, and offers to show no more in this run: after
// that the run goes on without boxes and the result message counts the failures.
TEST_F(JobDialogLogicTest, FailedRenameBoxNamesTheFileAndCanBeSilenced)
{
    m_files.AddFile("a.jpg", kMayLocal);
    for (const char* name : {"b1.jpg", "b2.jpg", "b3.jpg"}) m_files.AddFile(name, kOldLocal);
    WriteProfileString(m_os, u"Allg", u"Verz", m_files.Text());
    FailingRenameOs os;
    RenameDialogLogic logic(os, m_view);
    logic.OnInit();
    // OK at the first box, the second button at the second: no third box.
    m_view.m_answers = {MessageAnswer::yes, MessageAnswer::ok, MessageAnswer::extra};

    EXPECT_TRUE(logic.OnStart());
    ASSERT_EQ(m_view.m_messages.size(), 4u);
    for (size_t i : {1u, 2u}) {
        const JobMessage& box = m_view.m_messages[i];
        EXPECT_EQ(box.icon, MessageIcon::exclamation);
        EXPECT_EQ(box.buttons, MessageButtons::ok);
        EXPECT_EQ(box.strExtraButton, u"Keine weiteren Fehlermeldungen in diesem Lauf");
        const std::u16string path =
            m_files.FilePath(u"b" + std::u16string(1, u'0' + char16_t(i)) + u".jpg");
        EXPECT_EQ(box.strText, u"Die Datei „" + path + u"“ konnte nicht umbenannt werden:\n" +
                                   m_os.ErrorOf(OsErrorKind::accessDenied, {}).strText);
    }
    EXPECT_EQ(m_view.m_messages[3],
              RunResult(FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {1}) +
                   u"\nNicht umbenannt: 3"));
    EXPECT_EQ(m_files.Names(), (std::set<std::string>{"2012.05.01_14.03.09_a.jpg", "b1.jpg",
                                                      "b2.jpg", "b3.jpg"}));
}

// A second run renames nothing, and its result says why.
TEST_F(JobDialogLogicTest, RenameRunTwiceSaysTheFilesKeptTheirNames)
{
    m_files.AddFile("a.jpg", kMayLocal);
    WriteProfileString(m_os, u"Allg", u"Verz", m_files.Text());
    WriteProfileInt(m_os, u"Allg", u"MitDateiname", 0);
    for (int nRun = 0; nRun < 2; ++nRun) {
        FakeView view;
        RenameDialogLogic logic(m_os, view);
        logic.OnInit();
        view.m_answers = {MessageAnswer::yes};
        EXPECT_TRUE(logic.OnStart());
        ASSERT_EQ(view.m_messages.size(), 2u);
        std::u16string expected = FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {1 - nRun});
        if (nRun == 1)
            expected += u"\n1 Dateien hatten ihren Namen schon und behalten ihn.";
        EXPECT_EQ(view.m_messages[1], nRun == 0 ? RunResult(expected) : Note(expected));
    }
    EXPECT_EQ(m_files.Names(), std::set<std::string>{"2012.05.01_14.03.09.jpg"});
}

TEST_F(JobDialogLogicTest, SetDatePreviewFollowsTheCorrectionAndYesWritesTheTimes)
{
    m_files.AddFile("2012.09.26_08.48.31.jpg", kOldLocal);
    m_files.AddFile("Thumbs.db", kOldLocal);
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_files.Text());
    SetDateDialogLogic logic(m_os, m_view);
    logic.OnInit();
    EXPECT_EQ(m_view.m_headers, (std::array<std::u16string, 3>{
                                    u"Dateiname", u"gebildetes Änderungsdatum", u"Status"}));
    EXPECT_EQ(m_view.Text(JobControl::countLine), Count(2));

    m_view.m_texts[JobControl::correction] = u" +3600x";  // read like wcstol
    logic.OnChanged();
    EXPECT_EQ(logic.m_nKorrekturzeit, 3600);
    EXPECT_EQ(m_view.m_nPasses, 2);
    std::map<std::u16string, std::pair<std::u16string, std::u16string>> rows;
    for (const auto& row : m_view.m_rows) rows[row[0]] = {row[1], row[2]};
    EXPECT_EQ(rows[u"2012.09.26_08.48.31.jpg"],
              (std::pair<std::u16string, std::u16string>{u"26.09.2012 09:48:31", u"Ok"}));
    EXPECT_EQ(rows[u"Thumbs.db"].second, u"Fehler: kein Datum im Dateinamen");

    m_view.m_answers = {MessageAnswer::yes};
    EXPECT_TRUE(logic.OnStart());
    EXPECT_EQ(
        m_view.m_messages,
        (std::vector<JobMessage>{Question(IDS_FRAGE_DATUM, m_files.Text()),
                                 RunResult(FormatText(LoadStringText(IDS_FERTIG_DATUM), {1, 1}))}));
    EXPECT_EQ(m_files.LocalModTime("2012.09.26_08.48.31.jpg"), 1348652911);  // 09:48:31
    EXPECT_EQ(m_files.LocalModTime("Thumbs.db"), kOldLocal);
}

TEST_F(JobDialogLogicTest, SetDateStoppedAtAFileShowsTheStopBoxAndStaysOpen)
{
    m_files.AddFile("2012.09.26_08.48.31.jpg", kOldLocal);
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_files.Text());
    DeniedTimeOs os;
    SetDateDialogLogic logic(os, m_view);
    logic.OnInit();
    m_view.m_answers = {MessageAnswer::yes};

    EXPECT_FALSE(logic.OnStart());
    ASSERT_EQ(m_view.m_messages.size(), 2u);  // no result message after the stop
    EXPECT_EQ(m_view.m_messages[1].icon, MessageIcon::stop);
    EXPECT_EQ(m_view.m_messages[1].buttons, MessageButtons::ok);
    EXPECT_EQ(m_view.m_messages[1].strExtraButton, u"Keine weiteren Fehlermeldungen in diesem Lauf");
    EXPECT_EQ(m_view.m_messages[1].strText.rfind(u"Zugriff auf " +
                                                     m_files.FilePath(u"2012.09.26_08.48.31.jpg") +
                                                     u" wurde verweigert.",
                                                 0),
              0u);
    EXPECT_EQ(m_view.Text(JobControl::countLine), Count(1));
    EXPECT_TRUE(m_view.m_rows.empty());
    EXPECT_EQ(m_files.LocalModTime("2012.09.26_08.48.31.jpg"), kOldLocal);
}

// The stop box's second button lets the run go on: later refusals end it no more and ask no
// more, and the result counts them under Fehler.
TEST_F(JobDialogLogicTest, SetDateStopBoxCanLetTheRunGoOn)
{
    for (const char* name : {"2012.09.26_08.48.31_b1.jpg", "2012.09.26_08.48.31_b2.jpg",
                             "2012.09.26_08.48.31_c.jpg"})
        m_files.AddFile(name, kOldLocal);
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_files.Text());
    DeniedTimeOs os(false);
    SetDateDialogLogic logic(os, m_view);
    logic.OnInit();
    m_view.m_answers = {MessageAnswer::yes, MessageAnswer::extra};

    EXPECT_TRUE(logic.OnStart());
    ASSERT_EQ(m_view.m_messages.size(), 3u);
    EXPECT_EQ(m_view.m_messages[1].icon, MessageIcon::stop);
    EXPECT_NE(m_view.m_messages[1].strText.find(u"31_b1.jpg"), std::u16string::npos);
    EXPECT_EQ(m_view.m_messages[2],
              RunResult(FormatText(LoadStringText(IDS_FERTIG_DATUM), {1, 2})));
    EXPECT_EQ(m_files.LocalModTime("2012.09.26_08.48.31_c.jpg"), 1348649311);  // 08:48:31
    EXPECT_EQ(m_files.LocalModTime("2012.09.26_08.48.31_b2.jpg"), kOldLocal);
}

TEST_F(JobDialogLogicTest, IncompleteListingInTheCountLineOrInAStopBoxBeforeTheResult)
{
    m_files.AddFile("2012.09.26_08.48.31.jpg", kOldLocal);
    m_files.AddFile("2012.09.27_08.48.31.jpg", kOldLocal);
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_files.Text());
    BrokenListingOs os(1);
    SetDateDialogLogic logic(os, m_view);
    logic.OnInit();

    const std::u16string strCount = m_view.Text(JobControl::countLine);
    EXPECT_EQ(strCount.rfind(Count(1) + u" – nicht vollständig gelesen: ", 0), 0u);
    EXPECT_GT(strCount.size(), Count(1).size() + 30);  // the system's text follows
    EXPECT_TRUE(m_view.m_messages.empty());

    m_view.m_answers = {MessageAnswer::yes};
    EXPECT_TRUE(logic.OnStart());
    ASSERT_EQ(m_view.m_messages.size(), 3u);
    EXPECT_EQ(m_view.m_messages[1].icon, MessageIcon::stop);
    EXPECT_NE(m_view.m_messages[1].strText.find(m_files.Text()), std::u16string::npos);
    EXPECT_EQ(m_view.m_messages[2],
              RunResult(FormatText(LoadStringText(IDS_FERTIG_DATUM), {1, 0})));
}

TEST_F(JobDialogLogicTest, CalculatorResultGoesIntoTheFieldWithOneRebuild)
{
    m_files.AddFile("2012.09.26_08.48.31.jpg", kOldLocal);
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_files.Text());
    WriteProfileString(m_os, u"Allg", u"Verz", m_files.Text());
    RenameDialogLogic rename(m_os, m_view);
    FakeView setDateView;
    SetDateDialogLogic setDate(m_os, setDateView);
    for (auto [pLogic, pView] : {std::pair<JobDialogLogic*, FakeView*>{&rename, &m_view},
                                 std::pair<JobDialogLogic*, FakeView*>{&setDate, &setDateView}}) {
        pLogic->OnInit();
        // Cancel changes nothing.
        pLogic->OnCalculate();
        EXPECT_EQ(pView->m_nPasses, 1);
        EXPECT_EQ(pView->Text(JobControl::correction), u"0");

        pView->m_calculatorResult = -3600;
        pLogic->OnCalculate();
        EXPECT_EQ(pView->m_nPasses, 2);
        EXPECT_EQ(pView->Text(JobControl::correction), u"-3600");
        EXPECT_EQ(pLogic->m_nKorrekturzeit, -3600);
    }
    EXPECT_EQ(m_view.m_calculatorModes, (std::vector<bool>{true, true}));
    EXPECT_EQ(setDateView.m_calculatorModes, (std::vector<bool>{false, false}));
    EXPECT_EQ(m_view.m_rows.at(0)[2], u"2000.01.01_11.00.00_2012.09.26_08.48.31.jpg");
    EXPECT_EQ(setDateView.m_rows.at(0)[1], u"26.09.2012 07:48:31");
}

TEST_F(JobDialogLogicTest, PickedFolderReplacesTheDirectoryWithOneRebuild)
{
    m_files.AddFile("a.jpg", kMayLocal);
    WriteProfileString(m_os, u"Tagwandel", u"Verz", u"alt");
    SetDateDialogLogic logic(m_os, m_view);
    logic.OnInit();

    logic.OnBrowse();  // cancelled
    EXPECT_EQ(m_view.m_nPasses, 1);
    EXPECT_EQ(m_view.Text(JobControl::directory), u"alt");

    m_view.m_pickedFolder = m_files.Text();
    logic.OnBrowse();
    EXPECT_EQ(m_view.m_pickerStarts, (std::vector<std::u16string>{u"alt", u"alt"}));
    EXPECT_EQ(m_view.m_nPasses, 2);
    EXPECT_EQ(m_view.Text(JobControl::directory), m_files.Text());
    EXPECT_EQ(m_view.Column(0), std::vector<std::u16string>{u"a.jpg"});
}

}  // namespace

namespace {

// "Rückgängig machen" in the result box takes the run back at once and reports it; the mode
// selection's choice then finds that undo as the last run, shows it and asks, and No changes
// nothing. A run that changed nothing offers no undo.
TEST_F(JobDialogLogicTest, ResultBoxAndModeSelectionTakeRunsBack)
{
    m_files.AddFile("a.jpg", kMayLocal);
    m_files.AddFile("b.jpg", kOldLocal);
    WriteProfileString(m_os, u"Allg", u"Verz", m_files.Text());
    RenameDialogLogic logic(m_os, m_view);
    logic.OnInit();
    const std::set<std::string> before = m_files.Names();
    m_view.m_answers = {MessageAnswer::yes, MessageAnswer::extra};
    EXPECT_TRUE(logic.OnStart());
    ASSERT_EQ(m_view.m_messages.size(), 3u);
    EXPECT_EQ(m_view.m_messages[1].strExtraButton, kUndoButton);
    EXPECT_EQ(m_view.m_messages[2], Note(FormatText(kUndoDoneFormat, {2, 0})));
    EXPECT_EQ(m_files.Names(), before);

    // The last run is now that undo: Yes renames the files once more.
    std::vector<JobMessage> shown;
    std::deque<MessageAnswer> answers = {MessageAnswer::no, MessageAnswer::yes};
    auto show = [&](const JobMessage& message) {
        shown.push_back(message);
        if (message.buttons == MessageButtons::ok)
            return MessageAnswer::ok;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    };
    OfferUndoOfLastRun(m_os, show);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].buttons, MessageButtons::yesNo);
    EXPECT_TRUE(shown[0].bDefaultNo);
    for (const std::u16string& part :
         {m_files.Text(), std::u16string(u"Geänderte Dateien: 2"),
          std::u16string(u"Rückgängigmachen eines Laufs: Neuer Dateiname aus dem Änderungsdatum")})
        EXPECT_NE(shown[0].strText.find(part), std::u16string::npos)
            << EncodeUtf8(shown[0].strText);
    EXPECT_EQ(m_files.Names(), before);
    OfferUndoOfLastRun(m_os, show);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], Note(FormatText(kUndoDoneFormat, {2, 0})));
    const std::set<std::string> again = m_files.Names();
    EXPECT_EQ(again.size(), 2u);
    EXPECT_FALSE(again.count("a.jpg") || again.count("b.jpg"));

    // A run that changes nothing leaves no journal and offers nothing to take back.
    m_view.m_messages.clear();
    DiskDir empty;
    WriteProfileString(m_os, u"Allg", u"Verz", empty.Text());
    RenameDialogLogic idle(m_os, m_view);
    idle.OnInit();
    m_view.m_answers = {MessageAnswer::yes};
    EXPECT_TRUE(idle.OnStart());
    ASSERT_EQ(m_view.m_messages.size(), 2u);
    EXPECT_EQ(m_view.m_messages[1].strExtraButton, u"");
}

}  // namespace
