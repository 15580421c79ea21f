// The rename dialog: preview rows, rebuilds on every change, Start with its boxes, failures
// injected through the OS layer, settings, layout.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "codec/Utf16.h"
#include "core/NameRule.h"
#include "core/Profile.h"
#include "core/StringTable.h"
#include "platform/OsLayer.h"
#include "qt/DirectoryEdit.h"
#include "qt/DlgKorrekturzeit.h"
#include "qt/MessageBox.h"
#include "qt/NeuListCtrl.h"
#include "qt/WandeltagDlg.h"
#include "support/BrokenListing.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"

namespace {

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC

// Opens the dialog's initialisation to the tests.
class OpenDlg : public CWandeltagDlg {
public:
    using CWandeltagDlg::CWandeltagDlg;
    using CWandeltagDlg::OnInitDialog;
};

// Texts of one column from the top row down. The order is that of the list, so a caller that
// doesn't care about it has to sort.
QStringList Column(const CNeuListCtrl* pList, int nColumn)
{
    QStringList texts;
    for (int i = 0; i < pList->GetItemCount(); ++i) texts << pList->GetItemText(i, nColumn);
    return texts;
}

QString Dir(const TempDir& dir)
{
    return QString::fromStdString(dir.Path());
}

// Makes the rename of one file fail as access denied.
struct FailingRenameOs : OsLayerWrapper {
    // Wraps the real OS layer, so the listing and the other renames still work on real files.
    FailingRenameOs() : OsLayerWrapper(SystemOsLayer()) {}
    OsError RenameNoReplace(const DirHandle& dir, std::u16string_view from,
                            std::u16string_view to) override
    {
        // Decided by the old name alone, whatever the new one is. The error is built by the
        // wrapped layer with the full path, so its text matches what the test asks of m_os.
        if (from == u"b.jpg")
            return m_target.ErrorOf(OsErrorKind::accessDenied, dir.strPath + u"/b.jpg");
        return m_target.RenameNoReplace(dir, from, to);
    }
};

}  // namespace

// Most tests call OnInitDialog and show directly instead of DoModal, so control stays with the
// test and the widgets can be driven step by step. Settings must be stored before OnInitDialog,
// which reads them, and box answers must be set up before the click that opens the boxes.
class WandeltagDlgTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void OpensWithStoredSettingsAndShowsPreviewRows();
    void ChangeRebuildsPreview_data();
    void ChangeRebuildsPreview();
    void TypingTheDirectoryRebuilds();
    void StartThenNoRenamesNothing();
    void StartThenYesRenamesAndCloses();
    void ResultBoxOffersToTakeTheRunBack();
    void FailedRenameShowsOneBoxAndIsNotCounted();
    void IncompleteListingIsReportedAndOnlyListedFilesRenamed();
    void EmptyDirectoryShowsMessageAndStaysOpen();
    void TypedPatternKeepsStoredFormat();
    void CalculatorResultGoesIntoCorrection();
    void ControlsTextsAndNothingClipped();

private:
    // Writes the settings the dialog opens with.
    void Store(const QString& strDir, const char16_t* pszFormat, int nMitDateiname,
               const char16_t* pszPostFix = u"");

    OsLayer& m_os = SystemOsLayer();
    std::unique_ptr<QTemporaryDir> m_pSettingsDir;
    std::unique_ptr<ScopedTimeZone> m_pTz;
    std::unique_ptr<TempDir> m_pFiles;
};

void WandeltagDlgTest::init()
{
    // Fixes the zone before any file time is shown or put into a name. kMay reads 14:03:09 only in
    // UTC; at two hours east it would be 16:03:09 and the expected names would not match.
    m_pTz = std::make_unique<ScopedTimeZone>("UTC0");
    m_pSettingsDir = std::make_unique<QTemporaryDir>();
    // The settings folder is separate from m_pFiles, so the ini file is never counted or renamed.
    SetProfileName(FromQString(m_pSettingsDir->filePath(QStringLiteral("Wandeltag.ini"))));
    m_pFiles = std::make_unique<TempDir>();
}

// Releases in the reverse order of init, with the time zone last.
void WandeltagDlgTest::cleanup()
{
    m_pFiles.reset();
    m_pSettingsDir.reset();
    m_pTz.reset();
}

