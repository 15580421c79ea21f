// The native correction calculator: its template, the difference of its four pickers, the
// number handed back on OK, and its texts for each job.
#include "core/StringTable.h"
#include "tests/win32/Win32DialogDriver.h"
#include "win32/DlgKorrekturzeit.h"
#include "win32/JobResource.h"

using namespace win32test;

namespace {

// Holds the dialog as a member, so each test starts with a new object and can still read
// m_nKorrekturzeit and Result() from it after the window has closed. Open creates the window
// without a modal loop, and the tests then drive it with messages sent from the same thread.
class DlgKorrekturzeitTest : public testing::Test {
protected:
    HWND Open(bool bRenameMode)
    {
        // The mode goes in before Create, so the window already carries the texts of its job when
        // a test first reads it.
        m_dlg.m_bRenameMode = bRenameMode;
        const HWND hDlg = m_dlg.Create();
        EXPECT_NE(hDlg, nullptr) << GetLastError();
        ShowWindow(hDlg, SW_SHOW);
        return hDlg;
    }
    // Sets a picker as the user would and tells the dialog, as the picker does.
    static void SetPicker(HWND hDlg, int nId, const SYSTEMTIME& st)
    {
        const HWND hPicker = GetDlgItem(hDlg, nId);
        // The control takes the value before the notification goes out, so the dialog finds the
        // new time whether it reads the picker or the change structure.
        SendMessageW(hPicker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
        NMDATETIMECHANGE change{};
        change.nmhdr = {hPicker, static_cast<UINT_PTR>(nId), DTN_DATETIMECHANGE};
        change.dwFlags = GDT_VALID;
        change.st = st;
        SendMessageW(hDlg, WM_NOTIFY, nId, reinterpret_cast<LPARAM>(&change));
    }

    CDlgKorrekturzeit m_dlg;
};

TEST_F(DlgKorrekturzeitTest, TemplateControlsInOrderWithTheirTextsAndSizes)
{
    const HWND hDlg = Open(true);
    EXPECT_EQ(Utf8(Text(hDlg)), "Berechnen der Korrekturzeit in Sekunden");
    ExpectClientSize(hDlg, 316, 146);

    const LONG nDate = DTS_SHORTDATECENTURYFORMAT | DTS_RIGHTALIGN | WS_TABSTOP;
    const LONG nTime = DTS_TIMEFORMAT | DTS_RIGHTALIGN | WS_TABSTOP;
    // Each row gives id, class, text, position, size and style; -1 marks a label without an id of
    // its own. A null text stands where no fixed text can be named: the hint and its label follow
    // the job, and the pickers show a date or time.
    ExpectControls(hDlg, {
                             {IDC_HINWEIS, L"Static", nullptr, 7, 7, 302, 43, WS_GROUP},
                             {IDC_ORIGLABEL, L"Static", nullptr, 7, 71, 168, 8, WS_GROUP},
                             {IDC_ORIGDATUM, L"SysDateTimePick32", nullptr, 179, 67, 65, 15, nDate},
                             {IDC_ORIGZEIT, L"SysDateTimePick32", nullptr, 249, 67, 48, 15, nTime},
                             {-1, L"Static", u"Gewünschtes Änderungsdatum", 7, 88, 100, 8, WS_GROUP},
                             {IDC_NEUDATUM, L"SysDateTimePick32", nullptr, 179, 85, 65, 15, nDate},
                             {IDC_NEUZEIT, L"SysDateTimePick32", nullptr, 249, 85, 48, 15, nTime},
                             {-1, L"Static", u"Errechnete Korrektur in Sekunden", 7, 107, 109, 8,
                              WS_GROUP},
                             {IDC_SEKUNDEN, L"Edit", u"0", 179, 104, 49, 14,
                              ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
                             {IDOK, L"Button", u"OK", 7, 125, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
                             {IDCANCEL, L"Button", u"Abbrechen", 259, 125, 50, 14, WS_TABSTOP},
                         });
    // No picker can be empty.
    for (int nId : {IDC_ORIGDATUM, IDC_ORIGZEIT, IDC_NEUDATUM, IDC_NEUZEIT})
        EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(hDlg, nId), GWL_STYLE) & DTS_SHOWNONE);
    // Of the eleven controls the four labels are missing here, because they carry WS_GROUP but no
    // WS_TABSTOP.
    EXPECT_EQ(TabOrder(hDlg), (std::vector<int>{IDC_ORIGDATUM, IDC_ORIGZEIT, IDC_NEUDATUM,
                                                IDC_NEUZEIT, IDC_SEKUNDEN, IDOK, IDCANCEL}));

    LOGFONTW lf{};
    ASSERT_TRUE(GetObjectW(
        reinterpret_cast<HFONT>(SendDlgItemMessageW(hDlg, IDC_HINWEIS, WM_GETFONT, 0, 0)),
        sizeof(lf), &lf));
    // A negative height asks for the character height in pixels, not the cell height with its
    // leading.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // The test sends the colour message itself with a memory DC, then reads back the text colour
    // the dialog has set in it. Nothing has to be painted for this.
    const HDC hdc = CreateCompatibleDC(nullptr);
    SendMessageW(hDlg, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc),
                 reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDC_HINWEIS)));
    EXPECT_EQ(GetTextColor(hdc), RGB(10, 10, 250));
    DeleteDC(hdc);
}

