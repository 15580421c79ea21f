// The set-date dialog: dates read out of the file names, shifted by a correction and written
// into the files as their modification times.
#include "ui/DlgTagwandel.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/Profile.h"
#include "core/SetDateJob.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"
#include "ui/DirectoryEdit.h"
#include "ui/JobDialogLook.h"
#include "ui/MessageBox.h"
#include "ui/NeuListCtrl.h"
#include "ui/Resources.h"
#include "ui_DlgTagwandel.h"

namespace {

constexpr char16_t kSection[] = u"Tagwandel";
constexpr char16_t kKeyVerz[] = u"Verz";

// Fills the list and the count line from the job's report.
class ListSink : public SetDateSink {
public:
    ListSink(CNeuListCtrl* pList, QLabel* pCount) : m_pList(pList), m_pCount(pCount) {}

    void OnScanned(size_t nFiles) override
    {
        m_pCount->setText(ToQString(
            FormatText(LoadStringText(IDS_DATEIEN_GEFUNDEN), {static_cast<int64_t>(nFiles)})));
    }
    void OnPreviewRow(const RescureData& record, std::u16string_view strDate, bool bOk) override
    {
        static const QString strOk = QStringLiteral("Ok");
        static const QString strFehler = QStringLiteral("Fehler");
        m_pList->AddRow(
            {ToDisplayQString(record.m_strName), ToQString(strDate), bOk ? strOk : strFehler});
    }

private:
    CNeuListCtrl* m_pList;
    QLabel* m_pCount;
};

}  // namespace

CDlgTagwandel::CDlgTagwandel(OsLayer& os, QWidget* pParent)
    : CDialog(pParent), m_os(os), m_hIcon(ProgramIcon())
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

    // The template's order: Start, Abbrechen, directory, list, correction, Berechnen. The
    // directory field's own folder button follows its text.
    setTabOrder(m_buttonStart, m_buttonAbbrechen);
    setTabOrder(m_buttonAbbrechen, m_editVerzeichnis->lineEdit());
    setTabOrder(m_editVerzeichnis->lineEdit(), m_listFiles);
    setTabOrder(m_listFiles, m_editKorrektur);
    setTabOrder(m_editKorrektur, m_buttonBerechnen);

    const DialogUnits units(this);
    units.SizeCorrectionField(m_editKorrektur);
    m_listFiles->setMinimumHeight(6 * QFontMetrics(font()).height());  // a few rows at least
    resize(sizeHint().expandedTo(QSize(units.X(437), units.Y(282))));

    connect(m_editVerzeichnis, &DirectoryEdit::textChanged, this, &CDlgTagwandel::OnOptionChanged);
    connect(m_buttonBerechnen, &QPushButton::clicked, this, &CDlgTagwandel::OnBnClickedBerechnen);
    connect(m_editKorrektur, &QLineEdit::textChanged, this, &CDlgTagwandel::OnOptionChanged);
    connect(m_buttonStart, &QPushButton::clicked, this, &CDlgTagwandel::accept);
    connect(m_buttonAbbrechen, &QPushButton::clicked, this, &CDlgTagwandel::reject);
}

CDlgTagwandel::~CDlgTagwandel() = default;

bool CDlgTagwandel::OnInitDialog()
{
    CDialog::OnInitDialog();

    StyleHeadingAndCount(m_staticHeading, m_staticBeispiel, m_font);

    setWindowIcon(m_hIcon);

    {
        // Filling the fields would rebuild the preview once per field; one rebuild below
        // shows the same, which matters when a folder holds many thousands of files.
        const QSignalBlocker blockDir(m_editVerzeichnis);
        const QSignalBlocker blockKorrektur(m_editKorrektur);

        // The folder button belongs to the directory field itself.
        LoadSaveSettings(true);

        // Grid lines, full-row selection and movable headers are the list's own.
        InitFileList();

        // The correction starts at 0 every time.
        nKorrekturzeit = 0;
        m_editKorrektur->setText(QStringLiteral("0"));
    }
    ProcessFiles(true);

    // The first tab stop has the focus when the dialog opens, so Enter presses Start.
    m_buttonStart->setFocus(Qt::OtherFocusReason);
    return true;
}

void CDlgTagwandel::LoadSaveSettings(bool bLoad)
{
    if (bLoad)
        m_editVerzeichnis->setText(ToQString(GetProfileString(m_os, kSection, kKeyVerz)));
    else
        WriteProfileString(m_os, kSection, kKeyVerz, FromQString(m_editVerzeichnis->text()));
}

void CDlgTagwandel::InitFileList()
{
    m_listFiles->ClearAll();
    m_listFiles->SetColumns({QStringLiteral("Dateiname"),
                             QStringLiteral("gebildetes Änderungsdatum"),
                             QStringLiteral("Status")});
}

bool CDlgTagwandel::ProcessFiles(bool bPreview)
{
    InitFileList();
    m_staticBeispiel->setText(QString());

    const std::u16string dir = FromQString(m_editVerzeichnis->text());
    if (dir.empty()) {
        if (!bPreview)
            AfxMessageBox(this, LoadStringText(IDS_KEIN_VERZEICHNIS));
        return false;
    }
    if (!bPreview) {
        const std::u16string strFrage = FormatText(LoadStringText(IDS_FRAGE_DATUM), {dir});
        if (AfxMessageBox(this, strFrage, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return false;
    }

    nKorrekturzeit = ParseCorrection(FromQString(m_editKorrektur->text()));

    ListSink sink(m_listFiles, m_staticBeispiel);
    m_listFiles->BeginFill();
    const SetDateResult result = ProcessSetDateJob(
        m_os, dir, nKorrekturzeit, bPreview ? JobMode::preview : JobMode::run, sink);
    m_listFiles->EndFill();
    ShowIncompleteListing(this, m_staticBeispiel, dir, result.scan, bPreview);
    if (bPreview)
        return true;

    if (result.bStopped) {
        // The files before this one keep their new times; no result message follows, and
        // the dialog stays open with the count of this run and an empty list.
        AfxMessageBox(this, result.strStopReason, MB_OK | MB_ICONSTOP);
        return false;
    }
    AfxMessageBox(
        this, FormatText(LoadStringText(IDS_FERTIG_DATUM), {static_cast<int64_t>(result.nChanged),
                                                            static_cast<int64_t>(result.nErrors)}));
    return true;
}

void CDlgTagwandel::OnOK()
{
    // Saved at every press, also when the run then stops.
    LoadSaveSettings(false);
    if (ProcessFiles(false))
        CDialog::OnOK();
}

void CDlgTagwandel::OnOptionChanged()
{
    ProcessFiles(true);
}

void CDlgTagwandel::OnBnClickedBerechnen()
{
    if (RunCalculator(this, false, m_editKorrektur, nKorrekturzeit))
        ProcessFiles(true);
}
