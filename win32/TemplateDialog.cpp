// Dialogs from the program's resource templates.
#include "win32/TemplateDialog.h"

#include "win32/DialogWindow.h"

// Ties one C++ object to one dialog window from a resource template. DoModal and Create both pass
// this to DialogProc, which stores it in the window on WM_INITDIALOG and from then on turns
// messages into calls of OnOK, OnCancel and OnMessage. EndDialog records the result and closes the
// window in the way it was opened. WM_NCDESTROY cuts the tie, so m_hWnd is null once the window
// has gone.
CTemplateDialog::CTemplateDialog(UINT nIDTemplate, HWND hParent)
    : m_nIDTemplate(nIDTemplate), m_hParent(hParent)
{
}

CTemplateDialog::~CTemplateDialog()
{
    if (m_hWnd && !m_bModal)
        DestroyWindow(m_hWnd);
}

INT_PTR CTemplateDialog::DoModal()
{
    m_bModal = true;
    m_nResult = 0;
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), m_hParent,
                           DialogProc, reinterpret_cast<LPARAM>(this));
}

HWND CTemplateDialog::Create()
{
    m_bModal = false;
    m_nResult = 0;
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nIDTemplate), m_hParent,
                              DialogProc, reinterpret_cast<LPARAM>(this));
}

void CTemplateDialog::EndDialog(INT_PTR nResult)
{
    // Kept before the window goes, so EndedWith() already answers while DestroyWindow sends its
    // last messages.
    m_nResult = nResult;
    if (m_bModal)
        ::EndDialog(m_hWnd, nResult);
    else
        DestroyWindow(m_hWnd);
}

bool CTemplateDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&)
{
    return false;
}

INT_PTR CALLBACK CTemplateDialog::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CTemplateDialog* pThis;
    if (nMsg == WM_INITDIALOG) {
        pThis = reinterpret_cast<CTemplateDialog*>(lParam);
        // Stored before OnInitDialog, because setting up controls can send messages back into this
        // procedure.
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pThis->m_hWnd = hWnd;
        const BOOL bDefaultFocus = pThis->OnInitDialog();
        CenterOverOwner(hWnd);
        return bDefaultFocus;
    }
    pThis = reinterpret_cast<CTemplateDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    // Messages sent ahead of WM_INITDIALOG, such as WM_SETFONT, find no object yet and get the
    // default handling.
    if (!pThis)
        return FALSE;

    switch (nMsg) {
        case WM_COMMAND:
            // A click (BN_CLICKED is 0) or a key the dialog manager turned into the command.
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDOK) {
                pThis->OnOK();
                return TRUE;
            }
            if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDCANCEL) {
                pThis->OnCancel();
                return TRUE;
            }
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(hWnd, DWLP_USER, 0);
            pThis->m_hWnd = nullptr;
            return FALSE;
        default:
            break;
    }
    INT_PTR nResult = FALSE;
    if (pThis->OnMessage(nMsg, wParam, lParam, nResult))
        return nResult;
    return FALSE;
}
