// The native set-date dialog driven with window messages: its template, the preview of dates
// read from the names of a real folder, Start with its boxes, the calculator's texts and the
// directory across a restart.
#include <algorithm>
#include <chrono>

#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "tests/win32/Win32DialogDriver.h"
#include "win32/DlgTagwandel.h"
#include "win32/JobResource.h"

using namespace win32test;

namespace {

// Seconds of a local calendar moment counted like 1970 UTC.
int64_t LocalSeconds(int y, unsigned mo, unsigned d, int h, int mi, int s)
{
    using namespace std::chrono;
    // No time zone enters the sum: the local fields are counted as if they were UTC. For
    // 2012-09-26 08:48:31 that is 15609 days * 86400 + 31711 = 1348649311.
    const sys_days date{year{y} / month{mo} / day{d}};
    return duration_cast<seconds>(date.time_since_epoch()).count() + h * 3600 + mi * 60 + s;
}

using Rows = std::vector<std::vector<std::u16string>>;

// Each test gets a folder with three files and a profile that names it; Open then builds the
// dialog on the real file system. The dialog is declared after the folder and so is destroyed
// before it. Tests that reach a message box queue their answers in a ModalDriver first, because
// the click does not return until the boxes are closed.
class DlgTagwandelTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Stored before a dialog exists, so that the dialog finds its directory when it is created
        // and previews it without any typing.
        m_folder.Store(u"Tagwandel", u"Verz", m_folder.Text());
        // The three names cover a full date, no number at all and a single number. All files start
        // with the same time in 2000, so a written time is easy to tell from an untouched one.
        m_folder.AddFile("2012.09.26_08.48.31.jpg", LocalSeconds(2000, 1, 1, 12, 0, 0));
        m_folder.AddFile("Thumbs.db", LocalSeconds(2000, 1, 1, 12, 0, 0));
        m_folder.AddFile("1.jpg", LocalSeconds(2000, 1, 1, 12, 0, 0));
    }

    HWND Open()
    {
        m_pDlg = std::make_unique<CDlgTagwandel>(SystemOsLayer());
        const HWND hDlg = m_pDlg->Create();
        EXPECT_NE(hDlg, nullptr) << GetLastError();
        // The template is not visible of itself; DoModal shows it.
        EXPECT_FALSE(IsWindowVisible(hDlg));
        ShowWindow(hDlg, SW_SHOW);
        return hDlg;
    }
    Rows SortedRows(HWND hDlg)
    {
        // The tests don't rely on the order in which the folder lists its files. Sorted by name,
        // "1.jpg" comes first, the dated file second and "Thumbs.db" last, so at(1).at(1) is the
        // date formed for the dated file.
        Rows rows = ListRows(GetDlgItem(hDlg, IDC_LIST));
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    TestFolder m_folder;
    std::unique_ptr<CDlgTagwandel> m_pDlg;
};

TEST_F(DlgTagwandelTest, TemplateControlsInOrderWithTheirTextsAndSizes)
{
    const HWND hDlg = Open();
    EXPECT_EQ(Utf8(Text(hDlg)), "Filedatum aus Dateiname bilden");
    ExpectClientSize(hDlg, 437, 282);
    EXPECT_EQ(GetWindowLongPtrW(hDlg, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);

    // The rows follow the order of the controls in the template, not their place on screen: Start
    // and Abbrechen sit at the bottom but come first.
    ExpectControls(
        hDlg,
        {
            {IDOK, L"Button", u"Start", 7, 261, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, L"Button", u"Abbrechen", 380, 261, 50, 14, WS_TABSTOP},
            {IDC_STATIC_TEXT, L"Static",
             u"Aus dem Dateinamen ein Datum bilden und dieses Datum als Änderungsdatum in die "
             u"Datei schreiben.",
             7, 7, 423, 46, 0},
            {-1, L"Static", u"Verzeichnis", 7, 71, 36, 8, 0},
            {IDC_VERZEICHNIS, L"Edit", nullptr, 62, 69, 361, 14, ES_AUTOHSCROLL | WS_TABSTOP},
            {IDC_STATIC_BEISPIEL, L"Static", nullptr, 7, 114, 187, 8, 0},
            {IDC_LIST, L"SysListView32", nullptr, 7, 127, 423, 129,
             LVS_REPORT | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT | LVS_NOSORTHEADER | WS_BORDER |
                 WS_TABSTOP},
            {-1, L"Static", u"Korrekturzeit in Sekunden", 7, 94, 83, 8, 0},
            {IDC_KORREKTUR, L"Edit", u"0", 96, 92, 52, 14, ES_AUTOHSCROLL | WS_TABSTOP},
            {IDC_BERECHNEN, L"Button", u"Berechnen ...", 161, 92, 62, 14, WS_TABSTOP},
        });
    // This is the order of the rows above without the labels. A control moved in the template
    // therefore also changes the tab order and the control that gets the first focus.
    EXPECT_EQ(TabOrder(hDlg), (std::vector<int>{IDOK, IDCANCEL, IDC_VERZEICHNIS, IDC_LIST,
                                                IDC_KORREKTUR, IDC_BERECHNEN}));
    // The first tab stop has the focus, so Enter or Space presses Start.
    EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDOK));
    EXPECT_EQ(ColumnHeaders(GetDlgItem(hDlg, IDC_LIST)),
              (std::vector<std::u16string>{u"Dateiname", u"gebildetes Änderungsdatum",
                                           u"Status"}));
}

