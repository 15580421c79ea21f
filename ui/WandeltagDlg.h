// The rename dialog: every file of a directory gets a name made from its modification time.
#pragma once

#include <cstdint>

#include <QFont>
#include <QIcon>

#include "dialogs/RenameDialogLogic.h"
#include "ui/Dialog.h"
#include "ui/QtJobDialogView.h"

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

    // true loads directory, pattern, fixed text and check box from the settings file into
    // the controls (without rebuilding for the pattern and the check box); false saves them.
    void LoadSaveSettings(bool bLoad);
    // Empties the pattern box and fills it with the current time in the six patterns;
    // entry 0 is selected.
    void FillFormatCombo();
    // Removes all rows and columns of the list and sets the three columns.
    void InitFileList();
    // One run: the preview (true) or the renaming (false). Returns true when the run went
    // through to the end, false when it stopped before the scan (no directory, No at the
    // confirmation).
    bool ProcessFiles(bool bPreview);
    // The pattern index the box stands for: the entry whose text the box's field shows
    // exactly, or -1 when the typed text matches no entry.
    int SelectedFormatIndex() const;

    // The correction in seconds; refreshed from its field at every run, set by the calculator.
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
