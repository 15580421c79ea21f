// A run that lasts shows its progress with "Abbrechen"; stopped there, it ends between two
// files and its result message counts exactly the files it changed and those it left. A short
// run shows no progress window at all. An undo from the mode selection does the same.
#include <thread>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "codec/Utf16.h"
#include "core/Journal.h"
#include "core/Profile.h"
#include "core/RenameJob.h"
#include "core/Undo.h"
#include "platform/OsLayer.h"
#include "qt/DlgAuswahl.h"
#include "qt/DlgTagwandel.h"
#include "qt/MessageBox.h"
#include "qt/WandeltagDlg.h"
#include "support/ModalAnswer.h"
#include "support/SlowOs.h"
#include "support/TempDir.h"

namespace {

template <class Dialog>
class Open : public Dialog {
public:
    using Dialog::Dialog;
    using Dialog::OnInitDialog;
};

// Watches for the progress window while a run goes on: what it showed, and presses its
// "Abbrechen" once it has shown nPressAt files done (never when nPressAt is negative).
class ProgressWatcher {
public:
    explicit ProgressWatcher(int nPressAt) : m_nPressAt(nPressAt)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Poll(); });
        m_timer.start(5);
    }
    // The label showed "Datei N von 400:" over a file whose name matches namePattern.
    bool ShowedFileOf400(const QString& namePattern) const
    {
        return QRegularExpression(QStringLiteral("^Datei \\d+ von 400:\\n") + namePattern + u'$')
            .match(m_strLabel)
            .hasMatch();
    }

    bool m_bSeen = false;
    QString m_strLabel;
    QString m_strButton;

private:
    void Poll()
    {
        for (QWidget* pWidget : QApplication::topLevelWidgets()) {
            auto* pProgress = qobject_cast<QProgressDialog*>(pWidget);
            if (!pProgress || !pProgress->isVisible())
                continue;
            m_bSeen = true;
            m_strLabel = pProgress->labelText();
            if (auto* pButton = pProgress->findChild<QPushButton*>())
                m_strButton = pButton->text();
            if (m_nPressAt >= 0 && pProgress->value() >= m_nPressAt && !m_bPressed) {
                m_bPressed = true;
                QTest::mouseClick(pProgress->findChild<QPushButton*>(), Qt::LeftButton);
            }
        }
    }
    QTimer m_timer;
    int m_nPressAt;
    bool m_bPressed = false;
};

constexpr int kFiles = 400;

}  // namespace

class RunProgressTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void StoppedRunCountsWhatItDid();
    void ShortRunShowsNoProgress();
    void StoppedUndoSaysWhatItLeft();

private:
    std::unique_ptr<QTemporaryDir> m_pSettingsDir;
    std::unique_ptr<TempDir> m_pFiles;
};

void RunProgressTest::init()
{
    m_pSettingsDir = std::make_unique<QTemporaryDir>();
    SetProfileName(FromQString(m_pSettingsDir->filePath(QStringLiteral("Wandeltag.ini"))));
    m_pFiles = std::make_unique<TempDir>();
    OsLayer& os = SystemOsLayer();
    WriteProfileString(os, u"Allg", u"Verz", m_pFiles->PathU16());
    WriteProfileString(os, u"Allg", u"PostFix", u"_x");
    WriteProfileString(os, u"Tagwandel", u"Verz", m_pFiles->PathU16());
}

void RunProgressTest::cleanup()
{
    m_pFiles.reset();
    m_pSettingsDir.reset();
}

