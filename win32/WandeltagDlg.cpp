// The rename dialog.
#include "win32/WandeltagDlg.h"

#include "win32/JobResource.h"

// Builds the shared job dialog window from the rename template and actions.
CWandeltagDlg::CWandeltagDlg(OsLayer& os, HWND hParent)
    : CJobDialogWindow(IDD_WANDELTAG_DIALOG, os, hParent, &MakeRenameDialogActions)
{
}
