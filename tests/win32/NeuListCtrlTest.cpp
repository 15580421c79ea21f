// The preview list on a real list view: column widths from the texts, rows as added, a large
// fill at once, rows made on another thread taken over, and clicks reaching the parent first.
#include <thread>

#include "tests/win32/Win32DialogDriver.h"
#include "win32/DialogWindow.h"
#include "win32/NeuListCtrl.h"

using namespace win32test;

namespace {

// The parent window: hands the list's notifications on and records the clicks it hears of.
struct Parent {
    // While this is null, ParentProc leaves notifications to the default handling; that is the
    // case during window creation and after TearDown.
    CNeuListCtrl* pList = nullptr;
    std::vector<std::pair<UINT, LPARAM>> clicks;
};
// Global because the window procedure is a plain function that gets no pointer to the test. SetUp
// fills it and TearDown empties it, so no click carries over into the next test.
Parent g_parent;

LRESULT CALLBACK ParentProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The list is created with LVS_OWNERDATA and stores no texts itself. It asks its parent for
    // them by notification, so the cells would stay empty if these were not passed to
    // CNeuListCtrl.
    if (nMsg == WM_NOTIFY && g_parent.pList &&
        g_parent.pList->OnNotify(reinterpret_cast<NMHDR*>(lParam)))
        return 0;
    if (nMsg == WM_LBUTTONDOWN || nMsg == WM_RBUTTONDOWN)
        g_parent.clicks.emplace_back(nMsg, lParam);
    return DefWindowProcW(hWnd, nMsg, wParam, lParam);
}

class NeuListCtrlTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitJobCommonControls();
        // The class is registered once per process, since a second registration under the same
        // name would fail. Later tests reuse the stored atom.
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &ParentProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"NeuListCtrlTestParent";
            return RegisterClassW(&wc);
        }();
        ASSERT_NE(atom, 0);
        m_hParent = CreateWindowExW(0, L"NeuListCtrlTestParent", L"", WS_OVERLAPPEDWINDOW, 0, 0,
                                    600, 400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        m_hList = CreateWindowExW(0, WC_LISTVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_OWNERDATA |
                                      LVS_NOSORTHEADER,
                                  0, 0, 580, 380, m_hParent, reinterpret_cast<HMENU>(1010),
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_hList, nullptr);
        // Set before Attach, so that notifications sent from then on already find the list.
        g_parent = {&m_list, {}};
        m_list.Attach(m_hList);
    }
    void TearDown() override
    {
        // Emptied first, so that messages sent during destruction no longer reach the list object.
        // Destroying the parent also destroys the list view.
        g_parent = {};
        DestroyWindow(m_hParent);
    }

    int Width(int nColumn) { return static_cast<int>(SendMessageW(m_hList, LVM_GETCOLUMNWIDTH, nColumn, 0)); }
    // The text's width as the list view measures it, plus the margin.
    int Measured(const wchar_t* pszText)
    {
        // The margin is 12 pixels, so a column with an empty header is exactly 12 wide.
        return static_cast<int>(
                   SendMessageW(m_hList, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(pszText))) +
               12;
    }

    std::u16string Cell(int nRow, int nColumn) { return CellText(m_hList, nRow, nColumn); }

    HWND m_hParent = nullptr;
    HWND m_hList = nullptr;
    CNeuListCtrl m_list;
};

TEST_F(NeuListCtrlTest, ColumnsStartAtTheirHeadersAndOnlyGrow)
{
    // The empty header in the middle lets the second column start at the bare margin, so its
    // growth can come only from a cell.
    m_list.SetColumns({u"Dateiname", u"", u"Status"});
    EXPECT_EQ(ColumnHeaders(m_hList), (std::vector<std::u16string>{u"Dateiname", u"", u"Status"}));
    EXPECT_EQ(Width(0), Measured(L"Dateiname"));
    EXPECT_EQ(Width(1), 12);
    EXPECT_EQ(Width(2), Measured(L"Status"));

    m_list.AddRow({u"a", u"eine recht lange Zelle", u"Ok"});
    m_list.AddRow({u"b", u"kurz", u"Fehler"});
    m_list.AddRow({});  // adds nothing
    // The cells "a" and "b" are narrower than the header, so the first column keeps its width.
    EXPECT_EQ(Width(0), Measured(L"Dateiname"));
    EXPECT_EQ(Width(1), Measured(L"eine recht lange Zelle"));
    EXPECT_EQ(Width(2), std::max(Measured(L"Status"), Measured(L"Fehler")));
    EXPECT_EQ(ListRows(m_hList), (std::vector<std::vector<std::u16string>>{
                                     {u"a", u"eine recht lange Zelle", u"Ok"},
                                     {u"b", u"kurz", u"Fehler"}}));

    // New columns: back to the headers, no rows.
    m_list.SetColumns({u"Änderungsdatum", u"Originaldateiname", u"Neuer Dateiname"});
    // The second column fits its new header exactly, so the width gained from the long cell before
    // is not carried over.
    EXPECT_EQ(Width(1), Measured(L"Originaldateiname"));
    EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), 0);

    // No columns at all is allowed, and ClearAll may follow although nothing is left to clear.
    m_list.SetColumns({});
    EXPECT_TRUE(ColumnHeaders(m_hList).empty());
    m_list.ClearAll();
    EXPECT_TRUE(ColumnHeaders(m_hList).empty());
}

