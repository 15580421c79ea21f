// The set-date dialog: dates read out of the file names, shifted by a correction and written
// into the files as their modification times.
#pragma once

#include <cstdint>

#include <QFont>
#include <QIcon>

#include "dialogs/SetDateDialogLogic.h"
#include "qt/Dialog.h"
#include "qt/QtJobDialogView.h"

class CNeuListCtrl;
class DirectoryEdit;
class OsLayer;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog's window; what it does is SetDateDialogLogic's.
class CDlgTagwandel : public CDialog {
    Q_OBJECT
    QtJobDialogView m_view;
    SetDateDialogLogic m_logic;

public:
    // The dialog works on the files through os.
    explicit CDlgTagwandel(OsLayer& os, QWidget* pParent = nullptr);
    ~CDlgTagwandel() override;

    // The logic's own steps, open to the tests and benchmarks (see SetDateDialogLogic).
    void LoadSaveSettings(bool bLoad);
    void InitFileList();
    bool ProcessFiles(bool bPreview);

    // The logic's correction in seconds.
    const int32_t& nKorrekturzeit = m_logic.m_nKorrekturzeit;

    QLabel* m_staticHeading = nullptr;           // 1005
    DirectoryEdit* m_editVerzeichnis = nullptr;  // 1000
    QLabel* m_staticBeispiel = nullptr;          // 1006, the count line
    CNeuListCtrl* m_listFiles = nullptr;         // 1010
    QLineEdit* m_editKorrektur = nullptr;        // 1011
    QPushButton* m_buttonStart = nullptr;        // 1
    QPushButton* m_buttonAbbrechen = nullptr;    // 2
    QPushButton* m_buttonBerechnen = nullptr;    // 1012

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QFont m_font;  // the heading's
    QIcon m_hIcon;
};