void RunProgressTest::StoppedRunCountsWhatItDid()
{
    for (int i = 0; i < kFiles; ++i)
        m_pFiles->AddFile("f" + std::to_string(i) + ".jpg", 1335880989 + i);
    SlowOs os;
    Open<CWandeltagDlg> dlg(os);
    dlg.OnInitDialog();
    dlg.show();
    ProgressWatcher watcher(100);
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);

    QVERIFY(watcher.m_bSeen);
    QCOMPARE(watcher.m_strButton, QStringLiteral("Abbrechen"));
    QVERIFY2(watcher.ShowedFileOf400(QStringLiteral("f\\d+\\.jpg")), qPrintable(watcher.m_strLabel));
    // The files renamed are exactly those the result message counts; the rest keep their names.
    const QStringList left =
        QDir(QString::fromStdString(m_pFiles->Path())).entryList({QStringLiteral("f*.jpg")});
    const int nRenamed = kFiles - static_cast<int>(left.size());
    QVERIFY2(nRenamed >= 100 && nRenamed < kFiles, qPrintable(QString::number(nRenamed)));
    QCOMPARE(answerer.m_texts.size(), 2);
    QCOMPARE(answerer.m_texts[1],
             QStringLiteral("Fertig (Es wurden %1 Dateien umbenannt)\nAbgebrochen: %2 weitere "
                            "Dateien blieben, wie sie sind.")
                 .arg(nRenamed)
                 .arg(kFiles - nRenamed));
    // The progress window is gone with the run.
    QVERIFY(!dlg.findChild<QProgressDialog*>());

    // The journal holds exactly the files renamed, each under the name it now has, and the
    // run is ended; undo takes exactly those back.
    const std::vector<JournalRun> runs = ListJournalRuns(os, JournalFolder(os));
    QCOMPARE(runs.size(), size_t{1});
    const JournalRun& run = runs[0];
    QVERIFY(run.bEnded);
    QCOMPARE(run.entries.size(), static_cast<size_t>(nRenamed));
    QCOMPARE(run.ChangedCount(), static_cast<size_t>(nRenamed));
    QSet<QString> journalled;
    for (const JournalEntry& entry : run.entries) {
        const QString strOld = ToQString(entry.strName);
        QVERIFY2(!left.contains(strOld), qPrintable(strOld));
        QVERIFY2(m_pFiles->Exists(EncodeUtf8(entry.strNewName)),
                 qPrintable(ToQString(entry.strNewName)));
        journalled.insert(strOld);
    }
    QCOMPARE(journalled.size(), nRenamed);
    UndoSink sink;
    const UndoResult undone = UndoRun(os, run, JobMode::run, sink);
    QCOMPARE(undone.nRestored, static_cast<size_t>(nRenamed));
    QCOMPARE(undone.nLeftAlone, size_t{0});
    QCOMPARE(undone.nNotReached, size_t{0});
    QStringList all;
    for (int i = 0; i < kFiles; ++i) all << QStringLiteral("f%1.jpg").arg(i);
    all.sort();
    QStringList now = QDir(QString::fromStdString(m_pFiles->Path())).entryList(QDir::Files);
    now.sort();
    QCOMPARE(now, all);
}

void RunProgressTest::ShortRunShowsNoProgress()
{
    for (int i = 0; i < 3; ++i)
        m_pFiles->AddFile("2012.05.01_14.03.0" + std::to_string(i) + ".jpg", 0);
    Open<CDlgTagwandel> dlg(SystemOsLayer());
    dlg.OnInitDialog();
    dlg.show();
    ProgressWatcher watcher(-1);
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(dlg.m_buttonStart, Qt::LeftButton);
    QCOMPARE(answerer.m_texts.size(), 2);
    QVERIFY2(answerer.m_texts[1].contains(QStringLiteral("3")), qPrintable(answerer.m_texts[1]));
    QVERIFY(!watcher.m_bSeen);
}

void RunProgressTest::StoppedUndoSaysWhatItLeft()
{
    for (int i = 0; i < kFiles; ++i)
        m_pFiles->AddFile("f" + std::to_string(i) + ".jpg", 1335880989 + i);
    {
        std::unique_ptr<RunJournal> journal =
            StartRunJournal(SystemOsLayer(), JournalJob::rename, m_pFiles->PathU16());
        QVERIFY(journal);
        RenameJobSink sink;
        QCOMPARE(ProcessRenameJob(SystemOsLayer(), m_pFiles->PathU16(), NameOptions{},
                                  JobMode::run, sink, journal.get())
                     .nRenamed,
                 size_t(kFiles));
    }
    SlowOs os;
    CDlgAuswahl dlg(os);
    ProgressWatcher watcher(100);
    MessageBoxAnswerer answerer({QMessageBox::Yes, QMessageBox::Ok});
    AnswerNextModal([&](QWidget* pModal) {
        pModal->findChild<QRadioButton*>(QStringLiteral("radioUndo"))->setChecked(true);
        pModal->findChild<QPushButton*>(QStringLiteral("buttonOk"))->click();
        static_cast<QDialog*>(pModal)->reject();
    });
    dlg.DoModal();

    QVERIFY(watcher.m_bSeen);
    QCOMPARE(watcher.m_strButton, QStringLiteral("Abbrechen"));
    QVERIFY2(watcher.ShowedFileOf400(QStringLiteral("2012\\.05\\.\\S+\\.jpg")),
             qPrintable(watcher.m_strLabel));
    // The files back under their old names are exactly those the report counts, and it says
    // how many it left as the run left them.
    const int nBack = static_cast<int>(
        QDir(QString::fromStdString(m_pFiles->Path())).entryList({QStringLiteral("f*.jpg")}).size());
    QVERIFY2(nBack >= 100 && nBack < kFiles, qPrintable(QString::number(nBack)));
    QCOMPARE(answerer.m_texts.size(), 2);
    QCOMPARE(answerer.m_texts[1],
             QStringLiteral("Rückgängig gemacht: %1 Dateien zurückgesetzt, 0 unverändert "
                            "gelassen.\nAbgebrochen: %2 weitere Dateien des Laufs blieben, wie "
                            "sie sind.")
                 .arg(nBack)
                 .arg(kFiles - nBack));
    QVERIFY(!dlg.findChild<QProgressDialog*>());
}

QTEST_MAIN(RunProgressTest)
#include "RunProgressTest.moc"
