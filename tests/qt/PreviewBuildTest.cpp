// The preview built away from the window, as the program runs it: a build held up in a slow
// listing while the user types, abandoned and replaced by the newest one (no stale rows ever
// shown), the listing kept for changes of the fields, the folder watched for changes on disk,
// and Start acting on the fields as they are, whatever the preview shows.
#include <condition_variable>
#include <mutex>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "qt/DirectoryEdit.h"
#include "qt/MessageBox.h"
#include "qt/NeuListCtrl.h"
#include "qt/QtJobDialogView.h"
#include "qt/WandeltagDlg.h"
#include "support/GatedListing.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"

namespace {

class OpenDlg : public CWandeltagDlg {
public:
    using CWandeltagDlg::CWandeltagDlg;
    using CWandeltagDlg::OnInitDialog;
};

QStringList Column(const CNeuListCtrl* pList, int nColumn)
{
    QStringList texts;
    for (int i = 0; i < pList->GetItemCount(); ++i) texts << pList->GetItemText(i, nColumn);
    return texts;
}

constexpr int64_t kMay = 1335880989;  // 2012-05-01 14:03:09 UTC

}  // namespace

class PreviewBuildTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QtJobDialogView::SetBackgroundPreviews(true); }
    void init();
    void cleanup();

    void TypingAbandonsBuildsAndShowsOnlyTheNewest();
    void FolderChangedOnDiskIsListedAfresh();
    void FileRedatedOnDiskIsShownWithItsNewDate();
    void QuietFolderIsListedOnceAndKeepsTheSelection();
    void StartActsOnTheFieldsAsTheyAre();
    void ListSaysWhileABuildRuns();

private:
    std::unique_ptr<ScopedTimeZone> m_pTz;
    std::unique_ptr<QTemporaryDir> m_pSettingsDir;
    std::unique_ptr<TempDir> m_pFiles;
};

void PreviewBuildTest::init()
{
    m_pTz = std::make_unique<ScopedTimeZone>("UTC0");
    m_pSettingsDir = std::make_unique<QTemporaryDir>();
    SetProfileName(FromQString(m_pSettingsDir->filePath(QStringLiteral("Wandeltag.ini"))));
    m_pFiles = std::make_unique<TempDir>();
    for (int i = 0; i < 200; ++i) m_pFiles->AddFile("f" + std::to_string(i) + ".jpg", kMay + i);
    OsLayer& os = SystemOsLayer();
    WriteProfileString(os, u"Allg", u"Verz", m_pFiles->PathU16());
    WriteProfileString(os, u"Allg", u"Format", u"%Y%m%d%H%M%S");
    WriteProfileInt(os, u"Allg", u"MitDateiname", 0);
}

void PreviewBuildTest::cleanup()
{
    m_pFiles.reset();
    m_pSettingsDir.reset();
    m_pTz.reset();
}

