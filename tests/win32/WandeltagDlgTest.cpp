// The native rename dialog driven with window messages: its template, the preview of a real
// folder, every input rebuilding it, Start with its boxes, the calculator, the folder button
// and the settings across a restart.
#include <algorithm>

#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "tests/win32/Win32DialogDriver.h"
#include "win32/JobResource.h"
#include "win32/WandeltagDlg.h"

using namespace win32test;

namespace {

// Both constants count seconds of the local calendar as if it were UTC. AddFile subtracts the
// current UTC offset before it sets the file time, so the expected texts are the same in every
// time zone.
constexpr int64_t kMayLocal = 1335880989;  // 2012-05-01 14:03:09
constexpr int64_t kOldLocal = 946728000;   // 2000-01-01 12:00:00

// Takes the wording from the same string table as the dialog, so a changed text does not break the
// tests; only the number is fixed here.
std::u16string Count(int64_t nFiles)
{
    return FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {nFiles});
}

// Orders the rows by column 1, the original file name, so that the tests can address a row by
// index whatever order the folder was listed in. The comparison goes by UTF-16 code units, and
// at() throws if a row has fewer than two cells.
std::vector<std::vector<std::u16string>> Sorted(std::vector<std::vector<std::u16string>> rows)
{
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.at(1) < b.at(1); });
    return rows;
}

// Each test gets its own folder and settings file. Members are destroyed in reverse order, so
// m_pDlg goes before m_folder removes the files and resets the profile name; keep the two in this
// order.
class WandeltagDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The settings and files must be in place before Open, because the dialog loads its
        // settings when it opens and the tests expect the first preview without any input.
        m_folder.Store(u"Allg", u"Verz", m_folder.Text());
        m_folder.Store(u"Allg", u"Format", u"%Y.%m.%d_%H.%M.%S");
        m_folder.Store(u"Allg", u"MitDateiname", u"0");
        m_folder.AddFile("a.jpg", kMayLocal);
        m_folder.AddFile("b.txt", kOldLocal);
    }

    // Opens the dialog modeless over nothing, as the mode selection would show it.
    HWND Open(OsLayer& os = SystemOsLayer())
    {
        // A second call builds the new dialog before the assignment releases the old one. A test
        // that needs the old one gone first has to reset m_pDlg itself.
        m_pDlg = std::make_unique<CWandeltagDlg>(os);
        const HWND hDlg = m_pDlg->Create();
        EXPECT_NE(hDlg, nullptr) << GetLastError();
        return hDlg;
    }
    std::vector<std::vector<std::u16string>> Rows(HWND hDlg)
    {
        return Sorted(ListRows(GetDlgItem(hDlg, IDC_LIST)));
    }

    TestFolder m_folder;
    std::unique_ptr<CWandeltagDlg> m_pDlg;
};

