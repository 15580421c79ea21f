// The set-date dialog: dates read out of the file names, shifted by a correction and written
// into the files as their modification times.
#pragma once

#include "win32/JobDialogWindow.h"

class OsLayer;

// The dialog's window; what it does is the shared set-date dialog logic's.
class CDlgTagwandel : public CJobDialogWindow {
public:
    // The dialog works on the files and the settings through os.
    explicit CDlgTagwandel(OsLayer& os, HWND hParent = nullptr);
};
