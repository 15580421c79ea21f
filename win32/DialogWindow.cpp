// Dialogs from resource templates.
#include "win32/DialogWindow.h"

#include <commctrl.h>

#include <algorithm>

// Turns a dialog template into a window whose messages reach virtual handlers of a C++ object.
// DoModal and Create pass the object along as the init parameter, DialogProc keeps it in the
// window's DWLP_USER slot, and HandleMessage sorts the messages to the handlers until WM_NCDESTROY
// cuts the link. m_bModal records how the window was opened, because EndDialog has to close it the
// matching way. The free functions place windows on the screen and register the common controls,
// which must happen before a template using them is created.
CDialogWindow::CDialogWindow(UINT nTemplate, HWND hParent)
    : m_hParent(hParent), m_nTemplate(nTemplate)
{
}

CDialogWindow::~CDialogWindow()
{
    // The derived part is already gone here, so messages sent by DestroyWindow reach this class's
    // own handlers only.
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
    // Stored before closing, because DestroyWindow sends its messages before it returns and a
    // handler may ask for Result.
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
    // Some messages, WM_SETFONT among them, arrive before WM_INITDIALOG, while the slot is still
    // 0.
    if (!pThis)
        return FALSE;
    const INT_PTR nResult = pThis->HandleMessage(nMsg, wParam, lParam);
    // This is the last message a window gets. With m_hWnd cleared, the destructor does not destroy
    // the window a second time.
    if (nMsg == WM_NCDESTROY) {
        SetWindowLongPtrW(hWnd, DWLP_USER, 0);
        pThis->m_hWnd = nullptr;
    }
    return nResult;
}

INT_PTR CDialogWindow::HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg) {
        case WM_INITDIALOG: {
            const BOOL bDefaultFocus = OnInitDialog();
            // Comes after OnInitDialog, so a size changed there is the one that gets centred.
            CenterOverOwner(m_hWnd);
            return bDefaultFocus;
        }
        case WM_COMMAND: {
            const int nId = LOWORD(wParam);
            // BN_CLICKED is 0, the code that Enter and Escape also arrive with, so keys and
            // buttons take the same path.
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
            // The return value of a dialog procedure only says that the message was handled; the
            // control gets its answer from this slot.
            SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, nResult);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            const HDC hdc = reinterpret_cast<HDC>(wParam);
            // A label draws its text on the DC's background colour, white unless set: the
            // dialog's own, as the default handling would set it with its brush.
            SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
            OnCtlColorStatic(hdc, GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
            // This message is an exception: the brush is returned directly, not through
            // DWLP_MSGRESULT. A system colour brush is not to be deleted.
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
    // A local static is initialised once, even when several threads call at the same time.
    static const bool bDone = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES};
        InitCommonControlsEx(&icc);
        return true;
    }();
    (void)bDone;
}

namespace {

// Centred over the owner (when it is visible and bOverOwner) or on the work area of the
// owner's monitor, and pushed back inside that work area.
void PlaceCentred(HWND hWnd, bool bOverOwner)
{
    // A child is placed in its parent's coordinates, so the screen position computed below would
    // not fit it.
    if (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD)
        return;
    RECT rect{};
    GetWindowRect(hWnd, &rect);
    const HWND hOwner = GetWindow(hWnd, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(hOwner ? hOwner : hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    RECT around = work;
    // A minimised owner's rectangle lies off the screen, so the work area is used as for a hidden
    // one.
    if (bOverOwner && hOwner && IsWindowVisible(hOwner) && !IsIconic(hOwner))
        GetWindowRect(hOwner, &around);
    const int cx = rect.right - rect.left;
    const int cy = rect.bottom - rect.top;
    // An owner from 100 to 900 and a window 300 wide give 100 + (800 - 300) / 2 = 350.
    int x = around.left + ((around.right - around.left) - cx) / 2;
    int y = around.top + ((around.bottom - around.top) - cy) / 2;
    // On a work area from 0 to 1000, a window 300 wide at 900 moves back to 700. One 1200 wide
    // would land at -200; the outer max puts it at 0, so the left edge wins when it does not fit.
    x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - cx));
    y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - cy));
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void CenterOverOwner(HWND hWnd)
{
    PlaceCentred(hWnd, true);
}

void CenterLikeMessageBox(HWND hWnd)
{
    PlaceCentred(hWnd, false);
}
