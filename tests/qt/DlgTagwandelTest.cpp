// The set-date dialog: preview columns, live rebuild, Start with its boxes, the early stop,
// the calculator's result.
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include <ctime>
#include <memory>

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "platform/OsLayer.h"
#include "support/BrokenListing.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"
#include "qt/DirectoryEdit.h"
#include "qt/DlgKorrekturzeit.h"
#include "qt/DlgTagwandel.h"
#include "qt/MessageBox.h"
#include "qt/NeuListCtrl.h"

namespace {

// None of the dates in the test file names falls on this moment, so a file that still has it after
// a run was left alone.
constexpr int64_t kOldTime = 1000000000;  // 2001-09-09, every file's time before a run

// Opens the dialog's initialisation to tests that need no modal run.
class OpenDlg : public CDlgTagwandel {
public:
    using CDlgTagwandel::CDlgTagwandel;
    using CDlgTagwandel::OnInitDialog;
};

// Seconds since 1970 UTC of a time in UTC.
int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so September 2012 is stored as 112 and 8.
    // timegm then reads the fields as UTC whatever zone is set, which keeps the expected values
    // independent of the zone the dialog works in.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64_t>(timegm(&t));
}

// The row of a name, or -1.
int RowOf(const CNeuListCtrl* pList, const QString& name)
{
    // Searches by the text shown in column 0, because directory order is not fixed and a test
    // cannot rely on a row number. The name has to be passed as the list displays it, not as raw
    // bytes. On duplicates the first row wins.
    for (int i = 0; i < pList->GetItemCount(); ++i) {
        if (pList->GetItemText(i, 0) == name)
            return i;
    }
    return -1;
}

// Takes the expected wording from the string table by its id, so a test using it checks which
// message was chosen and not how it is phrased.
QString Text(int nId)
{
    return ToQString(LoadStringText(nId));
}

}  // namespace

// QtTest finds the private slots by name: init and cleanup run around each test function and again
// around each data row, and a slot ending in _data fills the table for its namesake. No row
// therefore sees files or settings left by the one before.
class DlgTagwandelTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void PreviewColumns_data();
    void PreviewColumns();
    void RebuildsOnEveryChange();
    void FocusOnStartThenNoChangesNothing();
    void EmptyDirectoryShows201();
    void StartYesWritesReportsAndCloses();
    void EarlyStopShowsStopBoxAndStaysOpen();
    void IncompleteListingIsReportedAndOnlyListedFilesChanged();
    void BerechnenSetsCorrection_data();
    void BerechnenSetsCorrection();
    void LayoutFitsTexts();

private:
    // The system's own layer: the tests work on real files in temporary directories and take the
    // expected error texts from it, even where a dialog is given another layer.
    OsLayer& m_os = SystemOsLayer();
    std::unique_ptr<TempDir> m_pSettingsDir;
    std::unique_ptr<TempDir> m_pFiles;
    std::unique_ptr<ScopedTimeZone> m_pZone;
};

// The order matters: the profile name must be set before the directory is written, or the entry
// would go to a different settings file. The zone "UTC0" makes local time equal UTC, so a date
// read from a file name can be compared with Utc().
void DlgTagwandelTest::init()
{
    // Never the user's settings: a fresh file per test, which also holds the directory.
    m_pZone = std::make_unique<ScopedTimeZone>("UTC0");
    m_pSettingsDir = std::make_unique<TempDir>();
    SetProfileName(DecodeUtf8(*m_pSettingsDir / "Wandeltag.ini"));
    m_pFiles = std::make_unique<TempDir>();
    // The dialog reads this entry when it initialises, so a test's dialog opens on the temporary
    // directory unless the test overwrites the entry first.
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_pFiles->PathU16());
}

void DlgTagwandelTest::cleanup()
{
    // Releases in the reverse order of init, the time zone last.
    m_pFiles.reset();
    m_pSettingsDir.reset();
    m_pZone.reset();
}