TEST_F(WandeltagDlgTest, TemplateControlsInOrderWithTheirTextsAndSizes)
{
    const HWND hDlg = Open();
    EXPECT_EQ(Utf8(Text(hDlg)), "Dateiname aus Filedatum bilden");
    ExpectClientSize(hDlg, 462, 301);
    const LONG nStyle = static_cast<LONG>(GetWindowLongPtrW(hDlg, GWL_STYLE));
    EXPECT_EQ(nStyle & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    EXPECT_EQ(nStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0);

    // The table must follow the window order, since ExpectControls walks from sibling to sibling.
    // An id of -1 is a plain label, a null text is not compared, and the zero height of the combo
    // box skips its lower edge. The folder button is missing from the table on purpose: the helper
    // checks it together with IDC_VERZEICHNIS and then steps over it.
    ExpectControls(
        hDlg,
        {
            {IDC_STATIC_TEXT, L"Static",
             u"Die Dateinamen aller im unten angegebenen Verzeichnis werden neu gebildet.\n"
             u"Unterverzeichnisse werden NICHT berücksichtigt.\nEs wird das Änderungsdatum "
             u"verwendet.\nDie Dateierweiterung wird unverändert übernommen.",
             7, 7, 448, 64, 0},
            {-1, L"Static", u"Verzeichnis", 7, 83, 36, 8, 0},
            {IDC_VERZEICHNIS, L"Edit", nullptr, 62, 81, 383, 14, ES_AUTOHSCROLL | WS_TABSTOP},
            {-1, L"Static", u"Datumsformat", 7, 99, 46, 8, 0},
            {IDC_FORMAT, L"ComboBox", nullptr, 62, 98, 134, 0, CBS_DROPDOWN | WS_TABSTOP},
            {IDC_MITDATEINAME, L"Button", u"Originaldateiname, der an das Datum angehängt wird", 7,
             118, 187, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
            {-1, L"Static", u"Zeichenkette, die an das Datum angehängt wird", 7, 137, 154, 8, 0},
            {IDC_POSTFIX, L"Edit", u"", 167, 134, 106, 14, ES_AUTOHSCROLL | WS_TABSTOP},
            {IDC_STATIC_BEISPIEL, L"Static", nullptr, 7, 176, 187, 8, 0},
            {IDOK, L"Button", u"Start", 7, 280, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
            {IDCANCEL, L"Button", u"Abbrechen", 405, 280, 50, 14, WS_TABSTOP},
            {IDC_LIST, L"SysListView32", nullptr, 7, 189, 448, 87,
             LVS_REPORT | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT | LVS_NOSORTHEADER | WS_BORDER |
                 WS_TABSTOP},
            {-1, L"Static", u"Korrekturzeit in Sekunden", 7, 155, 83, 8, 0},
            {IDC_KORREKTUR, L"Edit", u"0", 96, 153, 52, 14, ES_AUTOHSCROLL | WS_TABSTOP},
            {IDC_BERECHNEN, L"Button", u"Berechnen ...", 161, 153, 62, 14, WS_TABSTOP},
        });
    // A drop-down box with a field to type in, not a plain drop-down list.
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(hDlg, IDC_FORMAT), GWL_STYLE) & 3, CBS_DROPDOWN);
    // A button's type is a number within BS_TYPEMASK, not a set of independent bits. The table's
    // bit test would also accept a group box, as 7 & 3 is 3, so the type is compared exactly here.
    EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(hDlg, IDC_MITDATEINAME), GWL_STYLE) & BS_TYPEMASK,
              BS_AUTOCHECKBOX);

    // The order is the template's, not the one seen on the screen: Start, Abbrechen and the list
    // come before the correction field. The folder button does not appear because it has no
    // WS_TABSTOP.
    EXPECT_EQ(TabOrder(hDlg), (std::vector<int>{IDC_VERZEICHNIS, IDC_FORMAT, IDC_MITDATEINAME,
                                                IDC_POSTFIX, IDOK, IDCANCEL, IDC_LIST,
                                                IDC_KORREKTUR, IDC_BERECHNEN}));
    EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDC_VERZEICHNIS));
}

