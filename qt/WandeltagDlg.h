// The rename dialog: every file of a directory gets a name made from its modification time.
#pragma once

#include <cstdint>

#include <QFont>
#include <QIcon>

#include "dialogs/RenameDialogLogic.h"
#include "qt/Dialog.h"
#include "qt/QtJobDialogView.h"

class CNeuListCtrl;
class DirectoryEdit;
class QCheckBox;
class QComboBox;
class OsLayer;
class QLabel;
class QLineEdit;
class QPushButton;

// The dialog's window; what it does is RenameDialogLogic's.
class CWandeltagDlg : public CDialog {
    Q_OBJECT
    QtJobDialogView m_view;
    RenameDialogLogic m_logic;

public:
    // The dialog works on the files through os.
    explicit CWandeltagDlg(OsLayer& os, QWidget* pParent = nullptr);
    ~CWandeltagDlg() override;

    // The logic's own steps, open to the tests and benchmarks (see RenameDialogLogic).
    void LoadSaveSettings(bool bLoad);
    void FillFormatCombo();
    void InitFileList();
    bool ProcessFiles(bool bPreview);
    int SelectedFormatIndex() const;

    // The logic's correction in seconds.
    const int32_t& nKorrekturzeit = m_logic.m_nKorrekturzeit;

    QLabel* m_staticHeading = nullptr;           // 1005
    DirectoryEdit* m_editVerzeichnis = nullptr;  // 1000
    QComboBox* m_comboFormat = nullptr;          // 1001
    QCheckBox* m_checkMitDateiname = nullptr;    // 1024
    QLineEdit* m_editPostFix = nullptr;          // 1002
    QLabel* m_staticBeispiel = nullptr;          // 1006, the count line
    QPushButton* m_buttonStart = nullptr;        // 1
    QPushButton* m_buttonAbbrechen = nullptr;    // 2
    CNeuListCtrl* m_listFiles = nullptr;         // 1010
    QLineEdit* m_editKorrektur = nullptr;        // 1011
    QPushButton* m_buttonBerechnen = nullptr;    // 1012

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QFont m_font;  // the heading's
    QIcon m_hIcon;
};
