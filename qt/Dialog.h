// The base of the program's dialogs: a modal run that initialises the dialog first.
#pragma once

#include <QDialog>

// Results of a modal run, as the dialogs' callers test them.
// IDEXTRA: the second button of an OK box that has one.
enum DialogResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7, IDEXTRA = 100 };

class CDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDialog(QWidget* pParent = nullptr);

    // Runs OnInitDialog, then the dialog modally; IDOK when it was accepted, else IDCANCEL.
    int DoModal();

protected:
    // Fills the controls before the dialog is shown; the return value is kept for the
    // derived dialogs' own use.
    virtual bool OnInitDialog() { return true; }
    // Start/OK. The default ends the dialog with IDOK.
    virtual void OnOK() { QDialog::accept(); }

public:
    // Enter on the default button and accept() both reach OnOK.
    void accept() override { OnOK(); }
};
