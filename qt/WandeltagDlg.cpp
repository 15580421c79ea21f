// The rename dialog: every file of a directory gets a name made from its modification time.
#include "qt/WandeltagDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "qt/DirectoryEdit.h"
#include "qt/JobDialogLook.h"
#include "qt/NeuListCtrl.h"
#include "qt/Resources.h"
#include "ui_WandeltagDlg.h"

// Connects the rename window's widgets to the dialog logic, which takes every decision. The
// constructor builds the widgets, hands them to the view and turns their signals into calls on the
// logic; the logic reads and writes the widgets through that view alone. The view is constructed
// before the logic that is given it, and its control pointers must be set before the logic first
// uses them, which happens from OnInitDialog on.
CWandeltagDlg::CWandeltagDlg(OsLayer& os, QWidget* pParent)
    : CDialog(pParent), m_view(this), m_logic(os, m_view), m_hIcon(ProgramIcon())
{
    // Only the holder is local: the widgets it creates become children of the dialog, so the
    // pointers copied below stay valid after it is gone.
    Ui::WandeltagDlg ui;
    ui.setupUi(this);
    m_staticHeading = ui.staticHeading;
    m_editVerzeichnis = ui.editVerzeichnis;
    m_comboFormat = ui.comboFormat;
    m_checkMitDateiname = ui.checkMitDateiname;
    m_editPostFix = ui.editPostFix;
    m_staticBeispiel = ui.staticBeispiel;
    m_buttonStart = ui.buttonStart;
    m_buttonAbbrechen = ui.buttonAbbrechen;
    m_listFiles = ui.listFiles;
    m_editKorrektur = ui.editKorrektur;
    m_buttonBerechnen = ui.buttonBerechnen;
    // Filled by position, in the order of the Controls fields. The suffix and correction fields
    // share a type, so swapping them would still compile.
    m_view.m_controls = {m_editVerzeichnis, m_comboFormat,   m_checkMitDateiname, m_editPostFix,
                         m_staticBeispiel,  m_editKorrektur, m_listFiles};

    // The template's order; the directory field's folder button follows its text.
    setTabOrder(m_editVerzeichnis->lineEdit(), m_editVerzeichnis->browseButton());
    // Each call places its second widget right after its first, so the pairs must run in chain
    // order.
    setTabOrder(m_editVerzeichnis->browseButton(), m_comboFormat);
    setTabOrder(m_comboFormat, m_checkMitDateiname);
    setTabOrder(m_checkMitDateiname, m_editPostFix);
    setTabOrder(m_editPostFix, m_buttonStart);
    setTabOrder(m_buttonStart, m_buttonAbbrechen);
    setTabOrder(m_buttonAbbrechen, m_listFiles);
    setTabOrder(m_listFiles, m_editKorrektur);
    setTabOrder(m_editKorrektur, m_buttonBerechnen);

    // Typed text stays as typed: completing it to an entry would select a pattern the user
    // did not choose.
    m_comboFormat->setCompleter(nullptr);

    const DialogUnits units(this);
    m_editPostFix->setMinimumWidth(units.X(106));
    units.SizeCorrectionField(m_editKorrektur);
    m_comboFormat->setMinimumWidth(units.X(134));
    // Comes after the minimum widths, which feed the size hint. The larger value wins per
    // direction: a hint of 700x300 against a floor of 600x400 opens at 700x400.
    resize(sizeHint().expandedTo(QSize(units.X(462), units.Y(301))));

    const auto changed = [this]() { m_logic.OnChanged(); };
    connect(m_editVerzeichnis, &DirectoryEdit::textChanged, this, changed);
    connect(m_comboFormat, &QComboBox::currentIndexChanged, this,
            [this]() { m_logic.OnPatternSelected(); });
    connect(m_comboFormat, &QComboBox::editTextChanged, this, changed);
    connect(m_editPostFix, &QLineEdit::textChanged, this, changed);
    connect(m_editKorrektur, &QLineEdit::textChanged, this, changed);
    // Listens to clicked, not toggled, because the view sets the box without blocking its signals.
    connect(m_checkMitDateiname, &QCheckBox::clicked, this, changed);
    connect(m_buttonBerechnen, &QPushButton::clicked, this, [this]() { m_logic.OnCalculate(); });
    m_editVerzeichnis->SetBrowseHandler([this]() { m_logic.OnBrowse(); });
    m_view.m_onFolderChanged = [this]() { m_logic.OnFolderChanged(); };
    connect(m_buttonStart, &QPushButton::clicked, this, &CWandeltagDlg::accept);
    connect(m_buttonAbbrechen, &QPushButton::clicked, this, &CWandeltagDlg::reject);
}

CWandeltagDlg::~CWandeltagDlg() = default;

bool CWandeltagDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowIcon(m_hIcon);
    StyleHeadingAndCount(m_staticHeading, m_staticBeispiel, m_font);
    KeepHeadingLinesWhole(m_staticHeading);
    // The signals are already connected here; the view blocks them while the logic fills the
    // fields.
    m_logic.OnInit();

    // The first control that takes the focus.
    m_editVerzeichnis->setFocus(Qt::OtherFocusReason);
    return true;
}

void CWandeltagDlg::FillFormatCombo()
{
    m_logic.FillFormatCombo();
}

int CWandeltagDlg::SelectedFormatIndex() const
{
    return m_logic.SelectedFormatIndex();
}

void CWandeltagDlg::LoadSaveSettings(bool bLoad)
{
    m_logic.LoadSaveSettings(bLoad);
}

void CWandeltagDlg::InitFileList()
{
    m_logic.InitFileList();
}

bool CWandeltagDlg::ProcessFiles(bool bPreview)
{
    return m_logic.ProcessFiles(bPreview);
}

void CWandeltagDlg::OnOK()
{
    // When OnStart returns false, the base class's OK handling is skipped.
    if (m_logic.OnStart())
        CDialog::OnOK();
}