TEST_F(WandeltagDlgTest, HeadingCountLineAndListLook)
{
    const HWND hDlg = Open();
    LOGFONTW lf{};
    const HFONT hFont =
        reinterpret_cast<HFONT>(SendDlgItemMessageW(hDlg, IDC_STATIC_TEXT, WM_GETFONT, 0, 0));
    ASSERT_TRUE(GetObjectW(hFont, sizeof(lf), &lf));
    // A negative height is the character height in pixels without the internal leading; a positive
    // one would mean the cell height.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);

    // The colours the dialog gives its statics when they paint: a label draws its text on the
    // dialog's face, never on the white a fresh DC starts with.
    const HDC hdc = CreateCompatibleDC(nullptr);
    for (const auto& [nId, color] : {std::pair{IDC_STATIC_TEXT, RGB(10, 10, 250)},
                                     std::pair{IDC_STATIC_BEISPIEL, RGB(10, 10, 200)},
                                     std::pair{-1, GetSysColor(COLOR_WINDOWTEXT)}}) {
        // The DC is shared by all passes, so it is put back to known values each time. Otherwise
        // the colours set for one static would still be there for the next and hide a handler that
        // sets nothing.
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(hdc, RGB(255, 255, 255));
        SetBkMode(hdc, OPAQUE);
        // -1: the label "Verzeichnis" after the heading.
        const HWND hStatic = nId == -1 ? GetWindow(GetDlgItem(hDlg, IDC_STATIC_TEXT), GW_HWNDNEXT)
                                       : GetDlgItem(hDlg, nId);
        // Sends what a static sends its parent before painting: the handler sets the colours in
        // the DC and returns the brush for the background.
        const HBRUSH hBrush = reinterpret_cast<HBRUSH>(
            SendMessageW(hDlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                         reinterpret_cast<LPARAM>(hStatic)));
        EXPECT_EQ(GetTextColor(hdc), color) << nId;
        LOGBRUSH brush{};
        ASSERT_TRUE(GetObjectW(hBrush, sizeof(brush), &brush)) << nId;
        EXPECT_EQ(brush.lbColor, GetSysColor(COLOR_BTNFACE)) << nId;
        // The background colour matters for text only in opaque mode, so a handler that chooses
        // transparent mode passes without setting it.
        if (GetBkMode(hdc) == OPAQUE)
            EXPECT_EQ(GetBkColor(hdc), GetSysColor(COLOR_BTNFACE)) << nId;
    }
    DeleteDC(hdc);

    const HWND hList = GetDlgItem(hDlg, IDC_LIST);
    EXPECT_EQ(SendMessageW(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0),
              LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(ColumnHeaders(hList),
              (std::vector<std::u16string>{u"Änderungsdatum", u"Originaldateiname",
                                           u"Neuer Dateiname"}));
}

TEST_F(WandeltagDlgTest, PreviewOfTheFolderFollowsEveryInput)
{
    const HWND hDlg = Open();
    EXPECT_EQ(ItemText(hDlg, IDC_VERZEICHNIS), m_folder.Text());
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL), Count(2));
    EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_MITDATEINAME, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The first column shows the time as found, the third the name of the corrected time.
    EXPECT_EQ(Rows(hDlg), (std::vector<std::vector<std::u16string>>{
                              {u"01.05.2012 14:03:09", u"a.jpg", u"2012.05.01_14.03.09.jpg"},
                              {u"01.01.2000 12:00:00", u"b.txt", u"2000.01.01_12.00.00.txt"}}));

    // WM_SETTEXT makes the edit field send EN_CHANGE before Type returns, so the rows can be read
    // at once. 3600 seconds turn 14:03:09 into 15:03:09 in the new name, while the first column
    // stays as it was.
    Type(hDlg, IDC_KORREKTUR, u"3600");
    EXPECT_EQ(Rows(hDlg).at(0),
              (std::vector<std::u16string>{u"01.05.2012 14:03:09", u"a.jpg",
                                           u"2012.05.01_15.03.09.jpg"}));
    // Only the leading digits count: "12abc" is read as 12, and 14:03:09 becomes 14:03:21. The new
    // text replaces the 3600, so nothing adds up.
    Type(hDlg, IDC_KORREKTUR, u"12abc");
    EXPECT_EQ(Rows(hDlg).at(0).at(2), u"2012.05.01_14.03.21.jpg");

    Type(hDlg, IDC_POSTFIX, u"_Urlaub");
    EXPECT_EQ(Rows(hDlg).at(0).at(2), u"2012.05.01_14.03.21_Urlaub.jpg");

    // BM_CLICK toggles the box and notifies the dialog, as a mouse click does. The original name
    // goes between the date and the postfix with an underscore of its own, and the extension stays
    // last.
    SendDlgItemMessageW(hDlg, IDC_MITDATEINAME, BM_CLICK, 0, 0);
    EXPECT_EQ(Rows(hDlg).at(0).at(2), u"2012.05.01_14.03.21_a_Urlaub.jpg");

    // Picking a pattern in the box (the box tells before its field shows the entry).
    SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_SETCURSEL, 4, 0);
    // CB_SETCURSEL sends no notification to the parent, so the test sends CBN_SELCHANGE itself;
    // without it the preview would keep the old pattern.
    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDC_FORMAT)));
    EXPECT_EQ(Rows(hDlg).at(0).at(2), u"20120501140321_a_Urlaub.jpg");

    // A directory typed away from the folder: no rows, an empty count line.
    Type(hDlg, IDC_VERZEICHNIS, u"");
    EXPECT_TRUE(Rows(hDlg).empty());
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL), u"");
    // Names beyond ASCII come through as they are.
    m_folder.AddFile("Übersicht ß.jpg", kOldLocal);
    Type(hDlg, IDC_VERZEICHNIS, m_folder.Text());
    // The new file sorts last because Ü has a higher code unit than a or b. The earlier inputs
    // still apply: the pattern without separators, the correction of 12 seconds (12:00:00 becomes
    // 12:00:12), the original name and the postfix.
    EXPECT_EQ(Rows(hDlg).at(2), (std::vector<std::u16string>{u"01.01.2000 12:00:00",
                                                            u"Übersicht ß.jpg",
                                                            u"20000101120012_Übersicht ß_Urlaub.jpg"}));
}

