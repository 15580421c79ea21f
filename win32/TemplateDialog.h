// A dialog built from a resource template of this program, run modally or (tests, screenshots)
// modelessly, with its handlers as virtual operations.
#pragma once

#include "platform/WindowsApi.h"

class CTemplateDialog {
public:
    CTemplateDialog(UINT nIDTemplate, HWND hParent);
    virtual ~CTemplateDialog();
    CTemplateDialog(const CTemplateDialog&) = delete;
    CTemplateDialog& operator=(const CTemplateDialog&) = delete;

    // Runs the dialog modally over its parent (which is disabled meanwhile) and returns the
    // value it ended with: IDOK, IDCANCEL, or -1 when the template could not be loaded.
    INT_PTR DoModal();
    // Opens the dialog without a loop of its own and returns its window (nullptr on failure).
    // Ending it destroys the window; EndedWith() then tells how it ended.
    HWND Create();
    // The value the dialog ended with (0 while it runs or before it ran).
    INT_PTR EndedWith() const { return m_nResult; }

    HWND m_hWnd = nullptr;

protected:
    virtual BOOL OnInitDialog() { return TRUE; }
    // OK and Enter; the default ends the dialog with IDOK.
    virtual void OnOK() { EndDialog(IDOK); }
    // Cancel, Esc and the close box; the default ends the dialog with IDCANCEL.
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // Every other message. Returns true when handled, with the dialog procedure's result in
    // nResult (for messages whose result goes through DWLP_MSGRESULT, set that too).
    virtual bool OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult);

    void EndDialog(INT_PTR nResult);

    const UINT m_nIDTemplate;
    const HWND m_hParent;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

    bool m_bModal = false;
    INT_PTR m_nResult = 0;
};