// Has to run before OnInitDialog. An empty pszFormat matches no pattern, and the dialog then
// selects entry 0.
void WandeltagDlgTest::Store(const QString& strDir, const char16_t* pszFormat, int nMitDateiname,
                             const char16_t* pszPostFix)
{
    WriteProfileString(m_os, u"Allg", u"Verz", FromQString(strDir));
    WriteProfileString(m_os, u"Allg", u"Format", pszFormat);
    WriteProfileInt(m_os, u"Allg", u"MitDateiname", nMitDateiname);
    WriteProfileString(m_os, u"Allg", u"PostFix", pszPostFix);
}

void WandeltagDlgTest::OpensWithStoredSettingsAndShowsPreviewRows()
{
    m_pFiles->AddFile("a.jpg", kMay);
    m_pFiles->AddFile("b.jpg", kMay);
    // A third directory entry that must not appear: the label and the rows below count two files.
    m_pFiles->AddDir("sub");
    Store(Dir(*m_pFiles), u"%Y%m%d%H%M%S", 0, u"_x");
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();

    // The stored text %Y%m%d%H%M%S is found at position 4 of the six patterns.
    QCOMPARE(dlg.m_comboFormat->currentIndex(), 4);
    QCOMPARE(dlg.m_comboFormat->count(), 6);
    QVERIFY(!dlg.m_checkMitDateiname->isChecked());
    QCOMPARE(dlg.m_editPostFix->text(), QStringLiteral("_x"));
    QCOMPARE(dlg.m_editKorrektur->text(), QStringLiteral("0"));
    QCOMPARE(dlg.m_staticBeispiel->text(), QStringLiteral("2 Datei(en) im Verzeichnis gefunden"));
    QCOMPARE(dlg.m_listFiles->GetColumnCount(), 3);
    QCOMPARE(Column(dlg.m_listFiles, 0),
             QStringList({"01.05.2012 14:03:09", "01.05.2012 14:03:09"}));
    // Two files of one second: the plain name and the counter, as the run will give them.
    QStringList names = Column(dlg.m_listFiles, 1);
    // Left unsorted on purpose: the first row gets the plain name and the second the counter .1,
    // whichever of the two files comes first.
    QStringList newNames = Column(dlg.m_listFiles, 2);
    QCOMPARE(newNames, QStringList({"20120501140309_x.jpg", "20120501140309_x.1.jpg"}));
    // The order in which a directory lists its files is not fixed, so the old names are compared
    // sorted.
    names.sort();
    QCOMPARE(names, QStringList({"a.jpg", "b.jpg"}));
    // Building the preview must not touch the files.
    QVERIFY(m_pFiles->Exists("a.jpg") && m_pFiles->Exists("b.jpg"));
}

void WandeltagDlgTest::ChangeRebuildsPreview_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fixed text") << "postfix"
                                << "_Urlaub"
                                << "2012.05.01_14.03.09_Urlaub.JPG";
    // One hour back: 14:03:09 less 3600 seconds is 13:03:09.
    QTest::newRow("correction") << "correction"
                                << "-3600"
                                << "2012.05.01_13.03.09.JPG";
    // The leading number counts and the rest is ignored: 9 plus 12 seconds gives 21.
    QTest::newRow("correction with trailing text") << "correction"
                                                   << "12abc"
                                                   << "2012.05.01_14.03.21.JPG";
    // Without a leading number the correction is 0 and the time stays 14:03:09.
    QTest::newRow("correction not a number") << "correction"
                                             << "abc"
                                             << "2012.05.01_14.03.09.JPG";
    // Text that matches no entry gives an empty date part. What remains is the separator, the stem
    // IMG and the extension.
    QTest::newRow("pattern typed, no entry") << "pattern"
                                             << "xyz"
                                             << "_IMG.JPG";
    QTest::newRow("check box clicked") << "check"
                                       << ""
                                       << "2012.05.01_14.03.09.JPG";
    // A slash cannot be part of a file name, so the column shows the reason in brackets instead of
    // a new name.
    QTest::newRow("fixed text with slash") << "postfix"
                                           << "/x"
                                           << "(wird nicht umbenannt: Ungültiger Dateiname)";
}

