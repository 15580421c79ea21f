// The rename dialog: every file of a directory gets a name made from its modification time.
#include "ui/WandeltagDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "core/NameRule.h"
#include "core/Profile.h"
#include "core/RenameJob.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"
#include "ui/DirectoryEdit.h"
#include "ui/JobDialogLook.h"
#include "ui/MessageBox.h"
#include "ui/NeuListCtrl.h"
#include "ui/Resources.h"
#include "ui_WandeltagDlg.h"

namespace {

constexpr char16_t kSection[] = u"Allg";
constexpr char16_t kKeyVerz[] = u"Verz";
constexpr char16_t kKeyFormat[] = u"Format";
constexpr char16_t kKeyPostFix[] = u"PostFix";
constexpr char16_t kKeyMitDateiname[] = u"MitDateiname";

// Shows the job's report: the count line, the preview rows, one box per failed file.
class DialogSink : public RenameJobSink {
public:
    DialogSink(QWidget* pOwner, CNeuListCtrl* pList, QLabel* pCount)
        : m_pOwner(pOwner), m_pList(pList), m_pCount(pCount)
    {
    }

    void OnScanned(size_t nFiles) override
    {
        m_pCount->setText(ToQString(
            FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {static_cast<int64_t>(nFiles)})));
    }
    void OnPreviewRow(const RescureData& record, const std::u16string& strDate,
                      const std::u16string& strNewName) override
    {
        m_pList->AddRow(
            {ToQString(strDate), ToDisplayQString(record.m_strName), ToDisplayQString(strNewName)});
    }
    void OnFileFailed(const RescureData&, const std::u16string& strMessage) override
    {
        // The run waits here until the box is closed.
        AfxMessageBox(m_pOwner, strMessage);
    }

private:
    QWidget* m_pOwner;
    CNeuListCtrl* m_pList;
    QLabel* m_pCount;
};

}  // namespace

CWandeltagDlg::CWandeltagDlg(OsLayer& os, QWidget* pParent)
    : CDialog(pParent), m_os(os), m_hIcon(ProgramIcon())
{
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

    // The template's order; the directory field's folder button follows its text.
    setTabOrder(m_editVerzeichnis->lineEdit(), m_editVerzeichnis->browseButton());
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
    resize(sizeHint().expandedTo(QSize(units.X(462), units.Y(301))));

    connect(m_editVerzeichnis, &DirectoryEdit::textChanged, this, &CWandeltagDlg::OnOptionChanged);
    connect(m_comboFormat, &QComboBox::currentIndexChanged, this, &CWandeltagDlg::OnFormatSelected);
    connect(m_comboFormat, &QComboBox::editTextChanged, this, &CWandeltagDlg::OnOptionChanged);
    connect(m_editPostFix, &QLineEdit::textChanged, this, &CWandeltagDlg::OnOptionChanged);
    connect(m_editKorrektur, &QLineEdit::textChanged, this, &CWandeltagDlg::OnOptionChanged);
    connect(m_checkMitDateiname, &QCheckBox::clicked, this, &CWandeltagDlg::OnOptionChanged);
    connect(m_buttonBerechnen, &QPushButton::clicked, this, &CWandeltagDlg::OnBnClickedBerechnen);
    connect(m_buttonStart, &QPushButton::clicked, this, &CWandeltagDlg::accept);
    connect(m_buttonAbbrechen, &QPushButton::clicked, this, &CWandeltagDlg::reject);
}

CWandeltagDlg::~CWandeltagDlg() = default;

bool CWandeltagDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    setWindowIcon(m_hIcon);
    // The folder button belongs to the directory field itself.

    {
        // Filling the fields would rebuild the preview once per field; one rebuild below
        // shows the same, which matters when a folder holds many thousands of files.
        const QSignalBlocker blockDir(m_editVerzeichnis);
        const QSignalBlocker blockPostFix(m_editPostFix);
        const QSignalBlocker blockKorrektur(m_editKorrektur);

        FillFormatCombo();
        // After the combo is filled: the stored pattern selects one of its entries.
        LoadSaveSettings(true);

        StyleHeadingAndCount(m_staticHeading, m_staticBeispiel, m_font);

        // Grid lines, full-row selection and movable headers are the list's own.
        InitFileList();

        // The correction starts at 0 every time and is never stored.
        nKorrekturzeit = 0;
        m_editKorrektur->setText(QStringLiteral("0"));
    }
    ProcessFiles(true);

    // The first control that takes the focus.
    m_editVerzeichnis->setFocus(Qt::OtherFocusReason);
    return true;
}

