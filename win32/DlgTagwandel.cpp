// The set-date dialog.
#include "win32/DlgTagwandel.h"

#include "win32/JobResource.h"

// Joins the set-date template and the set-date logic in the shared job window.
CDlgTagwandel::CDlgTagwandel(OsLayer& os, HWND hParent)
    : CJobDialogWindow(IDD_TAGWANDEL, os, hParent, &MakeSetDateDialogActions)
{
}