TEST_F(DlgTagwandelTest, PreviewShowsTheDateFromEachNameShiftedByTheCorrection)
{
    const HWND hDlg = Open();
    // The count covers all files found, including the two whose names give no date.
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL),
              FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {int64_t{3}}));
    // Typing alone renews the preview. 08:48:31 plus 3600 seconds gives 09:48:31.
    Type(hDlg, IDC_KORREKTUR, u"3600");
    // A name without six numbers keeps day 0; six numbers that name no date give no date.
    EXPECT_EQ(SortedRows(hDlg),
              (Rows{{u"1.jpg", u"30.12.1899 00:00:00", u"Fehler: kein Datum im Dateinamen"},
                    {u"2012.09.26_08.48.31.jpg", u"26.09.2012 09:48:31", u"Ok"},
                    {u"Thumbs.db", u"Invalid DateTime", u"Fehler: kein Datum im Dateinamen"}}));
    // The new correction starts again from the date in the name: 08:48:31 minus 90 seconds is
    // 08:47:01. Added to the row shown before, it would give 09:47:01.
    Type(hDlg, IDC_KORREKTUR, u"-90");
    EXPECT_EQ(SortedRows(hDlg).at(1).at(1), u"26.09.2012 08:47:01");
}

TEST_F(DlgTagwandelTest, StartThenYesWritesTheTimesReportsAndCloses)
{
    const HWND hDlg = Open();
    Type(hDlg, IDC_KORREKTUR, u"3600");
    ModalDriver driver(hDlg);
    // Only the question needs an answer of its own; the report after it is closed with its default
    // button.
    driver.Answer(IDYES);
    Click(hDlg, IDOK);

    // The checks below index both boxes, so the test has to stop here if one is missing.
    ASSERT_EQ(driver.m_boxes.size(), 2u);
    EXPECT_EQ(driver.m_boxes[0].strText,
              FormatText(LoadStringText(IDS_FRAGE_DATUM), {m_folder.Text()}));
    EXPECT_EQ(driver.m_boxes[0].hIcon, LoadIconW(nullptr, IDI_QUESTION));
    // No is the default, so pressing Enter by habit changes no file.
    EXPECT_EQ(driver.m_boxes[0].nDefaultId, IDNO);
    // One file was dated and two were not, as their names hold no date.
    EXPECT_EQ(driver.m_boxes[1].strText,
              FormatText(LoadStringText(IDS_FERTIG_DATUM), {int64_t{1}, int64_t{2}}));
    EXPECT_EQ(driver.m_boxes[1].hIcon, LoadIconW(nullptr, IDI_EXCLAMATION));
    // The result is kept in the dialog object and can be read although the window is gone.
    EXPECT_EQ(m_pDlg->Result(), IDOK);
    EXPECT_FALSE(IsWindow(hDlg));
    // The time written is the corrected one from the preview, not the plain date in the name.
    EXPECT_EQ(m_folder.LocalModTime("2012.09.26_08.48.31.jpg"), LocalSeconds(2012, 9, 26, 9, 48, 31));
    EXPECT_EQ(m_folder.LocalModTime("Thumbs.db"), LocalSeconds(2000, 1, 1, 12, 0, 0));
}

