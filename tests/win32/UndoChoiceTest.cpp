// The mode selection's third choice: it shows the last journalled run and asks before it takes
// it back; without a run it says so. An undo that lasts shows its progress and can be stopped.
#include "core/Journal.h"
#include "dialogs/UndoLogic.h"
#include "tests/win32/Win32DialogDriver.h"
#include "win32/AppResource.h"
#include "win32/DlgAuswahl.h"
#include "win32/JobResource.h"

using namespace win32test;

namespace {

// Chooses "Letzten Lauf rückgängig machen" and OK, answers the boxes that follow in turn and
// returns what they said.
std::vector<BoxSeen> ChooseUndo(std::vector<int> answers)
{
    CDlgAuswahl dlg(SystemOsLayer());
    const HWND hDlg = dlg.Create();
    EXPECT_NE(hDlg, nullptr);
    EXPECT_EQ(ItemText(hDlg, IDC_RADIO_UNDO), u"Letzten Lauf rückgängig machen");
    SendDlgItemMessageW(hDlg, IDC_RADIO_UNDO, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_RADIO_UNDO), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(hDlg, IDC_RADIO_UMBENENNEN), BST_UNCHECKED);
    ModalDriver driver(hDlg);
    for (int nId : answers)
        driver.Answer(nId);
    Click(hDlg, IDOK);
    EXPECT_TRUE(IsWindow(hDlg));  // the selection stays open for the next choice
    return driver.m_boxes;
}

TEST(UndoChoice, ShowsTheLastRunAsksFirstAndTakesItBack)
{
    TestFolder folder;
    folder.AddFile("IMG_0001.JPG", 1335880989);

    std::vector<BoxSeen> boxes = ChooseUndo({IDOK});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, kNoRunToUndo);

    {
        // A run as the rename job makes it: the record first, then the rename.
        std::unique_ptr<RunJournal> journal =
            StartRunJournal(SystemOsLayer(), JournalJob::rename, folder.Text());
        ASSERT_TRUE(journal);
        ScopedDirectory dir(SystemOsLayer(), folder.Text());
        ASSERT_TRUE(journal->BeforeRename(u"IMG_0001.JPG", u"2012.05.01_14.03.09.JPG"));
        ASSERT_FALSE(SystemOsLayer()
                         .RenameNoReplace(dir.Handle(), u"IMG_0001.JPG", u"2012.05.01_14.03.09.JPG")
                         .Failed());
        journal->Finish();
    }
    const std::set<std::string> renamed{"2012.05.01_14.03.09.JPG"};
    ASSERT_EQ(folder.Names(), renamed);

    // No, the default, leaves the files as the run left them.
    boxes = ChooseUndo({IDNO});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].strText.find(folder.Text()), std::u16string::npos);
    EXPECT_NE(boxes[0].strText.find(u"Geänderte Dateien: 1"), std::u16string::npos);
    EXPECT_EQ(boxes[0].nDefaultId, IDNO);
    EXPECT_EQ(folder.Names(), renamed);

    boxes = ChooseUndo({IDYES, IDOK});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].strText,
              u"Rückgängig gemacht: 1 Dateien zurückgesetzt, 0 unverändert gelassen.");
    EXPECT_EQ(folder.Names(), std::set<std::string>{"IMG_0001.JPG"});
}

TEST(UndoChoice, LongUndoShowsItsProgressAndStopsBetweenTwoFiles)
{
    constexpr int kFiles = 300;
    TestFolder folder;
    {
        std::unique_ptr<RunJournal> journal =
            StartRunJournal(SystemOsLayer(), JournalJob::rename, folder.Text());
        ASSERT_TRUE(journal);
        ScopedDirectory dir(SystemOsLayer(), folder.Text());
        for (int i = 0; i < kFiles; ++i) {
            const std::u16string from = U16("f" + std::to_string(i) + ".jpg");
            const std::u16string to = U16("g" + std::to_string(i) + ".jpg");
            folder.AddFile(Utf8(to), 1335880989);
            ASSERT_TRUE(journal->BeforeRename(from, to));
        }
        journal->Finish();
    }

    SlowOs os;
    CDlgAuswahl dlg(os);
    const HWND hDlg = dlg.Create();
    ASSERT_NE(hDlg, nullptr);
    SendDlgItemMessageW(hDlg, IDC_RADIO_UNDO, BM_CLICK, 0, 0);
    ModalDriver driver(hDlg);
    std::u16string strCaption, strCounter;
    bool bStopped = false;
    driver.OnProgress([&](HWND hProgress) {
        if (strCaption.empty()) {
            strCaption = Text(hProgress);
            strCounter = ItemText(hProgress, IDC_FORTSCHRITT_ZAEHLER);
        }
        if (!bStopped &&
            SendDlgItemMessageW(hProgress, IDC_FORTSCHRITT_BALKEN, PBM_GETPOS, 0, 0) >= 20) {
            bStopped = true;
            SetActiveWindow(hProgress);
            PostMessageW(GetDlgItem(hProgress, IDCANCEL), BM_CLICK, 0, 0);
        }
    });
    driver.Answer(IDYES);
    driver.Answer(IDOK);
    Click(hDlg, IDOK);

    EXPECT_TRUE(bStopped);
    EXPECT_EQ(Utf8(strCaption), "Programmauswahl");
    EXPECT_EQ(Utf8(strCounter).substr(Utf8(strCounter).size() - 9), " von 300:") << Utf8(strCounter);
    // Exactly the files the report counts have their old names again.
    int nBack = 0;
    for (const std::string& name : folder.Names()) nBack += name.front() == 'f';
    EXPECT_GE(nBack, 20);
    EXPECT_LT(nBack, kFiles);
    ASSERT_EQ(driver.m_boxes.size(), 2u);
    EXPECT_EQ(Utf8(driver.m_boxes[1].strText),
              "Rückgängig gemacht: " + std::to_string(nBack) +
                  " Dateien zurückgesetzt, 0 unverändert gelassen.\nAbgebrochen: " +
                  std::to_string(kFiles - nBack) + " weitere Dateien des Laufs blieben, wie sie sind.");
}

}  // namespace