TEST_F(WandeltagDlgTest, StartThenNoRenamesNothingAndSavesTheSettings)
{
    const HWND hDlg = Open();
    Type(hDlg, IDC_POSTFIX, u"_x");
    // The driver and its answers must be set up before the click. Click sends its message and
    // returns only after the box has closed; until then the box's own message loop runs the
    // driver's timer, which presses the button.
    ModalDriver driver(hDlg);
    driver.Answer(IDNO);
    Click(hDlg, IDOK);

    ASSERT_EQ(driver.m_boxes.size(), 1u);
    const BoxSeen& box = driver.m_boxes[0];
    EXPECT_EQ(Utf8(box.strCaption), "WandeltagDlgTest");
    EXPECT_EQ(box.strText, FormatText(LoadStringText(IDS_FRAGE_UMBENENNEN), {m_folder.Text()}));
    // With a null instance LoadIconW returns a shared system icon, so the handle itself can be
    // compared.
    EXPECT_EQ(box.hIcon, LoadIconW(nullptr, IDI_QUESTION));
    EXPECT_EQ(box.nDefaultId, IDNO);

    EXPECT_TRUE(IsWindow(hDlg));
    // A result of 0 means that the dialog has not ended.
    EXPECT_EQ(m_pDlg->Result(), 0);
    EXPECT_EQ(m_folder.Names(), (std::set<std::string>{"a.jpg", "b.txt"}));
    // Answering No still leaves the list and the count line empty, although the files are
    // untouched.
    EXPECT_TRUE(ListRows(GetDlgItem(hDlg, IDC_LIST)).empty());
    EXPECT_EQ(ItemText(hDlg, IDC_STATIC_BEISPIEL), u"");
    // Start stores the settings whatever the answer to the question is; the restart test relies on
    // this.
    EXPECT_EQ(GetProfileString(SystemOsLayer(), u"Allg", u"PostFix"), u"_x");
}