void CWandeltagDlg::FillFormatCombo()
{
    // Choosing from the program is no change of the user's: no rebuild.
    const QSignalBlocker blocker(m_comboFormat);
    m_comboFormat->clear();
    for (const std::u16string& strExample : FormatExamples(CDateValue::Now(m_os)))
        m_comboFormat->addItem(ToQString(strExample));
    m_comboFormat->setCurrentIndex(0);
}

int CWandeltagDlg::SelectedFormatIndex() const
{
    const QString strText = m_comboFormat->currentText();
    const int nCurrent = m_comboFormat->currentIndex();
    if (nCurrent >= 0 && m_comboFormat->itemText(nCurrent) == strText)
        return nCurrent;
    return m_comboFormat->findText(strText, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void CWandeltagDlg::LoadSaveSettings(bool bLoad)
{
    if (bLoad) {
        m_editVerzeichnis->setText(ToQString(GetProfileString(m_os, kSection, kKeyVerz)));

        const std::u16string strFormat = GetProfileString(m_os, kSection, kKeyFormat);
        const auto it = std::find(DateFormatTable.begin(), DateFormatTable.end(), strFormat);
        const int nIndex =
            it == DateFormatTable.end() ? 0 : static_cast<int>(it - DateFormatTable.begin());
        {
            const QSignalBlocker blocker(m_comboFormat);
            m_comboFormat->setCurrentIndex(nIndex);
        }

        m_editPostFix->setText(ToQString(GetProfileString(m_os, kSection, kKeyPostFix)));
        m_checkMitDateiname->setChecked(GetProfileInt(m_os, kSection, kKeyMitDateiname, 1) != 0);
        return;
    }
    WriteProfileString(m_os, kSection, kKeyVerz, FromQString(m_editVerzeichnis->text()));
    const int nIndex = SelectedFormatIndex();
    if (nIndex >= 0)  // typed text keeps the stored pattern
        WriteProfileString(m_os, kSection, kKeyFormat,
                           DateFormatTable[static_cast<size_t>(nIndex)]);
    WriteProfileString(m_os, kSection, kKeyPostFix, FromQString(m_editPostFix->text()));
    WriteProfileInt(m_os, kSection, kKeyMitDateiname, m_checkMitDateiname->isChecked() ? 1 : 0);
}

void CWandeltagDlg::InitFileList()
{
    m_listFiles->ClearAll();
    m_listFiles->SetColumns({QStringLiteral("Änderungsdatum"), QStringLiteral("Originaldateiname"),
                             QStringLiteral("Neuer Dateiname")});
}

bool CWandeltagDlg::ProcessFiles(bool bPreview)
{
    InitFileList();
    m_staticBeispiel->setText(QString());

    const std::u16string dir = FromQString(m_editVerzeichnis->text());
    NameOptions options;
    options.nFormatIndex = SelectedFormatIndex();
    options.strPostFix = FromQString(m_editPostFix->text());
    m_nFormatIndexShown = options.nFormatIndex;
    if (dir.empty()) {
        if (!bPreview)
            AfxMessageBox(this, LoadStringText(IDS_KEIN_VERZEICHNIS));
        return false;
    }
    if (!bPreview) {
        const std::u16string strFrage = FormatText(LoadStringText(IDS_FRAGE_UMBENENNEN), {dir});
        if (AfxMessageBox(this, strFrage, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
    }

    nKorrekturzeit = ParseCorrection(FromQString(m_editKorrektur->text()));
    options.nKorrekturzeit = nKorrekturzeit;
    options.bMitDateiname = m_checkMitDateiname->isChecked();

    DialogSink sink(this, m_listFiles, m_staticBeispiel);
    m_listFiles->BeginFill();
    const RenameJobResult result =
        ProcessRenameJob(m_os, dir, options, bPreview ? JobMode::preview : JobMode::run, sink);
    m_listFiles->EndFill();
    ShowIncompleteListing(this, m_staticBeispiel, dir, result.scan, bPreview);

    if (!bPreview)
        AfxMessageBox(this, FormatText(LoadStringText(IDS_FERTIG_UMBENANNT),
                                       {static_cast<int64_t>(result.nRenamed)}));
    return true;
}

void CWandeltagDlg::OnOK()
{
    // Saved at every press, also when the run then stops.
    LoadSaveSettings(false);
    if (ProcessFiles(false))
        CDialog::OnOK();
}

void CWandeltagDlg::OnOptionChanged()
{
    ProcessFiles(true);
}

void CWandeltagDlg::OnFormatSelected()
{
    // Picking an entry also changes the field's text, which has rebuilt the preview already.
    if (SelectedFormatIndex() != m_nFormatIndexShown)
        ProcessFiles(true);
}

void CWandeltagDlg::OnBnClickedBerechnen()
{
    if (RunCalculator(this, true, m_editKorrektur, nKorrekturzeit))
        ProcessFiles(true);
}
