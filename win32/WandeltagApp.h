// The application object: prepares the common controls, COM and the settings path, then runs
// the mode selection as the program's main window.
#pragma once

#include "platform/WindowsApi.h"

class CDlgAuswahl;
class OsLayer;

class CWandeltagApp {
public:
    // The program works on files and settings through os.
    explicit CWandeltagApp(OsLayer& os);
    ~CWandeltagApp();

    // Runs the start sequence; the program lives inside the mode selection's modal loop and
    // ends when that dialog is cancelled. Returns the process exit code.
    int Run();

    // Everything the dialogs need before the first one opens: common controls, COM (the
    // folder picker and the shell's links), the settings path. Run() calls it first.
    void PrepareStart();

    // The mode-selection dialog while it runs, else nullptr.
    CDlgAuswahl* m_pMainWnd = nullptr;

private:
    // Always FALSE: no message loop of the application's own follows the dialog.
    BOOL InitInstance();

    OsLayer& m_os;
    bool m_bComReady = false;
};
