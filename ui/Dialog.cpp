// Modal run of the program's dialogs.
#include "ui/Dialog.h"

CDialog::CDialog(QWidget* pParent) : QDialog(pParent) {}

int CDialog::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}