void WandeltagDlgTest::ChangeRebuildsPreview()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    m_pFiles->AddFile("IMG.JPG", kMay);
    const bool bCheckFirst = control == "pattern";  // shows the empty date part with the stem
    Store(Dir(*m_pFiles), u"%Y.%m.%d_%H.%M.%S", bCheckFirst ? 1 : 0);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 1);

    if (control == "postfix") {
        // Sends one key at a time, so the preview passes through intermediate states; the check at
        // the end sees the last one.
        QTest::keyClicks(dlg.m_editPostFix, typed);
    } else if (control == "correction") {
        // The field opens with 0, and without clearing it the typed text would be added to that
        // digit.
        dlg.m_editKorrektur->clear();
        QTest::keyClicks(dlg.m_editKorrektur, typed);
    } else if (control == "pattern") {
        // Clearing removes the text of the loaded entry, so that the typed text stands alone and
        // selects nothing.
        dlg.m_comboFormat->lineEdit()->clear();
        QTest::keyClicks(dlg.m_comboFormat->lineEdit(), typed);
        QCOMPARE(dlg.SelectedFormatIndex(), -1);
    } else if (control == "check") {
        // Aims near the left edge at half height, where the box itself is drawn. The middle of a
        // wide check box may lie outside the area that reacts to a click.
        QTest::mouseClick(dlg.m_checkMitDateiname, Qt::LeftButton, {},
                          QPoint(4, dlg.m_checkMitDateiname->height() / 2));
        QVERIFY(dlg.m_checkMitDateiname->isChecked());
        // The box adds the old stem, so the expected name gains _IMG compared with the one without
        // it.
        expected = "2012.05.01_14.03.09_IMG.JPG";
    }
    // Still one row: a rebuild replaces the old rows and does not append to them.
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 1);
    QCOMPARE(dlg.m_listFiles->GetItemText(0, 2), expected);
    QVERIFY(m_pFiles->Exists("IMG.JPG"));
}

void WandeltagDlgTest::TypingTheDirectoryRebuilds()
{
    m_pFiles->AddFile("a.jpg", kMay);
    m_pFiles->AddFile("b.jpg", kMay + 60);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    // Nothing was stored, so the directory is empty. The label then stays blank instead of
    // reporting 0 files.
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    QCOMPARE(dlg.m_staticBeispiel->text(), QString());
    QTest::keyClicks(dlg.m_editVerzeichnis->lineEdit(), Dir(*m_pFiles));
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 2);
    QCOMPARE(dlg.m_staticBeispiel->text(), QStringLiteral("2 Datei(en) im Verzeichnis gefunden"));
    // The extra letter makes a path that does not exist. The old rows must go, and the label now
    // reports 0 because a directory is given.
    QTest::keyClicks(dlg.m_editVerzeichnis->lineEdit(), QStringLiteral("x"));
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    QCOMPARE(dlg.m_staticBeispiel->text(), QStringLiteral("0 Datei(en) im Verzeichnis gefunden"));
}

void WandeltagDlgTest::StartThenNoRenamesNothing()
{
    m_pFiles->AddFile("a.jpg", kMay);
    // Stores an empty directory and format, so the values checked at the end can only come from
    // this Start.
    Store(QString(), u"", 1);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    dlg.m_editVerzeichnis->setText(Dir(*m_pFiles));
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 1);
    {
        // The scope keeps the answerer alive for this one click. The click returns after the
        // question has been answered.
        MessageBoxAnswerer answerer({QMessageBox::No});
        QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
        QCOMPARE(answerer.m_texts,
                 QStringList({"Sollen die Dateinamen aller Dateien im Verzeichnis\n" +
                              Dir(*m_pFiles) + "\numbenannt werden ?"}));
        QCOMPARE(answerer.m_icons, QList<QMessageBox::Icon>({QMessageBox::Question}));
        // No is the default, so pressing Enter by habit does not start a run.
        QCOMPARE(answerer.m_defaults, QList<QMessageBox::StandardButton>({QMessageBox::No}));
    }
    QVERIFY(dlg.isVisible());
    // The dialog stays open after No, but its list and label are emptied.
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    QCOMPARE(dlg.m_staticBeispiel->text(), QString());
    QVERIFY(m_pFiles->Exists("a.jpg"));
    // Saved before the question, although the run then stopped.
    QCOMPARE(ToQString(GetProfileString(m_os, u"Allg", u"Verz")), Dir(*m_pFiles));
    // The empty stored format had selected entry 0, and Start writes that entry's pattern.
    QCOMPARE(ToQString(GetProfileString(m_os, u"Allg", u"Format")),
             QStringLiteral("%Y.%m.%d_%H.%M.%S"));
}

