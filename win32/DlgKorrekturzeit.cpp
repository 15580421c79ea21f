// The calculator: a correction in seconds from a date and time as found and one as wanted.
#include "win32/DlgKorrekturzeit.h"

#include <commctrl.h>

#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "win32/JobDialogBridge.h"
#include "win32/JobResource.h"
#include "win32/Win32JobDialogView.h"

namespace {
// A picker's value; nothing when it holds none.
std::optional<PickerParts> PickerValue(HWND hPicker)
{
    ::SYSTEMTIME st{};
    // A picker whose check box is cleared answers GDT_NONE and leaves no usable time in st.
    if (SendMessageW(hPicker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return std::nullopt;
    return PickerParts{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}
}  // namespace

CDlgKorrekturzeit::CDlgKorrekturzeit(HWND hParent) : CDialogWindow(IDD_KORREKTURZEIT, hParent) {}

CDlgKorrekturzeit::~CDlgKorrekturzeit()
{
    // A control only borrows the font it is given, so the dialog keeps the handle from
    // OnInitDialog and deletes it here.
    if (m_fontHinweis)
        DeleteObject(m_fontHinweis);
}

BOOL CDlgKorrekturzeit::OnInitDialog()
{
    // All four pickers start at one and the same moment, so the first difference is 0.
    ::SYSTEMTIME now{};
    GetLocalTime(&now);
    now.wMilliseconds = 0;
    for (int nId : {IDC_ORIGDATUM, IDC_ORIGZEIT, IDC_NEUDATUM, IDC_NEUZEIT})
        SendMessageW(GetDlgItem(nId), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));

    // The mode is read only here, so a change of m_bRenameMode after the dialog has opened has no
    // effect on its texts.
    SetWindowText16(GetDlgItem(IDC_HINWEIS),
                    LoadStringText(m_bRenameMode ? IDS_FROMWANDELTAG : IDS_FROMTAGWANDEL));
    SetWindowText16(GetDlgItem(IDC_ORIGLABEL),
                    LoadStringText(m_bRenameMode ? IDS_ORIG_WANDELTAG : IDS_ORIG_TAGWANDEL));
    m_fontHinweis = SetBoldHeadingFont(GetDlgItem(IDC_HINWEIS));
    // Needs the pickers filled above, since it reads them back to fill the seconds field.
    UpdateKorrektur();
    return TRUE;
}

void CDlgKorrekturzeit::UpdateKorrektur()
{
    // Cleared first, so a picker without a value leaves 0 and not the previous result.
    m_nKorrekturzeit = 0;
    const auto origDatum = PickerValue(GetDlgItem(IDC_ORIGDATUM));
    const auto origZeit = PickerValue(GetDlgItem(IDC_ORIGZEIT));
    const auto neuDatum = PickerValue(GetDlgItem(IDC_NEUDATUM));
    const auto neuZeit = PickerValue(GetDlgItem(IDC_NEUZEIT));
    // Found at 10:00:00 and wanted at 11:30:00 on the same day gives 5400; the reverse gives
    // -5400.
    if (origDatum && origZeit && neuDatum && neuZeit)
        m_nKorrekturzeit = CorrectionBetween(*origDatum, *origZeit, *neuDatum, *neuZeit).value_or(0);
    // Also overwrites a number typed by hand.
    const HWND hSekunden = GetDlgItem(IDC_SEKUNDEN);
    SetWindowText16(hSekunden, DecimalText(m_nKorrekturzeit));
    InvalidateRect(hSekunden, nullptr, TRUE);
    // Paints the number at once instead of waiting for the next WM_PAINT from the queue.
    UpdateWindow(hSekunden);
}

void CDlgKorrekturzeit::OnOK()
{
    // Reads the field and not the pickers, so a number typed after the last picker change is the
    // one that counts.
    m_nKorrekturzeit = ParseCorrection(WindowText(GetDlgItem(IDC_SEKUNDEN)));
    EndDialog(IDOK);
}

LRESULT CDlgKorrekturzeit::OnNotify(NMHDR* pHeader)
{
    // Other notifications, such as a calendar dropping down, must not recompute, or they would
    // wipe out a typed number.
    if (pHeader->code == DTN_DATETIMECHANGE &&
        (pHeader->idFrom == IDC_ORIGDATUM || pHeader->idFrom == IDC_ORIGZEIT ||
         pHeader->idFrom == IDC_NEUDATUM || pHeader->idFrom == IDC_NEUZEIT))
        UpdateKorrektur();
    return 0;
}

void CDlgKorrekturzeit::OnCtlColorStatic(HDC hdc, int nId)
{
    if (nId == IDC_HINWEIS) {
        SetTextColor(hdc, RGB(10, 10, 250));
        // The text is drawn without a background box of its own, so the brush returned by the base
        // class shows behind it.
        SetBkMode(hdc, TRANSPARENT);
    }
}
