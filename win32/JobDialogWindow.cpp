// The Win32 job dialogs' common window behaviour.
#include "win32/JobDialogWindow.h"

#include "win32/JobResource.h"

CJobDialogWindow::CJobDialogWindow(UINT nTemplate, OsLayer& os, HWND hParent,
                                   MakeActions makeActions)
    : CDialogWindow(nTemplate, hParent), m_pLogic(makeActions(os, m_view))
{
    m_hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
}

CJobDialogWindow::~CJobDialogWindow()
{
    // The window goes before the font it shows.
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    if (m_font)
        DeleteObject(m_font);
}

BOOL CJobDialogWindow::OnInitDialog()
{
    if (m_hIcon) {
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    }
    m_view.Attach(m_hWnd);
    m_view.m_onFolderChanged = [this]() { m_pLogic->OnFolderChanged(); };
    EnableFolderBrowseButton(GetDlgItem(IDC_VERZEICHNIS), [this]() { m_pLogic->OnBrowse(); });
    m_font = SetBoldHeadingFont(GetDlgItem(IDC_STATIC_TEXT));
    m_pLogic->OnInit();
    // The focus goes to the template's first tab stop.
    return TRUE;
}

void CJobDialogWindow::OnOK()
{
    if (m_pLogic->OnStart())
        EndDialog(IDOK);
}

void CJobDialogWindow::OnCancel()
{
    if (!m_view.CancelRun())
        EndDialog(IDCANCEL);
}

bool CJobDialogWindow::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult)
{
    nResult = 0;
    return m_view.OnMessage(nMsg, wParam, lParam);
}

void CJobDialogWindow::OnCommand(int nId, int nCode, HWND /*hControl*/)
{
    switch (nId) {
        case IDC_VERZEICHNIS:
        case IDC_POSTFIX:
        case IDC_KORREKTUR:
            // A text the logic set itself is no change of the user's.
            if (nCode == EN_CHANGE && !m_view.IsSettingText())
                m_pLogic->OnChanged();
            break;
        case IDC_FORMAT:
            if (nCode == CBN_SELCHANGE && !m_view.IsSettingText()) {
                // The box tells of the new entry before its field shows it: show it first,
                // so the logic reads the picked pattern.
                const int nIndex =
                    static_cast<int>(SendMessageW(GetDlgItem(IDC_FORMAT), CB_GETCURSEL, 0, 0));
                if (nIndex >= 0)
                    m_view.SelectEntry(JobControl::pattern, nIndex);
                m_pLogic->OnPatternSelected();
            } else if (nCode == CBN_EDITCHANGE && !m_view.IsSettingText()) {
                m_pLogic->OnChanged();
            }
            break;
        case IDC_MITDATEINAME:
            if (nCode == BN_CLICKED)
                m_pLogic->OnChanged();
            break;
        case IDC_BERECHNEN:
            if (nCode == BN_CLICKED)
                m_pLogic->OnCalculate();
            break;
        default:
            break;
    }
}

LRESULT CJobDialogWindow::OnNotify(NMHDR* pHeader)
{
    m_view.m_list.OnNotify(pHeader);
    return 0;
}

void CJobDialogWindow::OnCtlColorStatic(HDC hdc, int nId)
{
    if (nId == IDC_STATIC_TEXT)
        SetTextColor(hdc, RGB(10, 10, 250));
    else if (nId == IDC_STATIC_BEISPIEL)
        SetTextColor(hdc, RGB(10, 10, 200));
    else
        return;
    SetBkMode(hdc, TRANSPARENT);
}