TEST_F(WandeltagDlgTest, RunModallyEnterInTheDirectoryFieldAsksAndEscapeCloses)
{
    const OwnerWindow owner;
    CWandeltagDlg dlg(SystemOsLayer(), owner.Handle());
    // The driver watches the hidden owner, so the dialog is the first window it hands out and
    // counts as m_boxes[0]. The question is owned by the dialog, which the driver has already
    // handled, so it is found as well and goes to the second handler.
    ModalDriver driver(owner.Handle());
    HWND hDlg = nullptr;
    driver.Then([&](HWND hWnd) {
        hDlg = hWnd;
        // The focus is in the directory field; Enter there presses Start.
        EXPECT_EQ(GetFocus(), GetDlgItem(hDlg, IDC_VERZEICHNIS));
        // Enter would go nowhere, and the dialog wait for ever: the test ends at once.
        if (GetFocus() != GetDlgItem(hDlg, IDC_VERZEICHNIS))
            return Press(hDlg, IDCANCEL);
        // The key has to be posted, not sent: the modal loop turns Enter into a press of the
        // default button only for messages it takes from the queue.
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
    });
    driver.Then([&](HWND hBox) {
        Press(hBox, IDNO);
        // Posted after the No, so the box closes first and Escape is left for the dialog's own
        // loop.
        PostMessageW(GetDlgItem(hDlg, IDC_VERZEICHNIS), WM_KEYDOWN, VK_ESCAPE, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);

    ASSERT_EQ(driver.m_boxes.size(), 2u);
    EXPECT_EQ(Utf8(driver.m_boxes[0].strCaption), "Dateiname aus Filedatum bilden");
    EXPECT_EQ(driver.m_boxes[1].strText,
              FormatText(LoadStringText(IDS_FRAGE_UMBENENNEN), {m_folder.Text()}));
    EXPECT_EQ(m_folder.Names(), (std::set<std::string>{"a.jpg", "b.txt"}));
}

TEST_F(WandeltagDlgTest, StartThenYesRenamesReportsAndCloses)
{
    // Two files with one time: the second in listing order gets the counter.
    m_folder.AddFile("c.jpg", kMayLocal);
    const HWND hDlg = Open();
    ModalDriver driver(hDlg);
    // Only the question has a handler. The driver closes the report that follows by pressing its
    // default button.
    driver.Answer(IDYES);
    Click(hDlg, IDOK);

    ASSERT_EQ(driver.m_boxes.size(), 2u);
    EXPECT_EQ(driver.m_boxes[1].strText,
              FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {int64_t{3}}));
    EXPECT_EQ(driver.m_boxes[1].hIcon, LoadIconW(nullptr, IDI_EXCLAMATION));
    // The window is gone but the object still lives in m_pDlg, so the result can be read
    // afterwards.
    EXPECT_FALSE(IsWindow(hDlg));
    EXPECT_EQ(m_pDlg->Result(), IDOK);
    // The counter goes before the extension, giving "09.1.jpg". The set does not show whether
    // a.jpg or c.jpg received it.
    EXPECT_EQ(m_folder.Names(),
              (std::set<std::string>{"2012.05.01_14.03.09.jpg", "2012.05.01_14.03.09.1.jpg",
                                     "2000.01.01_12.00.00.txt"}));
}

std::u16string Path(const DirHandle& dir, std::u16string_view name)
{
    return dir.strPath + u"\\" + std::u16string(name);
}

// Fails the rename of one file as access denied.
struct FailingRenameOs : OsLayerWrapper {
    using OsLayerWrapper::OsLayerWrapper;
    // The other names go through to the wrapped layer and are really renamed on disk. The error is
    // built by that layer too, so its text is the system's own.
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        if (from == u"b.txt")
            return m_target.ErrorOf(OsErrorKind::accessDenied, Path(dir, from));
        return m_target.RenameNoReplace(dir, from, to);
    }
};