void DlgTagwandelTest::PreviewColumns_data()
{
    // Column names and types must match the QFETCH calls in PreviewColumns, since QtTest looks
    // them up by name at run time.
    QTest::addColumn<QString>("korrektur");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("status");

    // The correction is in seconds and may cross midnight: 00:00:30 minus 90 seconds gives
    // 23:59:00 on the day before. Names without a usable date share one status text but not one
    // date text: some show "Invalid DateTime", others 30.12.1899.
    const struct {
        const char* pKorrektur;
        const char* pName;
        const char* pDate;
        const char* pStatus;
    } rows[] = {
        {"3600", "2012.09.26_08.48.31.jpg", "26.09.2012 09:48:31", "Ok"},
        {"-90", "2012.09.26_00.00.30.jpg", "25.09.2012 23:59:00", "Ok"},
        {"0", "Thumbs.db", "Invalid DateTime", "Fehler: kein Datum im Dateinamen"},
        {"3600", "IMG_20120926_084831.jpg", "Invalid DateTime", "Fehler: kein Datum im Dateinamen"},
        {"3600", "1.jpg", "30.12.1899 00:00:00", "Fehler: kein Datum im Dateinamen"},
        // Not a number: read as 0, the field keeps the text.
        {"abc", "2012.09.26_08.48.31.jpg", "26.09.2012 08:48:31", "Ok"},
        {" +60x", "2012.09.26_08.48.31.jpg", "26.09.2012 08:49:31", "Ok"},
        // An undecodable byte of the name is shown as U+FFFD.
        {"0", "bad\xff", "30.12.1899 00:00:00", "Fehler: kein Datum im Dateinamen"},
    };
    for (const auto& r : rows)
        QTest::addRow("%s %s", r.pKorrektur, r.pName)
            << QString::fromUtf8(r.pKorrektur) << QString::fromLatin1(r.pName)
            << QString::fromUtf8(r.pDate) << QString::fromUtf8(r.pStatus);
}