void PreviewBuildTest::TypingAbandonsBuildsAndShowsOnlyTheNewest()
{
    GatedOs os;
    OpenDlg dlg(os);
    // Every state of the list the user could see: at each fill, the fixed texts its new
    // names end in (after the 14 digits of the date).
    QStringList shown;
    connect(dlg.m_listFiles->model(), &QAbstractItemModel::modelReset, this, [&]() {
        QStringList endings;
        for (const QString& strName : Column(dlg.m_listFiles, 2))
            if (!endings.contains(strName.mid(14)))
                endings << strName.mid(14);
        if (!endings.isEmpty())
            shown << endings.join(QLatin1Char('|'));
    });
    dlg.OnInitDialog();
    dlg.show();
    // The window answers while the first build waits for its listing: typing goes on.
    QTRY_COMPARE(os.Listings(), 1);
    QTest::keyClicks(dlg.m_editPostFix, QStringLiteral("_abc"));
    QCOMPARE(dlg.m_editPostFix->text(), QStringLiteral("_abc"));
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    QCOMPARE(dlg.m_staticBeispiel->text(), QString());
    os.Release();

    QTRY_COMPARE(dlg.m_listFiles->GetItemCount(), 200);
    QCOMPARE(dlg.m_staticBeispiel->text(), QStringLiteral("200 Datei(en) im Verzeichnis gefunden"));
    QVERIFY(Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120501140309_abc.jpg")));
    // Give abandoned builds time to end: none of them ever shows its rows.
    QTest::qWait(200);
    QCOMPARE(shown, QStringList{QStringLiteral("_abc.jpg")});
    // One listing for the opening and the four keys.
    QCOMPARE(os.Listings(), 1);

    // A change once the listing is there: the rows follow it, still without a listing.
    QTest::keyClick(dlg.m_editPostFix, Qt::Key_Backspace);
    QTRY_COMPARE(shown.size(), 2);
    QCOMPARE(shown.last(), QStringLiteral("_ab.jpg"));
    QCOMPARE(os.Listings(), 1);
    // A new directory text is listed.
    QTest::keyClick(dlg.m_editVerzeichnis->lineEdit(), Qt::Key_Slash);
    QTRY_COMPARE(shown.size(), 3);
    QCOMPARE(os.Listings(), 2);
}

void PreviewBuildTest::FolderChangedOnDiskIsListedAfresh()
{
    OpenDlg dlg(SystemOsLayer());
    dlg.OnInitDialog();
    dlg.show();
    QTRY_COMPARE(dlg.m_listFiles->GetItemCount(), 200);
    m_pFiles->AddFile("neu.jpg", kMay + 1000);
    QTRY_COMPARE_WITH_TIMEOUT(dlg.m_listFiles->GetItemCount(), 201, 5000);
    QVERIFY(Column(dlg.m_listFiles, 1).contains(QStringLiteral("neu.jpg")));
    // A file gone: its row goes too.
    QVERIFY(std::remove((*m_pFiles / "f0.jpg").c_str()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(dlg.m_listFiles->GetItemCount(), 200, 5000);
    QVERIFY(!Column(dlg.m_listFiles, 1).contains(QStringLiteral("f0.jpg")));
}

// Another program re-dates a file (its name and the folder's entries stay): the row shows the
// name of the new date.
void PreviewBuildTest::FileRedatedOnDiskIsShownWithItsNewDate()
{
    OpenDlg dlg(SystemOsLayer());
    dlg.OnInitDialog();
    dlg.show();
    QTRY_COMPARE(dlg.m_listFiles->GetItemCount(), 200);
    QVERIFY(Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120501140309.jpg")));
    m_pFiles->AddFile("f0.jpg", kMay + 86400);  // written anew with a later time
    QTRY_VERIFY_WITH_TIMEOUT(
        Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120502140309.jpg")), 5000);
    QVERIFY(!Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120501140309.jpg")));
    // Only the time changed (as touch does it).
    ScopedDirectory dir(SystemOsLayer(), m_pFiles->PathU16());
    QVERIFY(
        !SystemOsLayer().SetModificationTime(dir.Handle(), u"f1.jpg", kMay + 2 * 86400).Failed());
    QTRY_VERIFY_WITH_TIMEOUT(
        Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120503140309.jpg")), 5000);
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 200);
}

// Once a change on disk has been listed, the folder stays quiet: the listing that follows it
// sets the folder's watch again, and that is no change on disk. Nor is a change of the fields.
// A row the user selected stays selected.
void PreviewBuildTest::QuietFolderIsListedOnceAndKeepsTheSelection()
{
    GatedOs os;
    os.Release();
    OpenDlg dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    QTRY_COMPARE(dlg.m_listFiles->GetItemCount(), 200);
    m_pFiles->AddFile("f1.jpg", kMay + 86400);  // written anew with a later time
    QTRY_VERIFY_WITH_TIMEOUT(
        Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120502140309.jpg")), 5000);
    const int nListings = os.Listings();
    dlg.m_listFiles->selectRow(5);
    QTest::qWait(1500);  // five times as long as a change on disk takes to settle
    QCOMPARE(os.Listings(), nListings);
    QVERIFY(dlg.m_listFiles->selectionModel()->isRowSelected(5, QModelIndex()));
    QTest::keyClicks(dlg.m_editPostFix, QStringLiteral("_x"));
    QTRY_VERIFY(Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120501140309_x.jpg")));
    QTest::qWait(1000);
    QCOMPARE(os.Listings(), nListings);
}

void PreviewBuildTest::StartActsOnTheFieldsAsTheyAre()
{
    // Start right after a key, before the preview of that key can be shown.
    GatedOs os;
    OpenDlg dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    QTRY_COMPARE(os.Listings(), 1);
    QTest::keyClicks(dlg.m_editPostFix, QStringLiteral("_z"));
    // A file added after the preview's listing began is renamed too.
    m_pFiles->AddFile("late.jpg", kMay + 5000);
    os.Release();
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
    QCOMPARE(answerer.m_texts.size(), 2);
    QCOMPARE(answerer.m_texts[1], QStringLiteral("Fertig (Es wurden 201 Dateien umbenannt)"));
    QVERIFY(m_pFiles->Exists("20120501140309_z.jpg"));
    QVERIFY(m_pFiles->Exists("20120501152629_z.jpg"));
    QVERIFY(!m_pFiles->Exists("late.jpg"));
}

// While a build runs the list has no rows (rows of the fields before would be stale), and it
// says that the preview is being made; the note goes with the new rows.
void PreviewBuildTest::ListSaysWhileABuildRuns()
{
    GatedOs os;
    OpenDlg dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    QTRY_COMPARE(os.Listings(), 1);
    QTRY_COMPARE(dlg.m_listFiles->BusyText(), QStringLiteral("Vorschau wird erstellt …"));
    QVERIFY(dlg.m_listFiles->BusyTextVisible());
    QCOMPARE(dlg.m_listFiles->GetItemCount(), 0);
    os.Release();
    QTRY_COMPARE(dlg.m_listFiles->GetItemCount(), 200);
    QVERIFY(!dlg.m_listFiles->BusyTextVisible());
    // A change builds again from the kept listing; the note goes with its rows as well.
    QTest::keyClicks(dlg.m_editPostFix, QStringLiteral("_x"));
    QTRY_VERIFY(Column(dlg.m_listFiles, 2).contains(QStringLiteral("20120501140309_x.jpg")));
    QTest::qWait(300);
    QVERIFY(!dlg.m_listFiles->BusyTextVisible());
}

QTEST_MAIN(PreviewBuildTest)
#include "PreviewBuildTest.moc"