TEST_F(WandeltagDlgTest, FailedRenameShowsItsBoxAndTheRunGoesOn)
{
    m_folder.AddFile("c.jpg", kOldLocal + 60);
    FailingRenameOs os(SystemOsLayer());
    const HWND hDlg = Open(os);
    ModalDriver driver(hDlg);
    driver.Answer(IDYES);
    Click(hDlg, IDOK);

    // Three boxes: the question, the failure and the report. The last two have no handler and get
    // their default button, which lets the run continue.
    ASSERT_EQ(driver.m_boxes.size(), 3u);
    const BoxSeen& failure = driver.m_boxes[1];
    // The file, then the system's words for the failure.
    const std::u16string path = m_folder.Text() + u"\\b.txt";
    EXPECT_EQ(failure.strText, u"Die Datei „" + path + u"“ konnte nicht umbenannt werden:\n" +
                                   SystemOsLayer().ErrorOf(OsErrorKind::accessDenied, path).strText);
    EXPECT_EQ(failure.hIcon, LoadIconW(nullptr, IDI_EXCLAMATION));
    EXPECT_EQ(driver.m_boxes[2].strText,
              FormatText(LoadStringText(IDS_FERTIG_UMBENANNT), {int64_t{2}}) +
                  u"\nNicht umbenannt: 1");
    // One failed file does not change the outcome: the dialog still closes with IDOK, and b.txt
    // keeps its name.
    EXPECT_EQ(m_pDlg->Result(), IDOK);
    EXPECT_EQ(m_folder.Names(), (std::set<std::string>{"2012.05.01_14.03.09.jpg", "b.txt",
                                                       "2000.01.01_12.01.00.jpg"}));
}

TEST_F(WandeltagDlgTest, StartWithoutDirectorySaysSoAndStaysOpen)
{
    const HWND hDlg = Open();
    Type(hDlg, IDC_VERZEICHNIS, u"");
    ModalDriver driver(hDlg);
    Click(hDlg, IDOK);
    // The message is the only box, so the question about renaming was never asked.
    ASSERT_EQ(driver.m_boxes.size(), 1u);
    EXPECT_EQ(driver.m_boxes[0].strText, LoadStringText(IDS_KEIN_VERZEICHNIS));
    EXPECT_EQ(driver.m_boxes[0].hIcon, LoadIconW(nullptr, IDI_EXCLAMATION));
    EXPECT_TRUE(IsWindow(hDlg));
}

TEST_F(WandeltagDlgTest, CalculatorResultGoesIntoTheFieldAndCancelChangesNothing)
{
    const HWND hDlg = Open();
    // A value other than the initial 0 shows that cancelling keeps the field rather than resetting
    // it.
    Type(hDlg, IDC_KORREKTUR, u"7");
    {
        // The driver registers itself in a single static pointer and clears it when destroyed.
        // Each one therefore gets its own block, so the first is gone before the next is made.
        ModalDriver driver(hDlg);
        driver.Then([](HWND hCalc) {
            // Opened for the rename job: its texts speak of the file's own date.
            EXPECT_EQ(ItemText(hCalc, IDC_HINWEIS), LoadStringText(IDS_FROMWANDELTAG));
            EXPECT_EQ(ItemText(hCalc, IDC_ORIGLABEL), LoadStringText(IDS_ORIG_WANDELTAG));
            Press(hCalc, IDCANCEL);
        });
        Click(hDlg, IDC_BERECHNEN);
        ASSERT_EQ(driver.m_boxes.size(), 1u);
        EXPECT_EQ(Utf8(driver.m_boxes[0].strCaption), "Berechnen der Korrekturzeit in Sekunden");
    }
    EXPECT_EQ(ItemText(hDlg, IDC_KORREKTUR), u"7");
    {
        ModalDriver driver(hDlg);
        driver.Then([](HWND hCalc) {
            SetDlgItemTextW(hCalc, IDC_SEKUNDEN, L"3600");
            Press(hCalc, IDOK);
        });
        Click(hDlg, IDC_BERECHNEN);
        ASSERT_EQ(driver.m_boxes.size(), 1u);
    }
    EXPECT_EQ(ItemText(hDlg, IDC_KORREKTUR), u"3600");
    EXPECT_EQ(m_pDlg->Korrekturzeit(), 3600);
    EXPECT_EQ(Rows(hDlg).at(0).at(2), u"2012.05.01_15.03.09.jpg");
}

