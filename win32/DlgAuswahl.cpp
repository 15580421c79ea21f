// The mode-selection dialog.
#include "win32/DlgAuswahl.h"

#include <memory>
#include <string>

#include "core/StringTable.h"
#include "dialogs/UndoLogic.h"
#include "win32/AboutDlg.h"
#include "win32/AppResource.h"
#include "win32/ProgressWindow.h"

// The job dialogs come from their own files; built without them, OK opens nothing.
#include "win32/DlgTagwandel.h"
#include "win32/Win32JobDialogView.h"
#include "win32/WandeltagDlg.h"

CDlgAuswahl::CDlgAuswahl(OsLayer& os, HWND hParent)
    : CTemplateDialog(IDD_DLGAUSWAHL, hParent), m_os(os)
{
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    m_hIcon = static_cast<HICON>(LoadImageW(hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                            GetSystemMetrics(SM_CXICON),
                                            GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    // The small one from its own image in the icon file, not the big one shrunk.
    m_hIconSmall = static_cast<HICON>(LoadImageW(hInstance, MAKEINTRESOURCEW(IDR_MAINFRAME),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                 GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

CDlgAuswahl::~CDlgAuswahl()
{
    // The window goes first, so it never shows an icon that is gone.
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    if (m_hIcon)
        DestroyIcon(m_hIcon);
    if (m_hIconSmall)
        DestroyIcon(m_hIconSmall);
}

BOOL CDlgAuswahl::OnInitDialog()
{
    // The About item comes from the string table; without that string the menu stays as the
    // system made it.
    if (HMENU hSysMenu = GetSystemMenu(m_hWnd, FALSE)) {
        const wchar_t* pText = nullptr;
        const int nLength = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX,
                                        reinterpret_cast<LPWSTR>(&pText), 0);
        if (nLength > 0) {
            const std::wstring strItem(pText, static_cast<size_t>(nLength));
            AppendMenuW(hSysMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(hSysMenu, MF_STRING, IDM_ABOUTBOX, strItem.c_str());
        }
    }
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(m_hIconSmall ? m_hIconSmall : m_hIcon));

    // Every start begins with the first job; the choice of an earlier run is not kept.
    m_nAuswahl = 0;
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDlgAuswahl::UpdateData(BOOL bSaveAndValidate)
{
    // The two jobs, then taking back the last run.
    static constexpr int kRadios[] = {IDC_RADIO_UMBENENNEN, IDC_RADIO_DATUM, IDC_RADIO_UNDO};
    if (bSaveAndValidate) {
        m_nAuswahl = -1;
        for (int i = 0; i < 3; ++i) {
            if (IsDlgButtonChecked(m_hWnd, kRadios[i]) == BST_CHECKED)
                m_nAuswahl = i;
        }
    } else {
        for (int i = 0; i < 3; ++i)
            CheckDlgButton(m_hWnd, kRadios[i], i == m_nAuswahl ? BST_CHECKED : BST_UNCHECKED);
    }
    return TRUE;
}

void CDlgAuswahl::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_nAuswahl == 0 || m_nAuswahl == 1)
        RunJobDialog(m_nAuswahl);
    else if (m_nAuswahl == 2) {
        // An undo of many files shows its progress over this window, as a run does over its
        // dialog.
        std::unique_ptr<CProgressWindow> pProgress;
        const UndoProgress progress{
            [&](size_t nDone, size_t nAll, std::u16string_view strCurrent) {
                if (!pProgress) {
                    pProgress = std::make_unique<CProgressWindow>(m_hWnd);
                    pProgress->Open();
                }
                return pProgress->Update(nDone, nAll, strCurrent);
            },
            [&] { pProgress.reset(); }};
        OfferUndoOfLastRun(
            m_os, [this](const JobMessage& message) { return ShowJobMessage(m_hWnd, message); },
            progress);
    }
}

void CDlgAuswahl::RunJobDialog(int nAuswahl)
{
    if (nAuswahl == 0) {
        CWandeltagDlg dlg(m_os, m_hWnd);
        dlg.DoModal();
    } else {
        CDlgTagwandel dlg(m_os, m_hWnd);
        dlg.DoModal();
    }
}

void CDlgAuswahl::RunAboutBox()
{
    CAboutDlg dlg(m_hWnd);
    dlg.DoModal();
}

bool CDlgAuswahl::OnSysCommand(UINT nID, LPARAM)
{
    if ((nID & 0xFFF0) != IDM_ABOUTBOX)
        return false;
    RunAboutBox();
    return true;
}

bool CDlgAuswahl::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult)
{
    if (nMsg == WM_SYSCOMMAND && OnSysCommand(static_cast<UINT>(wParam), lParam)) {
        nResult = TRUE;
        return true;
    }
    return false;
}
