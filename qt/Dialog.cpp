// Modal run of the program's dialogs.
#include "qt/Dialog.h"

CDialog::CDialog(QWidget* pParent) : QDialog(pParent) {}

int CDialog::DoModal()
{
    OnInitDialog();
    const int nResult = exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    // The window it was opened from takes the keyboard again; some window managers leave the
    // focus nowhere when a dialog closes right after a message box of its own.
    if (QWidget* pOwner = parentWidget()) {
        pOwner->raise();
        pOwner->activateWindow();
    }
    return nResult;
}
