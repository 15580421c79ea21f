// What the two Win32 job dialogs have in common as windows: the view of their controls, the
// logic behind it, the heading and count-line look, the icon, the folder button, and the
// routing of their controls' notifications to the logic.
#pragma once

#include <memory>

#include "win32/DialogWindow.h"
#include "win32/JobDialogBridge.h"
#include "win32/Win32JobDialogView.h"

class CJobDialogWindow : public CDialogWindow {
public:
    ~CJobDialogWindow() override;

    // The controls as the logic sees them (tests put their own folder picker in).
    Win32JobDialogView& View() { return m_view; }
    // The correction in seconds of the last pass.
    int32_t Korrekturzeit() const { return m_pLogic->Correction(); }

protected:
    using MakeActions = std::unique_ptr<JobDialogActions> (*)(OsLayer&, JobDialogView&);
    CJobDialogWindow(UINT nTemplate, OsLayer& os, HWND hParent, MakeActions makeActions);

    BOOL OnInitDialog() override;
    void OnOK() override;
    // While a run shows its progress, Escape and the close box stop the run instead.
    void OnCancel() override;
    bool OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult) override;
    void OnCommand(int nId, int nCode, HWND hControl) override;
    LRESULT OnNotify(NMHDR* pHeader) override;
    void OnCtlColorStatic(HDC hdc, int nId) override;

    Win32JobDialogView m_view;
    std::unique_ptr<JobDialogActions> m_pLogic;

private:
    HFONT m_font = nullptr;  // the heading's
    HICON m_hIcon = nullptr;
};
