// The rename dialog: every file of a directory gets a name made from its modification time.
#pragma once

#include "win32/JobDialogWindow.h"

class OsLayer;

// The dialog's window; what it does is the shared rename dialog logic's.
class CWandeltagDlg : public CJobDialogWindow {
public:
    // The dialog works on the files and the settings through os.
    explicit CWandeltagDlg(OsLayer& os, HWND hParent = nullptr);
};