TEST_F(WandeltagDlgTest, FolderButtonPutsThePickedFolderIntoTheField)
{
    TestFolder other;  // the settings file is now the other folder's: nothing stored
    other.AddFile("x.jpg", kMayLocal);
    const HWND hDlg = Open();
    std::vector<std::u16string> starts;
    std::optional<std::u16string> answer = other.Text();
    // Stands in for the system's folder picker and records the start folder of each call. It
    // captures answer by reference, so resetting answer later turns the next call into a cancel.
    m_pDlg->View().m_pickFolder = [&](HWND hOwner, std::u16string_view strStart) {
        EXPECT_EQ(hOwner, hDlg);
        starts.emplace_back(strStart);
        return answer;
    };
    Type(hDlg, IDC_VERZEICHNIS, u"C:\\start");
    const HWND hEdit = GetDlgItem(hDlg, IDC_VERZEICHNIS);
    const HWND hButton = GetDlgItem(hDlg, IDC_ORDNERKNOPF);
    ASSERT_NE(hButton, nullptr);
    SendMessageW(hButton, BM_CLICK, 0, 0);
    EXPECT_EQ(starts, (std::vector<std::u16string>{u"C:\\start"}));
    EXPECT_EQ(ItemText(hDlg, IDC_VERZEICHNIS), other.Text());
    EXPECT_EQ(ListRows(GetDlgItem(hDlg, IDC_LIST)).size(), 1u);
    // The focus is back in the field and Enter still means Start.
    EXPECT_EQ(GetFocus(), hEdit);
    // The low word of the reply is the button's id; the high word only tells that there is a
    // default button.
    EXPECT_EQ(LOWORD(SendMessageW(hDlg, DM_GETDEFID, 0, 0)), IDOK);

    // F4 in the field opens it too; a cancel leaves the field alone.
    answer.reset();
    SendMessageW(hEdit, WM_KEYDOWN, VK_F4, 0);
    EXPECT_EQ(starts.size(), 2u);
    EXPECT_EQ(ItemText(hDlg, IDC_VERZEICHNIS), other.Text());
}

TEST_F(WandeltagDlgTest, SettingsComeBackAfterARestart)
{
    {
        const HWND hDlg = Open();
        Type(hDlg, IDC_POSTFIX, u"_Fest");
        SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_SETCURSEL, 3, 0);
        SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDC_FORMAT, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDC_FORMAT)));
        SendDlgItemMessageW(hDlg, IDC_MITDATEINAME, BM_CLICK, 0, 0);
        ModalDriver driver(hDlg);
        driver.Answer(IDNO);
        Click(hDlg, IDOK);
        ASSERT_EQ(driver.m_boxes.size(), 1u);
        // Destroys the first dialog before the second is created, so the values below can only
        // come from the settings file.
        m_pDlg.reset();
    }
    const HWND hDlg = Open();
    EXPECT_EQ(ItemText(hDlg, IDC_VERZEICHNIS), m_folder.Text());
    EXPECT_EQ(ItemText(hDlg, IDC_POSTFIX), u"_Fest");
    EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_FORMAT, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendDlgItemMessageW(hDlg, IDC_MITDATEINAME, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The correction is never stored.
    EXPECT_EQ(ItemText(hDlg, IDC_KORREKTUR), u"0");
    // Pattern 3 writes a two-digit year and dots throughout. The time is uncorrected, while the
    // checked box adds "_a" and the stored postfix follows it.
    EXPECT_EQ(Rows(hDlg).at(0).at(2), u"12.05.01.14.03.09_a_Fest.jpg");
}

}  // namespace