void WandeltagDlgTest::StartThenYesRenamesAndCloses()
{
    m_pFiles->AddFile("a.jpg", kMay);
    m_pFiles->AddFile("b.jpg", kMay);
    Store(Dir(*m_pFiles), u"%Y%m%d%H%M%S", 0);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    // Taken before the click, so it is the preview the user would have agreed to; the names on
    // disk are compared with the same values afterwards.
    const QStringList shown = Column(dlg.m_listFiles, 2);
    // The answers are used in order: Yes to the question, then Ok to the result.
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
    QCOMPARE(answerer.m_texts.size(), 2);
    QCOMPARE(answerer.m_texts[1], QStringLiteral("Fertig (Es wurden 2 Dateien umbenannt)"));
    QCOMPARE(answerer.m_icons[1], QMessageBox::Warning);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(shown, QStringList({"20120501140309.jpg", "20120501140309.1.jpg"}));
    // Which file received the counter depends on the listing order, so just the two new names are
    // checked.
    QVERIFY(m_pFiles->Exists("20120501140309.jpg") && m_pFiles->Exists("20120501140309.1.jpg"));
    QVERIFY(!m_pFiles->Exists("a.jpg") && !m_pFiles->Exists("b.jpg"));
}

// The result box carries "Rückgängig machen" beside OK (OK the default); the button takes the
// run back and a box reports it.
void WandeltagDlgTest::ResultBoxOffersToTakeTheRunBack()
{
    m_pFiles->AddFile("a.jpg", kMay);
    Store(Dir(*m_pFiles), u"%Y%m%d%H%M%S", 0);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    QStringList buttons;
    QString strDefault, strReport;
    // Three boxes follow one another: question, result, report. Each handler registers the next
    // one before it causes its box to close, because the following box opens while the mouse click
    // below is still running.
    AnswerNextModal([&](QWidget* pQuestion) {
        auto* pBox = qobject_cast<QMessageBox*>(pQuestion);
        AnswerNextModal(
            [&](QWidget* pResult) {
                auto* pResultBox = qobject_cast<QMessageBox*>(pResult);
                QAbstractButton* pUndo = nullptr;
                for (QAbstractButton* pButton : pResultBox->buttons()) {
                    buttons << pButton->text();
                    if (pButton->text() == QStringLiteral("Rückgängig machen"))
                        pUndo = pButton;
                }
                // Copied as text because the box no longer exists when the checks run.
                strDefault =
                    pResultBox->defaultButton() ? pResultBox->defaultButton()->text() : QString();
                AnswerNextModal(
                    [&](QWidget* pReport) {
                        strReport = qobject_cast<QMessageBox*>(pReport)->text();
                        static_cast<QDialog*>(pReport)->accept();
                    },
                    pResult);
                // A timer of 0 ms presses the button from the event loop, after this handler has
                // returned, so the box does not close while the handler is still using it.
                if (pUndo)
                    QTimer::singleShot(0, pUndo, [pUndo]() { pUndo->click(); });
            },
            pQuestion);
        // Deferred for the same reason as the press of the undo button.
        QTimer::singleShot(0, pBox, [pBox]() { pBox->button(QMessageBox::Yes)->click(); });
    });
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
    QVERIFY2(buttons.contains(QStringLiteral("Rückgängig machen")), qPrintable(buttons.join('|')));
    QCOMPARE(strDefault, QStringLiteral("OK"));
    QCOMPARE(
        strReport,
        QStringLiteral("Rückgängig gemacht: 1 Dateien zurückgesetzt, 0 unverändert gelassen."));
    // The undo must give back the old name and leave no copy under the new one.
    QVERIFY(m_pFiles->Exists("a.jpg"));
    QVERIFY(!m_pFiles->Exists("20120501140309.jpg"));
}