TEST_F(DlgKorrekturzeitTest, TextsFollowTheJob)
{
    for (const bool bRename : {true, false}) {
        // Each pass needs a dialog of its own, because the mode is set before the window is
        // created.
        CDlgKorrekturzeit dlg;
        dlg.m_bRenameMode = bRename;
        const HWND hDlg = dlg.Create();
        ASSERT_NE(hDlg, nullptr);
        EXPECT_EQ(ItemText(hDlg, IDC_HINWEIS),
                  LoadStringText(bRename ? IDS_FROMWANDELTAG : IDS_FROMTAGWANDEL));
        EXPECT_EQ(ItemText(hDlg, IDC_ORIGLABEL),
                  LoadStringText(bRename ? IDS_ORIG_WANDELTAG : IDS_ORIG_TAGWANDEL));
    }
}

// One start moment for the two ORIG pickers, one desired moment for the two NEU pickers, and the
// field's expected text: desired minus start, negative when the desired moment is earlier.
struct PickerCase {
    SYSTEMTIME start;
    SYSTEMTIME desired;
    const char16_t* pszSeconds;
};

TEST_F(DlgKorrekturzeitTest, DifferenceOfTheDatePickersDatesAndTheTimePickersTimes)
{
    const HWND hDlg = Open(true);
    // The third field of SYSTEMTIME is the day of the week, left at 0 here. The third case crosses
    // a day and a year: the dates differ by 86400 seconds and the times by 1 - 86399 = -86398,
    // which adds up to 2.
    const PickerCase cases[] = {
        {{2011, 3, 0, 5, 14, 7, 9, 0}, {2011, 3, 0, 5, 15, 7, 9, 0}, u"3600"},
        {{2011, 3, 0, 5, 15, 7, 9, 0}, {2011, 3, 0, 5, 14, 7, 9, 0}, u"-3600"},
        {{2011, 12, 0, 31, 23, 59, 59, 0}, {2012, 1, 0, 1, 0, 0, 1, 0}, u"2"},
        {{2011, 12, 0, 31, 23, 59, 59, 0}, {2012, 1, 0, 1, 23, 59, 59, 0}, u"86400"},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(Utf8(c.pszSeconds));
        // Each date picker carries another time and each time picker another date: only the
        // date of the one and the time of the other may count.
        SYSTEMTIME startDate = c.start, startTime = c.start, desiredDate = c.desired,
                   desiredTime = c.desired;
        // In the first case the date pickers now read 03:07:09 and 15:41:09. If their times
        // counted, the result would be 45240 instead of 3600. Every altered value is still a real
        // date and time, as the control accepts no other.
        startDate.wHour = 3;
        desiredDate.wMinute = 41;
        startTime.wYear = 1999;
        desiredTime.wDay = 17;
        SetPicker(hDlg, IDC_ORIGDATUM, startDate);
        SetPicker(hDlg, IDC_ORIGZEIT, startTime);
        SetPicker(hDlg, IDC_NEUDATUM, desiredDate);
        SetPicker(hDlg, IDC_NEUZEIT, desiredTime);
        EXPECT_EQ(ItemText(hDlg, IDC_SEKUNDEN), c.pszSeconds);
        // The member follows each picker change at once, without a press of OK.
        EXPECT_EQ(m_dlg.m_nKorrekturzeit, std::stol(Utf8(c.pszSeconds)));
    }
}

TEST_F(DlgKorrekturzeitTest, OkHandsBackTheFieldReadAsANumber)
{
    // Leading blanks and a sign are accepted, and reading stops at the first character that is no
    // digit, so "  -42abc" gives -42. Text without a leading number gives 0, and a number too
    // large for 32 bits ends at INT32_MAX.
    const struct {
        const wchar_t* pszTyped;
        int32_t nExpected;
    } cases[] = {{L"  -42abc", -42}, {L"abc", 0}, {L"+90", 90}, {L"99999999999", INT32_MAX}};
    for (const auto& c : cases) {
        CDlgKorrekturzeit dlg;
        const HWND hDlg = dlg.Create();
        ASSERT_NE(hDlg, nullptr);
        // No picker is touched here, so the number handed back can only come from the field.
        SetDlgItemTextW(hDlg, IDC_SEKUNDEN, c.pszTyped);
        Click(hDlg, IDOK);
        EXPECT_EQ(dlg.Result(), IDOK);
        EXPECT_EQ(dlg.m_nKorrekturzeit, c.nExpected) << Utf8(U16(std::filesystem::path(c.pszTyped)));
    }
}

TEST_F(DlgKorrekturzeitTest, APickerChangeReplacesATypedNumber)
{
    const HWND hDlg = Open(false);
    SetDlgItemTextW(hDlg, IDC_SEKUNDEN, L"123");
    // All four pickers are set, since one left alone would keep its initial value and make the sum
    // depend on it. The results in between are not checked. With equal dates, 00:00:00 minus
    // 00:00:30 leaves -30.
    SetPicker(hDlg, IDC_NEUZEIT, {2011, 3, 0, 5, 0, 0, 0, 0});
    SetPicker(hDlg, IDC_ORIGZEIT, {2011, 3, 0, 5, 0, 0, 30, 0});
    SetPicker(hDlg, IDC_ORIGDATUM, {2011, 3, 0, 5, 0, 0, 0, 0});
    SetPicker(hDlg, IDC_NEUDATUM, {2011, 3, 0, 5, 0, 0, 0, 0});
    EXPECT_EQ(ItemText(hDlg, IDC_SEKUNDEN), u"-30");
    Click(hDlg, IDCANCEL);
    EXPECT_EQ(m_dlg.Result(), IDCANCEL);
}

}  // namespace
