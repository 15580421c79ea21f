// The set-date dialog: dates read out of the file names, shifted by a correction and written
// into the files as their modification times.
#include "qt/DlgTagwandel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "qt/DirectoryEdit.h"
#include "qt/JobDialogLook.h"
#include "qt/NeuListCtrl.h"
#include "qt/Resources.h"
#include "ui_DlgTagwandel.h"

CDlgTagwandel::CDlgTagwandel(OsLayer& os, QWidget* pParent)
    : CDialog(pParent), m_view(this), m_logic(os, m_view), m_hIcon(ProgramIcon())
{
    Ui::DlgTagwandel ui;
    ui.setupUi(this);
    m_staticHeading = ui.staticHeading;
    m_editVerzeichnis = ui.editVerzeichnis;
    m_staticBeispiel = ui.staticBeispiel;
    m_listFiles = ui.listFiles;
    m_editKorrektur = ui.editKorrektur;
    m_buttonStart = ui.buttonStart;
    m_buttonAbbrechen = ui.buttonAbbrechen;
    m_buttonBerechnen = ui.buttonBerechnen;
    m_view.m_controls.pDirectory = m_editVerzeichnis;
    m_view.m_controls.pCountLine = m_staticBeispiel;
    m_view.m_controls.pCorrection = m_editKorrektur;
    m_view.m_controls.pList = m_listFiles;

    // The template's order: Start, Abbrechen, directory, list, correction, Berechnen. The
    // directory field's own folder button follows its text, as in the rename dialog.
    setTabOrder(m_buttonStart, m_buttonAbbrechen);
    setTabOrder(m_buttonAbbrechen, m_editVerzeichnis->lineEdit());
    setTabOrder(m_editVerzeichnis->lineEdit(), m_editVerzeichnis->browseButton());
    setTabOrder(m_editVerzeichnis->browseButton(), m_listFiles);
    setTabOrder(m_listFiles, m_editKorrektur);
    setTabOrder(m_editKorrektur, m_buttonBerechnen);

    const DialogUnits units(this);
    units.SizeCorrectionField(m_editKorrektur);
    m_listFiles->setMinimumHeight(6 * QFontMetrics(font()).height());  // a few rows at least
    resize(sizeHint().expandedTo(QSize(units.X(437), units.Y(282))));

    const auto changed = [this]() { m_logic.OnChanged(); };
    connect(m_editVerzeichnis, &DirectoryEdit::textChanged, this, changed);
    connect(m_buttonBerechnen, &QPushButton::clicked, this, [this]() { m_logic.OnCalculate(); });
    connect(m_editKorrektur, &QLineEdit::textChanged, this, changed);
    m_editVerzeichnis->SetBrowseHandler([this]() { m_logic.OnBrowse(); });
    m_view.m_onFolderChanged = [this]() { m_logic.OnFolderChanged(); };
    connect(m_buttonStart, &QPushButton::clicked, this, &CDlgTagwandel::accept);
    connect(m_buttonAbbrechen, &QPushButton::clicked, this, &CDlgTagwandel::reject);
}

CDlgTagwandel::~CDlgTagwandel() = default;

bool CDlgTagwandel::OnInitDialog()
{
    CDialog::OnInitDialog();
    StyleHeadingAndCount(m_staticHeading, m_staticBeispiel, m_font);
    setWindowIcon(m_hIcon);
    m_logic.OnInit();

    // The first tab stop has the focus when the dialog opens, so Enter presses Start.
    m_buttonStart->setFocus(Qt::OtherFocusReason);
    return true;
}

void CDlgTagwandel::LoadSaveSettings(bool bLoad)
{
    m_logic.LoadSaveSettings(bLoad);
}

void CDlgTagwandel::InitFileList()
{
    m_logic.InitFileList();
}

bool CDlgTagwandel::ProcessFiles(bool bPreview)
{
    return m_logic.ProcessFiles(bPreview);
}

void CDlgTagwandel::OnOK()
{
    if (m_logic.OnStart())
        CDialog::OnOK();
}