void WandeltagDlgTest::FailedRenameShowsOneBoxAndIsNotCounted()
{
    m_pFiles->AddFile("a.jpg", kMay);
    // One second apart, so the three files get different names, ending in 09, 10 and 11, and no
    // counter is involved.
    m_pFiles->AddFile("b.jpg", kMay + 1);
    m_pFiles->AddFile("c.jpg", kMay + 2);
    Store(Dir(*m_pFiles), u"%Y%m%d%H%M%S", 0);
    // Declared before the dialog, which works through it and so must be destroyed first.
    FailingRenameOs os;
    OpenDlg dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
    // The first text is compared with itself, since the question is covered by another test.
    // Still, the list must hold exactly three texts: the question, one box for the failed file and
    // the result. value(0) gives an empty string if no box appeared, where an index would be out
    // of range.
    QCOMPARE(
        answerer.m_texts,
        QStringList(
            {answerer.m_texts.value(0),
             QStringLiteral("Die Datei „") + Dir(*m_pFiles) +
                 QStringLiteral("/b.jpg“ konnte nicht umbenannt werden:\n") +
                 ToQString(m_os.ErrorOf(OsErrorKind::accessDenied, m_pFiles->PathU16() + u"/b.jpg")
                               .strText),
             QStringLiteral("Fertig (Es wurden 2 Dateien umbenannt)\nNicht umbenannt: 1")}));
    // A single failure neither stops the run nor keeps the dialog open: c.jpg is renamed after
    // b.jpg has failed.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(m_pFiles->Exists("b.jpg"));
    QVERIFY(m_pFiles->Exists("20120501140309.jpg") && m_pFiles->Exists("20120501140311.jpg"));
}

void WandeltagDlgTest::IncompleteListingIsReportedAndOnlyListedFilesRenamed()
{
    const char* const names[] = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
    for (int i = 0; i < 5; ++i) m_pFiles->AddFile(names[i], kMay + i);
    Store(Dir(*m_pFiles), u"%Y%m%d%H%M%S", 0);
    // The listing delivers two entries and then fails, as the row count below shows.
    BrokenListingOs os(2);
    OpenDlg dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    // The system's own text is fetched at run time, because its wording depends on the platform
    // and language.
    const QString strSystemText =
        ToQString(m_os.ErrorOf(OsErrorKind::other, m_pFiles->PathU16()).strText);
    // With an empty text the comparisons below would pass even if the dialog dropped the reason.
    QVERIFY(!strSystemText.isEmpty());
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 2);
    QCOMPARE(dlg.m_staticBeispiel->text(),
             QStringLiteral("2 Datei(en) im Verzeichnis gefunden – nicht vollständig gelesen: ") +
                 strSystemText);

    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
    // The listing error comes after the question and before the result, and the run still renames
    // the two files it knows.
    QCOMPARE(answerer.m_texts,
             QStringList({answerer.m_texts.value(0),
                          QStringLiteral("Das Verzeichnis „") + Dir(*m_pFiles) +
                              QStringLiteral("“ konnte nicht vollständig gelesen werden:\n") +
                              strSystemText,
                          QStringLiteral("Fertig (Es wurden 2 Dateien umbenannt)")}));
    // The unread part of the folder is reported as an error, unlike the plain result box, which
    // has the warning icon.
    QCOMPARE(answerer.m_icons.value(1), QMessageBox::Critical);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    int nUnlisted = 0;
    // Counts the old names still present. It isn't fixed which two files were listed, so the
    // number is checked: 5 less 2 renamed leaves 3.
    for (const char* name : names) nUnlisted += m_pFiles->Exists(name) ? 1 : 0;
    QCOMPARE(nUnlisted, 3);
}

void WandeltagDlgTest::EmptyDirectoryShowsMessageAndStaysOpen()
{
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    MessageBoxAnswerer answerer({QMessageBox::Ok});
    QTest::keyClick(dlg.m_editPostFix, Qt::Key_Return);  // Enter presses Start
    // This is the sole box: with no directory Start stops before the question.
    QCOMPARE(answerer.m_texts, QStringList({"Kein Verzeichnis angegeben"}));
    QCOMPARE(answerer.m_icons, QList<QMessageBox::Icon>({QMessageBox::Warning}));
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
}

