// Dialogs from resource templates.
#include "win32/DialogWindow.h"

#include <commctrl.h>

CDialogWindow::CDialogWindow(UINT nTemplate, HWND hParent)
    : m_hParent(hParent), m_nTemplate(nTemplate)
{
}

CDialogWindow::~CDialogWindow()
{
    if (m_hWnd && !m_bModal)
        DestroyWindow(m_hWnd);
}

INT_PTR CDialogWindow::DoModal()
{
    InitJobCommonControls();
    m_bModal = true;
    m_nResult = 0;
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nTemplate), m_hParent,
                           &CDialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CDialogWindow::Create()
{
    InitJobCommonControls();
    m_bModal = false;
    m_nResult = 0;
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nTemplate), m_hParent,
                              &CDialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
}

void CDialogWindow::EndDialog(INT_PTR nResult)
{
    m_nResult = nResult;
    if (m_bModal)
        ::EndDialog(m_hWnd, nResult);
    else
        DestroyWindow(m_hWnd);
}

INT_PTR CALLBACK CDialogWindow::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CDialogWindow* pThis = nullptr;
    if (nMsg == WM_INITDIALOG) {
        pThis = reinterpret_cast<CDialogWindow*>(lParam);
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pThis->m_hWnd = hWnd;
    } else {
        pThis = reinterpret_cast<CDialogWindow*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    }
    if (!pThis)
        return FALSE;
    const INT_PTR nResult = pThis->HandleMessage(nMsg, wParam, lParam);
    if (nMsg == WM_NCDESTROY) {
        SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        pThis->m_hWnd = nullptr;
    }
    return nResult;
}

INT_PTR CDialogWindow::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND: {
            const int nId = LOWORD(wParam);
            if (nId == IDOK && HIWORD(wParam) == BN_CLICKED) {
                OnOK();
                return TRUE;
            }
            if (nId == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
                OnCancel();
                return TRUE;
            }
            OnCommand(nId, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        }
        case WM_NOTIFY: {
            const LRESULT nResult = OnNotify(reinterpret_cast<NMHDR*>(lParam));
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, nResult);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            const HDC hdc = reinterpret_cast<HDC>(wParam);
            OnCtlColorStatic(hdc, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        default: {
            INT_PTR nResult = 0;
            if (OnMessage(nMsg, wParam, lParam, nResult))
                return nResult;
            return FALSE;
        }
    }
}

void InitJobCommonControls()
{
    static const bool bDone = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
        InitCommonControlsEx(&icc);
        return true;
    }();
    (void)bDone;
}