void DlgTagwandelTest::PreviewColumns()
{
    QFETCH(QString, korrektur);
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(QString, status);

    // The table turned each name into a QString as Latin-1, one character per byte, so toLatin1
    // restores the exact bytes. UTF-8 would not do here: the single byte 0xFF would become two.
    const std::string bytes = name.toLatin1().toStdString();
    m_pFiles->AddFile(bytes, kOldTime);
    // A second file and a subdirectory: the expected count of 2 shows that files are counted and
    // directories are not, and the row under test has to be found by name.
    m_pFiles->AddFile("2000.01.01_00.00.00_other.jpg", kOldTime);
    m_pFiles->AddDir("subdir");

    // OnInitDialog is called directly, so the dialog is filled without being shown and without a
    // modal loop.
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    QCOMPARE(dlg.m_editVerzeichnis->text(), ToQString(m_pFiles->PathU16()));
    // Set after initialisation on purpose: the list is read below with no event processing in
    // between, so the rebuild has to happen within the text change itself.
    dlg.m_editKorrektur->setText(korrektur);

    CNeuListCtrl* pList = dlg.m_listFiles;
    QCOMPARE(pList->GetColumnCount(), 3);
    auto* pModel = pList->model();
    QCOMPARE(pModel->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Dateiname"));
    QCOMPARE(pModel->headerData(1, Qt::Horizontal).toString(),
             QStringLiteral("gebildetes Änderungsdatum"));
    QCOMPARE(pModel->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Status"));
    QCOMPARE(pList->GetItemCount(), 2);
    QCOMPARE(dlg.m_staticBeispiel->text(), QStringLiteral("2 Datei(en) im Verzeichnis gefunden"));

    // The expected name goes through the same decoding for display, because the raw bytes may not
    // be valid text.
    const QString shown = ToDisplayQString(DecodeUtf8(bytes));
    const int nRow = RowOf(pList, shown);
    QVERIFY2(nRow >= 0, qPrintable(shown));
    QCOMPARE(pList->GetItemText(nRow, 1), date);
    QCOMPARE(pList->GetItemText(nRow, 2), status);
    QCOMPARE(dlg.m_editKorrektur->text(), korrektur);
    // Building the preview must not write to the file, even when its row says "Ok".
    QCOMPARE(m_pFiles->ModTime(bytes), kOldTime);
}

void DlgTagwandelTest::RebuildsOnEveryChange()
{
    m_pFiles->AddFile("2012.09.26_08.48.31.jpg", kOldTime);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    QCOMPARE(dlg.m_editKorrektur->text(), QStringLiteral("0"));
    QCOMPARE(dlg.m_listFiles->GetItemText(0, 1), QStringLiteral("26.09.2012 08:48:31"));

    // Typed keys in the correction field.
    dlg.m_editKorrektur->selectAll();
    // The selection makes the first key replace the "0". After that key the field holds just "-",
    // so the rebuild also meets an unfinished number before "-1" takes one second off 08:48:31.
    QTest::keyClicks(dlg.m_editKorrektur, QStringLiteral("-1"));
    QCOMPARE(dlg.nKorrekturzeit, -1);
    QCOMPARE(dlg.m_listFiles->GetItemText(0, 1), QStringLiteral("26.09.2012 08:48:30"));

    // An empty directory: empty list, empty count line, no box.
    dlg.m_editVerzeichnis->lineEdit()->clear();
    // An empty field and an unreadable directory differ: here the count line is blank, while
    // further down it reports 0 files.
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    QCOMPARE(dlg.m_staticBeispiel->text(), QString());

    // Typed back in, key by key; a directory that cannot be listed counts 0 files.
    QTest::keyClicks(dlg.m_editVerzeichnis->lineEdit(), ToQString(m_pFiles->PathU16()));
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 1);
    // The text is appended to the valid path, so the list goes from one row to none as soon as the
    // path stops naming a directory.
    QTest::keyClicks(dlg.m_editVerzeichnis->lineEdit(), QStringLiteral("/missing"));
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    QCOMPARE(dlg.m_staticBeispiel->text(), QStringLiteral("0 Datei(en) im Verzeichnis gefunden"));
}

void DlgTagwandelTest::FocusOnStartThenNoChangesNothing()
{
    m_pFiles->AddFile("2012.09.26_08.48.31.jpg", kOldTime);
    const std::u16string dir = m_pFiles->PathU16();
    // Start saves the directory first: make the stored one differ from the field's.
    WriteProfileString(m_os, u"Tagwandel", u"Verz", u"");

    // The answerer has to exist before the dialog runs, because the question opens inside DoModal
    // and blocks until it is answered.
    MessageBoxAnswerer answerer({QMessageBox::No});
    CDlgTagwandel dlg(m_os);
    // The start values are ones the checks reject, so the test fails if the callback never runs or
    // finds another dialog.
    QWidget* pFocus = nullptr;
    bool bOpenAfterNo = false;
    int nRowsAfterNo = -1;
    QString strCountAfterNo = QStringLiteral("unset");
    // DoModal does not return while the dialog is open, so everything that needs it open happens
    // in this callback, registered beforehand. Results are copied out and compared after the loop
    // has ended.
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = qobject_cast<CDlgTagwandel*>(pModal);
        if (!pDlg)
            return;
        // Read before the key press, since the question box takes the focus.
        pFocus = QApplication::focusWidget();
        pDlg->m_editVerzeichnis->setText(ToQString(dir));
        // Enter right after opening presses Start.
        QTest::keyClick(pDlg, Qt::Key_Return);
        bOpenAfterNo = pDlg->isVisible();
        nRowsAfterNo = pDlg->m_listFiles->GetItemCount();
        strCountAfterNo = pDlg->m_staticBeispiel->text();
        // After No the dialog is still open; without this DoModal would not return. It also yields
        // the IDCANCEL checked below.
        pDlg->reject();
    });
    const int nResult = dlg.DoModal();

    QCOMPARE(nResult, int(IDCANCEL));
    QVERIFY(pFocus == dlg.m_buttonStart);
    QCOMPARE(answerer.m_texts.size(), 1);
    QCOMPARE(answerer.m_texts[0],
             Text(IDS_FRAGE_DATUM).replace(QStringLiteral("%s"), ToQString(dir)));
    QCOMPARE(answerer.m_icons[0], QMessageBox::Question);
    QCOMPARE(answerer.m_defaults[0], QMessageBox::No);
    QVERIFY(bOpenAfterNo);
    // The preview is emptied by Start and stays so after No, although the directory holds one
    // file.
    QCOMPARE(nRowsAfterNo, 0);
    QCOMPARE(strCountAfterNo, QString());
    QCOMPARE(m_pFiles->ModTime("2012.09.26_08.48.31.jpg"), kOldTime);
    // The directory is stored even though the question was declined, so saving comes before the
    // answer takes effect.
    QCOMPARE(ToQString(GetProfileString(m_os, u"Tagwandel", u"Verz")), ToQString(dir));
}

