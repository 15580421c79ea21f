// The mode selection: the user picks one of the two jobs and starts it with OK. It stays open
// under the job dialog and ends the program when cancelled; its system menu opens the About box.
#pragma once

#include "win32/TemplateDialog.h"

class OsLayer;

class CDlgAuswahl : public CTemplateDialog {
public:
    // The job dialogs it opens work through os.
    explicit CDlgAuswahl(OsLayer& os, HWND hParent = nullptr);
    ~CDlgAuswahl() override;

    HICON m_hIcon = nullptr;
    // 0: new name from the modification date; 1: modification date from the name.
    int m_nAuswahl = 0;

    // Exchanges m_nAuswahl with the radio group: TRUE reads the controls, FALSE sets them.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    BOOL OnInitDialog() override;
    // Opens the chosen job's dialog; the mode selection stays open and keeps its choice.
    void OnOK() override;
    bool OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, INT_PTR& nResult) override;
    // A system-menu command; true when it was the About item (ids 16 to 31).
    bool OnSysCommand(UINT nID, LPARAM lParam);
    // Runs the job dialog of choice nAuswahl modally over this one.
    virtual void RunJobDialog(int nAuswahl);
    // Runs the About box modally over this one.
    virtual void RunAboutBox();

private:
    OsLayer& m_os;
    HICON m_hIconSmall = nullptr;
};
