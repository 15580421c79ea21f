// Modal run of the program's dialogs.
#include "qt/Dialog.h"

CDialog::CDialog(QWidget* pParent) : QDialog(pParent) {}

int CDialog::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