void DlgTagwandelTest::EmptyDirectoryShows201()
{
    WriteProfileString(m_os, u"Tagwandel", u"Verz", u"");
    MessageBoxAnswerer answerer({QMessageBox::Ok});
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    dlg.m_buttonStart->click();
    // Processes events until the box has been recorded or the time runs out, so the check does not
    // depend on the box being handled within click().
    QTRY_COMPARE(answerer.m_texts.size(), 1);
    QCOMPARE(answerer.m_texts[0], Text(IDS_KEIN_VERZEICHNIS));
    QCOMPARE(answerer.m_icons[0], QMessageBox::Warning);
    QVERIFY(dlg.isVisible());
}

void DlgTagwandelTest::StartYesWritesReportsAndCloses()
{
    // Two spellings of a date, with separators and as 14 plain digits, and one name without a
    // date: the result must read 2 changed and 1 error.
    const char* const names[] = {"2012.09.26_08.48.31.jpg", "20120926084832.jpg", "Thumbs.db"};
    for (const char* name : names) m_pFiles->AddFile(name, kOldTime);

    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    CDlgTagwandel dlg(m_os);
    AnswerNextModal([](QWidget* pModal) {
        if (auto* pDlg = qobject_cast<CDlgTagwandel*>(pModal))
            pDlg->m_buttonStart->click();
    });
    QCOMPARE(dlg.DoModal(), int(IDOK));

    QCOMPARE(answerer.m_texts.size(), 2);
    QCOMPARE(answerer.m_texts[1], QStringLiteral("Fertig !\nEs wurden bei 2 Dateien das "
                                                 "Änderungsdatum erfolgreich geändert.\n"
                                                 "Fehler: 1\n"));
    // A single failed file is enough for the warning icon, yet the dialog still closes with IDOK.
    QCOMPARE(answerer.m_icons[1], QMessageBox::Warning);
    // The correction starts at 0, so the new times are exactly those in the names.
    QCOMPARE(m_pFiles->ModTime(names[0]), Utc(2012, 9, 26, 8, 48, 31));
    QCOMPARE(m_pFiles->ModTime(names[1]), Utc(2012, 9, 26, 8, 48, 32));
    QCOMPARE(m_pFiles->ModTime(names[2]), kOldTime);
}

void DlgTagwandelTest::EarlyStopShowsStopBoxAndStaysOpen()
{
    // 1965 lies before 1970, so the time in seconds is negative (-157766400). The run stops there
    // with the system's invalid-argument error instead of counting the file as failed. An undated
    // name such as x.jpg does not stop a run, so either listing order gives the same outcome.
    m_pFiles->AddFile("1965.01.01_00.00.00.jpg", kOldTime);
    m_pFiles->AddFile("x.jpg", kOldTime);

    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    CDlgTagwandel dlg(m_os);
    bool bOpen = false;
    int nRows = -1;
    QString strCount;
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = qobject_cast<CDlgTagwandel*>(pModal);
        if (!pDlg)
            return;
        pDlg->m_buttonStart->click();
        bOpen = pDlg->isVisible();
        nRows = pDlg->m_listFiles->GetItemCount();
        strCount = pDlg->m_staticBeispiel->text();
        // The stop leaves the dialog open, so it has to be closed here for DoModal to return.
        pDlg->reject();
    });
    QCOMPARE(dlg.DoModal(), int(IDCANCEL));

    QCOMPARE(answerer.m_texts.size(), 2);  // the confirmation and the stop box, no result
    // The box names the file, then the system's reason.
    QVERIFY(answerer.m_texts[1].startsWith(
        QString::fromStdString(m_pFiles->Path()) + QStringLiteral("/1965.01.01_00.00.00.jpg\n") +
        ToQString(m_os.ErrorOf(OsErrorKind::invalidArgument, {}).strText)));
    QCOMPARE(answerer.m_icons[1], QMessageBox::Critical);
    QVERIFY(bOpen);
    // The rows are gone after the stop, but the count line still gives the number of files found.
    QCOMPARE(nRows, 0);
    QCOMPARE(strCount, QStringLiteral("2 Datei(en) im Verzeichnis gefunden"));
    QCOMPARE(m_pFiles->ModTime("1965.01.01_00.00.00.jpg"), kOldTime);
}

