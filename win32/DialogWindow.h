// A dialog from a resource template, run modally (DoModal) or modeless (Create), with its
// messages routed to virtual handlers of the object. The job dialogs and the calculator
// derive from it.
#pragma once

#include "platform/WindowsApi.h"

class CDialogWindow {
public:
    CDialogWindow(UINT nTemplate, HWND hParent);
    virtual ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    // Runs the dialog modally over the parent; IDOK or IDCANCEL, -1 when it cannot be created.
    INT_PTR DoModal();
    // Creates the dialog modeless (shown by its template's WS_VISIBLE, or by the caller);
    // ending it then destroys the window. Null when it cannot be created.
    HWND Create();

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The code the dialog ended with; 0 while it runs.
    INT_PTR Result() const { return m_nResult; }

protected:
    // After the controls exist. TRUE: the focus goes to the first tab stop.
    virtual BOOL OnInitDialog() { return TRUE; }
    // Start/OK (IDOK, also Enter) and Abbrechen (IDCANCEL, also Escape and the close box).
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // WM_COMMAND other than IDOK and IDCANCEL.
    virtual void OnCommand(int /*nId*/, int /*nCode*/, HWND /*hControl*/) {}
    // WM_NOTIFY; the value is the message's result.
    virtual LRESULT OnNotify(NMHDR* /*pHeader*/) { return 0; }
    // WM_CTLCOLORSTATIC for a control: may set colours on hdc, whose background colour is
    // already the dialog's. The dialog's brush is returned in every case.
    virtual void OnCtlColorStatic(HDC /*hdc*/, int /*nId*/) {}
    // Any other message; true when handled, with its result in nResult.
    virtual bool OnMessage(UINT /*nMsg*/, WPARAM, LPARAM, INT_PTR& /*nResult*/) { return false; }

    void EndDialog(INT_PTR nResult);
    HWND GetDlgItem(int nId) const { return ::GetDlgItem(m_hWnd, nId); }

    HWND m_hWnd = nullptr;
    HWND m_hParent;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    UINT m_nTemplate;
    bool m_bModal = false;
    INT_PTR m_nResult = 0;
};

// Places a top-level window centred over its owner, or on the work area of its monitor when
// it has no visible owner, and never beyond that work area, so the caption stays reachable.
// The templates place every dialog at 0,0; the program's dialogs have always opened centred
// over the window they belong to.
void CenterOverOwner(HWND hWnd);
// Places a box where the system places a message box: centred on the work area of the
// owner's monitor.
void CenterLikeMessageBox(HWND hWnd);

// Makes the list view, date pickers and the other common controls available; once per
// process, later calls do nothing.
void InitJobCommonControls();