void WandeltagDlgTest::TypedPatternKeepsStoredFormat()
{
    // This is entry 5, so both a fallback to entry 0 and the typed %Y would be recognised as a
    // change.
    Store(Dir(*m_pFiles), u"%y%m%d%H%M%S", 1);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    QCOMPARE(dlg.SelectedFormatIndex(), 5);
    dlg.m_comboFormat->lineEdit()->clear();
    QTest::keyClicks(dlg.m_comboFormat->lineEdit(), QStringLiteral("%Y"));
    QCOMPARE(dlg.SelectedFormatIndex(), -1);
    // Passing false saves. With no entry selected the Format key is left as it was.
    dlg.LoadSaveSettings(false);
    QCOMPARE(ToQString(GetProfileString(m_os, u"Allg", u"Format")), QStringLiteral("%y%m%d%H%M%S"));
    // Typing an entry's text exactly selects that entry.
    dlg.m_comboFormat->lineEdit()->setText(dlg.m_comboFormat->itemText(2));
    // The selection follows the text of the edit field, although no entry was picked from the
    // list.
    QCOMPARE(dlg.SelectedFormatIndex(), 2);
    dlg.LoadSaveSettings(false);
    QCOMPARE(ToQString(GetProfileString(m_os, u"Allg", u"Format")),
             QStringLiteral("%Y.%m.%d.%H.%M.%S"));

    // A stored pattern in other case matches nothing: entry 0.
    Store(Dir(*m_pFiles), u"%Y%M%D%H%M%S", 1);
    // A new dialog is needed because the stored pattern is read during initialisation. Ignoring
    // case would have found entry 4 here.
    OpenDlg other(m_os);
    other.OnInitDialog();
    QCOMPARE(other.SelectedFormatIndex(), 0);
}

void WandeltagDlgTest::CalculatorResultGoesIntoCorrection()
{
    m_pFiles->AddFile("IMG.JPG", kMay);
    Store(Dir(*m_pFiles), u"%Y.%m.%d_%H.%M.%S", 0);
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    dlg.show();
    bool bRenameMode = false;
    // Registered before the click, because the calculator runs modally inside it.
    AnswerNextModal(
        [&](QWidget* pModal) {
            auto* pCalc = qobject_cast<CDlgKorrekturzeit*>(pModal);
            // A failed check here leaves just the handler; the test is marked as failed but goes
            // on after the click.
            QVERIFY(pCalc);
            // Kept in a local variable because the calculator is closed by the time it is checked.
            bRenameMode = pCalc->m_bRenameMode;
            pCalc->m_editSekunden->setText(QStringLiteral("3600"));
            pCalc->findChild<QPushButton*>(QStringLiteral("buttonOK"))->click();
        },
        &dlg);
    QTest::mouseClick(dlg.m_buttonBerechnen, Qt::LeftButton);
    QVERIFY(bRenameMode);
    // The result must reach the number, the field and the preview alike: 14:03:09 plus 3600
    // seconds is 15:03:09.
    QCOMPARE(dlg.nKorrekturzeit, 3600);
    QCOMPARE(dlg.m_editKorrektur->text(), QStringLiteral("3600"));
    QCOMPARE(dlg.m_listFiles->GetItemText(0, 2), QStringLiteral("2012.05.01_15.03.09.JPG"));

    // Leaving the calculator with reject must keep the earlier correction instead of resetting it
    // to 0.
    AnswerNextModal([](QWidget* pModal) { qobject_cast<QDialog*>(pModal)->reject(); }, &dlg);
    QTest::mouseClick(dlg.m_buttonBerechnen, Qt::LeftButton);
    QCOMPARE(dlg.m_editKorrektur->text(), QStringLiteral("3600"));
}