void DlgTagwandelTest::IncompleteListingIsReportedAndOnlyListedFilesChanged()
{
    const char* const names[] = {"2012.09.26_08.48.30.jpg", "2012.09.26_08.48.31.jpg",
                                 "2012.09.26_08.48.32.jpg", "2012.09.26_08.48.33.jpg",
                                 "2012.09.26_08.48.34.jpg"};
    for (const char* name : names) m_pFiles->AddFile(name, kOldTime);
    // The listing breaks off after two entries. Only the dialog gets this layer; the expected
    // error text comes from the normal one.
    BrokenListingOs os(2);
    OpenDlg dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    const QString strSystemText =
        ToQString(m_os.ErrorOf(OsErrorKind::other, m_pFiles->PathU16()).strText);
    QVERIFY(!strSystemText.isEmpty());
    // The entries read before the failure are kept and shown, and the count line says that the
    // listing is incomplete.
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 2);
    QCOMPARE(dlg.m_staticBeispiel->text(),
             QStringLiteral("2 Datei(en) im Verzeichnis gefunden – nicht vollständig gelesen: ") +
                 strSystemText);

    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    dlg.m_buttonStart->click();
    // Three boxes in order: the question, the report of the incomplete listing, then the result.
    // The failure does not end the run.
    QTRY_COMPARE(answerer.m_texts.size(), 3);
    QCOMPARE(answerer.m_texts[1],
             QStringLiteral("Das Verzeichnis „") + ToQString(m_pFiles->PathU16()) +
                 QStringLiteral("“ konnte nicht vollständig gelesen werden:\n") + strSystemText);
    QCOMPARE(answerer.m_icons[1], QMessageBox::Critical);
    QCOMPARE(answerer.m_texts[2], QStringLiteral("Fertig !\nEs wurden bei 2 Dateien das "
                                                 "Änderungsdatum erfolgreich geändert.\n"
                                                 "Fehler: 0\n"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // Which two files get listed depends on the directory order, so the test counts the unchanged
    // ones, 5 - 2 = 3, instead of naming them.
    int nUntouched = 0;
    for (const char* name : names) nUntouched += m_pFiles->ModTime(name) == kOldTime ? 1 : 0;
    QCOMPARE(nUntouched, 3);
}

void DlgTagwandelTest::BerechnenSetsCorrection_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("date");
    // The calculator below is set from 12:00 to 11:00, which is -3600 seconds and moves 08:48:31
    // to 07:48:31. Cancelling must keep the 12 entered earlier, giving 08:48:43.
    QTest::newRow("OK") << true << QStringLiteral("-3600") << QStringLiteral("26.09.2012 07:48:31");
    QTest::newRow("Abbrechen") << false << QStringLiteral("12")
                               << QStringLiteral("26.09.2012 08:48:43");
}

void DlgTagwandelTest::BerechnenSetsCorrection()
{
    QFETCH(bool, accept);
    QFETCH(QString, field);
    QFETCH(QString, date);

    m_pFiles->AddFile("2012.09.26_08.48.31.jpg", kOldTime);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    dlg.m_editKorrektur->setText(QStringLiteral("12"));

    bool bSetDateMode = true;
    AnswerNextModal([&](QWidget* pModal) {
        auto* pCalc = qobject_cast<CDlgKorrekturzeit*>(pModal);
        if (!pCalc)
            return;
        bSetDateMode = !pCalc->m_bRenameMode;
        // The same day on both sides, so the difference comes from the times alone.
        const QDate day(2020, 1, 1);
        pCalc->m_dtpOrigDatum->setDate(day);
        pCalc->m_dtpNeuDatum->setDate(day);
        pCalc->m_dtpOrigZeit->setTime(QTime(12, 0, 0));
        pCalc->m_dtpNeuZeit->setTime(QTime(11, 0, 0));
        // The buttons are looked up by object name. If none is found the calculator is rejected
        // instead, because its modal loop would otherwise keep the test waiting.
        auto* pButton = pCalc->findChild<QPushButton*>(accept ? "buttonOK" : "buttonAbbrechen");
        if (pButton)
            pButton->click();
        else
            pCalc->reject();
    });
    // Returns once the calculator has closed, so the callback has already run when the checks
    // follow.
    dlg.m_buttonBerechnen->click();

    QVERIFY(bSetDateMode);
    QCOMPARE(dlg.m_editKorrektur->text(), field);
    QCOMPARE(dlg.m_listFiles->GetItemText(0, 1), date);
}