TEST_F(NeuListCtrlTest, LargeFillShowsAllRowsAtOnceWithTheWidthsOfSingleAdds)
{
    constexpr int kRows = 100000;
    m_list.SetColumns({u"Dateiname", u"gebildetes Änderungsdatum", u"Status"});
    m_list.BeginFill();
    for (int i = 0; i < kRows; ++i) {
        // The one long name sits at row 4711, far from both ends, so the width is right only if
        // rows in the middle are measured too.
        const std::u16string name = U16("IMG_" + std::to_string(i) + (i == 4711 ? "_mit_langem_Namen.jpg" : ".jpg"));
        m_list.AddRow({name, u"26.09.2012 09:48:31", i % 2 ? u"Ok" : u"Fehler"});
    }
    // Nothing reaches the control before the fill ends.
    EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), 0);
    m_list.EndFill();

    EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), kRows);
    EXPECT_EQ(Width(0), Measured(L"IMG_4711_mit_langem_Namen.jpg"));
    EXPECT_EQ(Width(1), std::max(Measured(L"gebildetes Änderungsdatum"), Measured(L"26.09.2012 09:48:31")));
    wchar_t buffer[64] = {};
    LVITEMW item{};
    item.pszText = buffer;
    item.cchTextMax = 64;
    // Reads the last row, index 99999, through the control itself. This shows that the numbering
    // holds up to the end of the fill.
    SendMessageW(m_hList, LVM_GETITEMTEXTW, kRows - 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(buffer, L"IMG_99999.jpg");
}

TEST_F(NeuListCtrlTest, RowsMadeOnAnotherThreadAreTakenOverWithTheWidthsOfSingleAdds)
{
    constexpr int kRows = 5000;
    // The rows are taken over in two ways: inside a fill, where the control learns of them at
    // EndFill, and on their own behind a row already there, where they must be appended.
    for (const bool bInFill : {true, false}) {
        SCOPED_TRACE(bInFill ? "between BeginFill and EndFill" : "alone, after a row");
        m_list.SetColumns({u"Dateiname", u"gebildetes Änderungsdatum", u"Status"});
        if (!bInFill)
            m_list.AddRow({u"erste Zeile", u"", u"Ok"});
        // Made after SetColumns and on the window's thread; only the adding happens on the other
        // one.
        std::unique_ptr<CNeuListCtrl::Rows> pRows = m_list.NewRows();
        // The thread is joined at once, so the rows are never used by two threads at the same time
        // and are complete before the list takes them.
        std::thread([&]() {
            for (int i = 0; i < kRows; ++i)
                pRows->Add({U16("IMG_" + std::to_string(i) + (i == 777 ? "_mit_langem_Namen.jpg" : ".jpg")),
                            u"26.09.2012 09:48:31", i == 5 ? u"Fehler: kein Datum im Dateinamen" : u"Ok"});
            pRows->Add({});  // adds nothing
        }).join();
        EXPECT_EQ(pRows->Count(), static_cast<size_t>(kRows));
        // Nothing reaches the control while the rows are made.
        EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), bInFill ? 0 : 1);

        if (bInFill)
            m_list.BeginFill();
        // Ownership passes to the list here, so the count had to be read before.
        m_list.AddRows(std::move(pRows));
        if (bInFill) {
            EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), 0);
            m_list.EndFill();
        }

        // In the second pass the single row keeps index 0 and the new ones start at 1, which makes
        // 5001 rows with the last at index 5000.
        const int nFirst = bInFill ? 0 : 1;
        EXPECT_EQ(SendMessageW(m_hList, LVM_GETITEMCOUNT, 0, 0), kRows + nFirst);
        EXPECT_EQ(Width(0), Measured(L"IMG_777_mit_langem_Namen.jpg"));
        EXPECT_EQ(Width(1), std::max(Measured(L"gebildetes Änderungsdatum"), Measured(L"26.09.2012 09:48:31")));
        EXPECT_EQ(Width(2), Measured(L"Fehler: kein Datum im Dateinamen"));
        if (!bInFill)
            EXPECT_EQ(Cell(0, 0), u"erste Zeile");
        EXPECT_EQ(Cell(nFirst, 0), u"IMG_0.jpg");
        EXPECT_EQ(Cell(nFirst, 1), u"26.09.2012 09:48:31");
        EXPECT_EQ(Cell(nFirst + 5, 2), u"Fehler: kein Datum im Dateinamen");
        EXPECT_EQ(Cell(nFirst + kRows - 1, 0), U16("IMG_" + std::to_string(kRows - 1) + ".jpg"));
    }
}

TEST_F(NeuListCtrlTest, ClicksReachTheParentFirstInTheListsOwnCoordinates)
{
    m_list.SetColumns({u"a", u"b", u"c"});
    m_list.AddRow({u"x", u"y", u"z"});
    // The list watches for the release in a loop of its own (drag detection), so the
    // release is queued before the press arrives.
    PostMessageW(m_hList, WM_LBUTTONUP, 0, MAKELPARAM(5, 30));
    // Sent, not posted, so the list has finished with the press when the call returns.
    SendMessageW(m_hList, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 30));
    PostMessageW(m_hList, WM_RBUTTONUP, 0, MAKELPARAM(7, 9));
    SendMessageW(m_hList, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 9));
    // The positions arrive unchanged. Translated to the parent they would be shifted by the list's
    // border, although the list is placed at 0, 0.
    EXPECT_EQ(g_parent.clicks, (std::vector<std::pair<UINT, LPARAM>>{
                                   {WM_LBUTTONDOWN, MAKELPARAM(5, 30)},
                                   {WM_RBUTTONDOWN, MAKELPARAM(7, 9)}}));
    // Then the list selected the row under the first press.
    EXPECT_EQ(SendMessageW(m_hList, LVM_GETNEXTITEM, -1, LVNI_SELECTED), 0);
}

}  // namespace