void WandeltagDlgTest::ControlsTextsAndNothingClipped()
{
    OpenDlg dlg(m_os);
    dlg.OnInitDialog();
    QFont big = dlg.font();
    // Enlarges the text before the window is shown, for example from 10 to 16 points, so that a
    // control with a fixed size would cut off its text in the checks below.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    dlg.setFont(big);
    dlg.show();
    // Widths and heights are meaningful once the window is on screen and its layout has been
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QCOMPARE(dlg.windowTitle(), QStringLiteral("Dateiname aus Filedatum bilden"));
    QVERIFY(!dlg.windowIcon().isNull());
    QCOMPARE(dlg.m_buttonStart->text(), QStringLiteral("Start"));
    QVERIFY(dlg.m_buttonStart->isDefault());
    QCOMPARE(dlg.m_buttonAbbrechen->text(), QStringLiteral("Abbrechen"));
    QCOMPARE(dlg.m_buttonBerechnen->text(), QStringLiteral("Berechnen ..."));
    QVERIFY(dlg.m_comboFormat->isEditable());
    QVERIFY(dlg.m_staticHeading->font().bold());
    // The heading has a fixed pixel size, so it stays at 14 although the dialog's font was
    // enlarged.
    QCOMPARE(dlg.m_staticHeading->font().pixelSize(), 14);
    QCOMPARE(dlg.m_staticHeading->palette().color(QPalette::WindowText), QColor(10, 10, 250));
    QCOMPARE(dlg.m_staticBeispiel->palette().color(QPalette::WindowText), QColor(10, 10, 200));
    // Without an active window the application has no focus widget, and that is accepted here; the
    // tab walk below activates the window first.
    QVERIFY(dlg.m_editVerzeichnis->lineEdit()->hasFocus() || !QApplication::focusWidget() ||
            QApplication::focusWidget() == dlg.m_editVerzeichnis->lineEdit());

    // The template's tab order, walked with the Tab key; the folder button follows its field.
    dlg.activateWindow();
    // Tab moves the focus only if there is a focus widget, which requires an active window.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.m_editVerzeichnis->lineEdit()->setFocus();
    QList<QWidget*> visited;
    for (int i = 0; i < 10; ++i) {
        QWidget* pFocus = QApplication::focusWidget();
        QVERIFY(pFocus);
        // The focus can sit in the combo box's inner edit field. It is recorded as the combo box,
        // the form used in the expected order.
        if (pFocus == dlg.m_comboFormat->lineEdit())
            pFocus = dlg.m_comboFormat;
        visited << pFocus;
        // Pressed after the widget has been recorded, so the starting field is the first of the
        // ten stops.
        QTest::keyClick(pFocus, Qt::Key_Tab);
    }
    // The list and the correction controls come after Start and Abbrechen, so the order is not
    // simply one from top to bottom.
    const QList<QWidget*> order = {dlg.m_editVerzeichnis->lineEdit(),
                                   dlg.m_editVerzeichnis->browseButton(),
                                   dlg.m_comboFormat,
                                   dlg.m_checkMitDateiname,
                                   dlg.m_editPostFix,
                                   dlg.m_buttonStart,
                                   dlg.m_buttonAbbrechen,
                                   dlg.m_listFiles,
                                   dlg.m_editKorrektur,
                                   dlg.m_buttonBerechnen};
    QCOMPARE(visited, order);

    for (QWidget* pChild : dlg.findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(pChild) || qobject_cast<QAbstractButton*>(pChild)) {
            // The layout gives a hidden widget no space, so its size says nothing about clipping.
            if (!pChild->isVisible())
                continue;
            // Below its minimum size hint a label or button cannot show its whole text; the object
            // name in the message tells which one failed.
            QVERIFY2(pChild->width() >= pChild->minimumSizeHint().width(),
                     qPrintable(pChild->objectName()));
            QVERIFY2(pChild->height() >= pChild->minimumSizeHint().height(),
                     qPrintable(pChild->objectName()));
        }
    }

    // The list takes the extra space.
    const int nListHeight = dlg.m_listFiles->height();
    dlg.resize(dlg.width() + 100, dlg.height() + 100);
    // The layout may be applied only when the pending events are handled, so the new height is
    // read after that.
    QApplication::processEvents();
    // Of the 100 extra pixels the list must get at least 90, which leaves a little room for
    // rounding in the layout.
    QVERIFY(dlg.m_listFiles->height() >= nListHeight + 90);
}

QTEST_MAIN(WandeltagDlgTest)
#include "WandeltagDlgTest.moc"