void DlgTagwandelTest::LayoutFitsTexts()
{
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    // Sizes are only meaningful once the window is on screen and its layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Filedatum aus Dateiname bilden"));
    QCOMPARE(dlg.m_buttonStart->text(), QStringLiteral("Start"));
    QVERIFY(dlg.m_buttonStart->isDefault());
    QCOMPARE(dlg.m_buttonAbbrechen->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(dlg.m_buttonBerechnen->text(), QStringLiteral("Berechnen ..."));
    QVERIFY(!dlg.windowIcon().isNull());
    QCOMPARE(dlg.m_staticHeading->font().pixelSize(), 14);
    QVERIFY(dlg.m_staticHeading->font().bold());
    QCOMPARE(dlg.m_staticHeading->palette().color(QPalette::WindowText), QColor(10, 10, 250));
    QCOMPARE(dlg.m_staticBeispiel->palette().color(QPalette::WindowText), QColor(10, 10, 200));

    // Tab order of the template: Start, Abbrechen, directory, list, correction, Berechnen.
    QWidget* const order[] = {
        dlg.m_buttonStart, dlg.m_buttonAbbrechen, dlg.m_editVerzeichnis->lineEdit(),
        dlg.m_listFiles,   dlg.m_editKorrektur,   dlg.m_buttonBerechnen};
    // Follows Qt's circular focus chain from control to control. Widgets that take no focus are
    // skipped, as is the folder button; an additional focusable widget ends the inner loop early
    // and fails the comparison.
    QWidget* pAt = order[0];
    for (size_t i = 1; i < std::size(order); ++i) {
        // The directory field's own folder button sits between its text and the list.
        QWidget* pNext = pAt->nextInFocusChain();
        while (pNext != order[i] &&
               (pNext->focusPolicy() == Qt::NoFocus ||
                pNext == static_cast<QWidget*>(dlg.m_editVerzeichnis->browseButton())))
            pNext = pNext->nextInFocusChain();
        QCOMPARE(pNext, order[i]);
        pAt = pNext;
    }

    // No text is cut, also when the dialog is made as small as its layout allows; the list
    // takes what room is left.
    dlg.resize(dlg.minimumSizeHint());
    // Gives the layout time to process the resize; sizes read at once could still be the old ones.
    // The same holds for the waits further down.
    QTest::qWait(20);
    for (QWidget* pWidget :
         {static_cast<QWidget*>(dlg.m_buttonStart), static_cast<QWidget*>(dlg.m_buttonAbbrechen),
          static_cast<QWidget*>(dlg.m_buttonBerechnen)}) {
        QVERIFY2(pWidget->width() >= pWidget->sizeHint().width(),
                 qPrintable(pWidget->objectName()));
    }
    for (QLabel* pLabel : dlg.findChildren<QLabel*>()) {
        // A wrapping label is cut when it is too low for its present width, a single-line label
        // when it is too narrow, so each kind is measured in its own direction.
        if (pLabel->wordWrap())
            QVERIFY2(pLabel->height() >= pLabel->heightForWidth(pLabel->width()),
                     qPrintable(pLabel->text()));
        else
            QVERIFY2(pLabel->width() >= pLabel->sizeHint().width(), qPrintable(pLabel->text()));
    }
    // At one width (so the wrapped heading keeps its lines) every extra pixel of height
    // goes to the list, and at one height every extra pixel of width.
    const QSize listAtMinimum = dlg.m_listFiles->size();
    dlg.resize(dlg.width(), dlg.height() + 200);
    QTest::qWait(20);
    QCOMPARE(dlg.m_listFiles->size(), listAtMinimum + QSize(0, 200));
    const int nHeadingHeight = dlg.m_staticHeading->height();
    dlg.resize(dlg.width() + 200, dlg.height());
    QTest::qWait(20);
    QCOMPARE(dlg.m_listFiles->width(), listAtMinimum.width() + 200);
    // Not an exact comparison: a wider heading may need fewer lines, and the height it gives up
    // goes to the list.
    QVERIFY(dlg.m_listFiles->height() >= listAtMinimum.height() + 200);
    QVERIFY(dlg.m_staticHeading->height() <= nHeadingHeight);
}

// Creates the QApplication that widgets need and runs the slots. The .moc include after it is
// required because a Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(DlgTagwandelTest)
#include "DlgTagwandelTest.moc"