TEST_F(DlgTagwandelTest, RunModallyEnterRightAfterOpeningAsksFirst)
{
    const OwnerWindow owner;
    CDlgTagwandel dlg(SystemOsLayer(), owner.Handle());
    ModalDriver driver(owner.Handle());
    HWND hDlg = nullptr;
    // DoModal blocks, so both steps are queued before it. The first window the driver meets is the
    // dialog itself, and its handle is kept for the second step.
    driver.Then([&](HWND hWnd) {
        hDlg = hWnd;
        EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDOK));
        // Enter would go nowhere, and the dialog wait for ever: the test ends at once.
        if (GetFocus() != GetDlgItem(hDlg, IDOK))
            return Press(hDlg, IDCANCEL);
        // Posted, not sent: the key has to pass through the modal loop, where Enter is turned into
        // a press of the default button.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    });
    driver.Then([&](HWND hBox) {
        // The question box is closed before the dialog beneath it, which ends DoModal with
        // IDCANCEL.
        Press(hBox, IDNO);
        Press(hDlg, IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    // The dialog counts as the first window seen, so the question is at index 1.
    ASSERT_EQ(driver.m_boxes.size(), 2u);
    EXPECT_EQ(driver.m_boxes[1].strText,
              FormatText(LoadStringText(IDS_FRAGE_DATUM), {m_folder.Text()}));
    EXPECT_EQ(m_folder.LocalModTime("2012.09.26_08.48.31.jpg"), LocalSeconds(2000, 1, 1, 12, 0, 0));
}

// Another program holds the dated file open.
struct HeldFileOs : OsLayerWrapper {
    using OsLayerWrapper::OsLayerWrapper;
    OsError SetModificationTime(const DirHandle& dir, std::u16string_view name,
                                int64_t nUtcSeconds) override
    {
        // Only the dated file is refused. The error carries the full path, and every other name
        // goes on to the wrapped layer.
        if (name == u"2012.09.26_08.48.31.jpg")
            return m_target.ErrorOf(OsErrorKind::sharingViolation,
                                    dir.strPath + u"\\" + std::u16string(name));
        return m_target.SetModificationTime(dir, name, nUtcSeconds);
    }
};

TEST_F(DlgTagwandelTest, AWriteThatFailsEndsTheRunWithAStopBoxAndTheDialogStaysOpen)
{
    HeldFileOs os(SystemOsLayer());
    // Built here and not through Open, which would pass the real file system instead of the
    // wrapper.
    m_pDlg = std::make_unique<CDlgTagwandel>(os);
    const HWND hDlg = m_pDlg->Create();
    ASSERT_NE(hDlg, nullptr);
    ModalDriver driver(hDlg);
    driver.Answer(IDYES);
    Click(hDlg, IDOK);

    // No result message follows the stop box.
    ASSERT_EQ(driver.m_boxes.size(), 2u);
    // The stop box has to tell the user which file could not be written.
    EXPECT_NE(driver.m_boxes[1].strText.find(u"2012.09.26_08.48.31.jpg"), std::u16string::npos)
        << Utf8(driver.m_boxes[1].strText);
    EXPECT_EQ(driver.m_boxes[1].hIcon, LoadIconW(nullptr, IDI_HAND));
    EXPECT_TRUE(IsWindow(hDlg));
    // The rows are gone after the failed run, but the count of found files stays.
    EXPECT_TRUE(ListRows(GetDlgItem(hDlg, IDC_LIST)).empty());
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL),
              FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {int64_t{3}}));
}

TEST_F(DlgTagwandelTest, StartThenNoChangesNothingAndSavesTheDirectory)
{
    // With an empty entry in the profile, the directory can only come from what is typed below.
    m_folder.Store(u"Tagwandel", u"Verz", u"");
    const HWND hDlg = Open();
    Type(hDlg, IDC_VERZEICHNIS, m_folder.Text());
    ModalDriver driver(hDlg);
    Click(hDlg, IDOK);  // the driver answers with the default button: No

    ASSERT_EQ(driver.m_boxes.size(), 1u);
    EXPECT_TRUE(IsWindow(hDlg));
    EXPECT_TRUE(ListRows(GetDlgItem(hDlg, IDC_LIST)).empty());
    // Unlike after a failed write, the count is cleared here together with the rows.
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL), u"");
    EXPECT_EQ(m_folder.LocalModTime("2012.09.26_08.48.31.jpg"), LocalSeconds(2000, 1, 1, 12, 0, 0));
    // The first dialog is destroyed before the second is opened, so the directory can only come
    // back through the profile.
    m_pDlg.reset();

    // Opened again: the directory is back and previewed.
    const HWND hAgain = Open();
    EXPECT_EQ(ItemText(hAgain, IDC_VERZEICHNIS), m_folder.Text());
    EXPECT_EQ(ListRows(GetDlgItem(hAgain, IDC_LIST)).size(), 3u);
}

TEST_F(DlgTagwandelTest, CalculatorSpeaksOfTheDateFromTheNameAndHandsBackItsResult)
{
    const HWND hDlg = Open();
    ModalDriver driver(hDlg);
    // The calculator opens modally inside the click on Berechnen, so its step has to wait in the
    // driver beforehand.
    driver.Then([](HWND hCalc) {
        EXPECT_EQ(ItemText(hCalc, IDC_HINWEIS), LoadStringText(IDS_FROMTAGWANDEL));
        EXPECT_EQ(ItemText(hCalc, IDC_ORIGLABEL), LoadStringText(IDS_ORIG_TAGWANDEL));
        SetDlgItemTextW(hCalc, IDC_SEKUNDEN, L"-3600");
        Press(hCalc, IDOK);
    });
    Click(hDlg, IDC_BERECHNEN);
    ASSERT_EQ(driver.m_boxes.size(), 1u);
    EXPECT_EQ(ItemText(hDlg, IDC_KORREKTUR), u"-3600");
    // The number handed back renews the preview as typing does: 08:48:31 minus one hour is
    // 07:48:31.
    EXPECT_EQ(SortedRows(hDlg).at(1).at(1), u"26.09.2012 07:48:31");
}

}  // namespace
