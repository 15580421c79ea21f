// The mode selection under Qt Test: start state, OK opening the chosen job, the ways out,
// the About item and the German standard buttons.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTranslator>

#include "core/Journal.h"
#include "core/Profile.h"
#include "core/RenameJob.h"
#include "platform/OsLayer.h"
#include "qt/AboutDlg.h"
#include "qt/DlgAuswahl.h"
#include "qt/DlgTagwandel.h"
#include "qt/WandeltagApp.h"
#include "qt/WandeltagDlg.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"

namespace {
// Searches all descendants by object name and returns null if there is no match. Callers use the
// result at once, so the names must match those the dialog sets.
QRadioButton* Radio(QWidget* pDlg, const char* pszName)
{
    return pDlg->findChild<QRadioButton*>(QString::fromLatin1(pszName));
}
}  // namespace

// The tests drive the selection dialog through handlers that run while DoModal blocks. Where a
// step opens a second dialog, its handler is registered inside the first one, just before the
// step. Results are copied into locals and compared after DoModal has returned, since a failing
// QCOMPARE inside a lambda would only leave that lambda.
class DlgAuswahlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Created once before the first test and deleted after the last, so all tests here share
        // one profile file in a temporary directory.
        m_pTemp = new TempDir;
        SetProfileName(m_pTemp->PathU16() + u"/Wandeltag.ini");
    }
    void cleanupTestCase() { delete m_pTemp; }

    void templateTextsAndOrder()
    {
        CDlgAuswahl dlg(SystemOsLayer());
        QString strTitle;
        QStringList radios;
        QStringList buttons;
        bool bChecked1021 = false;
        AnswerNextModal([&](QWidget* pModal) {
            strTitle = pModal->windowTitle();
            radios << Radio(pModal, "radio1021")->text() << Radio(pModal, "radio1022")->text()
                   << Radio(pModal, "radioUndo")->text();
            bChecked1021 = Radio(pModal, "radio1021")->isChecked();
            // Tab order from the first radio: OK, then Abbrechen.
            QWidget* pNext = Radio(pModal, "radio1021")->nextInFocusChain();
            while (pNext && !qobject_cast<QPushButton*>(pNext)) pNext = pNext->nextInFocusChain();
            // The loop above stops at the first push button. The next step takes the widget right
            // after it without checking its type, so the two buttons must be neighbours in the
            // focus chain.
            for (int i = 0; i < 2 && pNext; ++i) {
                buttons << static_cast<QPushButton*>(pNext)->text();
                pNext = pNext->nextInFocusChain();
            }
            static_cast<QDialog*>(pModal)->reject();
        });
        QCOMPARE(dlg.DoModal(), int(IDCANCEL));
        QCOMPARE(strTitle, QStringLiteral("Programmauswahl"));
        QCOMPARE(radios.value(0),
                 QStringLiteral("Aus dem Dateiänderungsdatum einen neuen Dateinamen bilden"));
        QCOMPARE(radios.value(1), QStringLiteral("Aus dem Dateinamen ein Datum bilden und als\n"
                                                 "Änderungsdatum in die Datei schreiben"));
        QCOMPARE(radios.value(2), QStringLiteral("Letzten Lauf rückgängig machen"));
        QVERIFY(bChecked1021);
        QCOMPARE(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Abbrechen")}));
        // The icon really loads (resource registered, scalable image readable) at both ends
        // of the sizes a desktop asks for.
        QVERIFY(!dlg.windowIcon().pixmap(16, 16).isNull());
        QVERIFY(!dlg.windowIcon().pixmap(256, 256).isNull());
    }

    // Whatever the previous run chose, every start shows the first job selected.
    void firstRadioSelectedAtEveryStart()
    {
        CDlgAuswahl dlg(SystemOsLayer());
        // Stands for a choice left over from an earlier run. Opening the dialog must reset both
        // the radio button and this member to 0.
        dlg.m_nAuswahl = 1;
        // Neither valid choice, so a handler that never ran cannot pass as 0.
        int nSeen = -1;
        AnswerNextModal([&](QWidget* pModal) {
            nSeen = Radio(pModal, "radio1021")->isChecked() ? 0 : 1;
            static_cast<QDialog*>(pModal)->reject();
        });
        dlg.DoModal();
        QCOMPARE(nSeen, 0);
        QCOMPARE(dlg.m_nAuswahl, 0);
    }

    void okOpensChosenJobAndStaysOpen_data()
    {
        QTest::addColumn<int>("nChoice");
        QTest::newRow("rename") << 0;
        QTest::newRow("set date") << 1;
    }
    void okOpensChosenJobAndStaysOpen()
    {
        QFETCH(int, nChoice);
        CDlgAuswahl dlg(SystemOsLayer());
        QStringList opened;
        bool bStillOpenAfterJob = false;
        int nChoiceAfterJob = -1;
        AnswerNextModal([&](QWidget* pModal) {
            // The data row's number picks the radio: 0 for radio1021, 1 for radio1022.
            Radio(pModal, nChoice == 0 ? "radio1021" : "radio1022")->setChecked(true);
            // Two OKs in a row: each builds a fresh job dialog.
            for (int i = 0; i < 2; ++i) {
                // pModal is passed along because it is still an open modal dialog itself while the
                // job dialog is awaited.
                AnswerNextModal(
                    [&](QWidget* pJob) {
                        // The meta object gives the real class name without a cast per type.
                        // Rejecting closes the job dialog before any job is started.
                        opened << QString::fromLatin1(pJob->metaObject()->className());
                        static_cast<QDialog*>(pJob)->reject();
                    },
                    pModal);
                // The job dialog runs within this click, so its handler must already be in place,
                // and the next round begins only when that dialog has closed.
                pModal->findChild<QPushButton*>(QStringLiteral("buttonOk"))->click();
            }
            // Read after both jobs: the selection must still be on screen, with the radio button
            // unchanged.
            bStillOpenAfterJob = pModal->isVisible();
            nChoiceAfterJob = Radio(pModal, "radio1022")->isChecked() ? 1 : 0;
            static_cast<QDialog*>(pModal)->reject();
        });
        QCOMPARE(dlg.DoModal(), int(IDCANCEL));
        const QString strExpected =
            nChoice == 0 ? QStringLiteral("CWandeltagDlg") : QStringLiteral("CDlgTagwandel");
        QCOMPARE(opened, (QStringList{strExpected, strExpected}));
        QVERIFY(bStillOpenAfterJob);
        QCOMPARE(nChoiceAfterJob, nChoice);
    }

    // The third choice, reached by keyboard: without a journalled run it says so; with one it
    // shows the run and asks, No (the default) leaves the files, Yes takes the run back.
    void undoChoiceShowsTheLastRunAndAsksFirst()
    {
        TempDir files;
        // A single file keeps the numbers easy to follow: one renamed, one listed in the question,
        // one put back.
        files.AddFile("IMG_0001.JPG", 1335880989);
        CDlgAuswahl dlg(SystemOsLayer());
        // Runs the selection once with the undo choice. The given answers serve the message boxes
        // in the order they appear; the result holds the texts of those boxes and their default
        // buttons.
        auto chooseUndo = [&](QList<QMessageBox::StandardButton> answers) {
            MessageBoxAnswerer answerer(answers);
            AnswerNextModal([&](QWidget* pModal) {
                // Arrow keys move the check mark along with the focus within a radio group, so two
                // Down presses lead from radio1021 over radio1022 to radioUndo.
                Radio(pModal, "radio1021")->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                QVERIFY(Radio(pModal, "radioUndo")->isChecked());
                // Return acts like OK here. The message boxes are answered during this key press,
                // and only then does the next line close the selection.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                static_cast<QDialog*>(pModal)->reject();
            });
            dlg.DoModal();
            return std::make_pair(answerer.m_texts, answerer.m_defaults);
        };

        // Has to come before the block below, while no run has been journalled yet.
        QCOMPARE(chooseUndo({QMessageBox::Ok}).first,
                 (QStringList{QStringLiteral("Es ist kein Lauf verzeichnet, der rückgängig "
                                             "gemacht werden kann.")}));

        {
            // The enclosing braces matter: the journal object is destroyed at their end, before
            // the dialog is asked for the last run.
            std::unique_ptr<RunJournal> journal =
                StartRunJournal(SystemOsLayer(), JournalJob::rename, files.PathU16());
            QVERIFY(journal);
            // An unnamed sink that overrides nothing, as this test only needs the returned counts.
            struct : RenameJobSink {
            } sink;
            // The journal is handed to the job so that the rename is recorded and can be taken
            // back below.
            QCOMPARE(ProcessRenameJob(SystemOsLayer(), files.PathU16(), NameOptions{}, JobMode::run,
                                      sink, journal.get())
                         .nRenamed,
                     size_t(1));
        }
        // One answer and one text: after No, no second box may follow.
        const auto [asked, defaults] = chooseUndo({QMessageBox::No});
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QString::fromStdString(files.Path())), qPrintable(asked[0]));
        QVERIFY(asked[0].contains(QStringLiteral("Geänderte Dateien: 1")));
        QVERIFY2(asked[0].contains(QStringLiteral("\nNeuer Dateiname aus dem Änderungsdatum\n")),
                 qPrintable(asked[0]));  // a run of its own, not an undo
        QCOMPARE(defaults.value(0), QMessageBox::No);
        // Still gone under its old name, so No left the rename in place.
        QVERIFY(!files.Exists("IMG_0001.JPG"));

        // Yes leads to a second box with the result, which the Ok answers. That the run can still
        // be taken back also shows that the earlier No did not use it up.
        const QStringList done = chooseUndo({QMessageBox::Yes, QMessageBox::Ok}).first;
        QCOMPARE(done.size(), 2);
        QCOMPARE(done[1], QStringLiteral("Rückgängig gemacht: 1 Dateien zurückgesetzt, 0 "
                                         "unverändert gelassen."));
        QVERIFY(files.Exists("IMG_0001.JPG"));
    }

    void waysOut_data()
    {
        QTest::addColumn<QString>("strHow");
        QTest::newRow("Abbrechen") << QStringLiteral("button");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    // All three ways must end in IDCANCEL. QDialog turns both Esc and a close request into
    // reject().
    void waysOut()
    {
        QFETCH(QString, strHow);
        CDlgAuswahl dlg(SystemOsLayer());
        AnswerNextModal([&](QWidget* pModal) {
            if (strHow == QLatin1String("button"))
                pModal->findChild<QPushButton*>(QStringLiteral("buttonCancel"))->click();
            else if (strHow == QLatin1String("esc"))
                QTest::keyClick(pModal, Qt::Key_Escape);
            else
                pModal->close();
        });
        QCOMPARE(dlg.DoModal(), int(IDCANCEL));
    }

    void contextMenuHoldsOnlyTheAboutItem()
    {
        CDlgAuswahl dlg(SystemOsLayer());
        QStringList items;
        QString strOpened;
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CDlgAuswahl*>(pModal);
            for (QAction* pAction : pDlg->ContextMenu()->actions()) items << pAction->text();
            // Registered before trigger() below, because the About box opens modally inside that
            // call.
            AnswerNextModal(
                [&](QWidget* pAbout) {
                    strOpened = QString::fromLatin1(pAbout->metaObject()->className());
                    static_cast<QDialog*>(pAbout)->reject();
                },
                pModal);
            pDlg->ContextMenu()->actions().value(0)->trigger();
            pDlg->reject();
        });
        dlg.DoModal();
        // Comparing the whole list also fails on extra entries. The ampersand marks the mnemonic
        // and is part of the action's text.
        QCOMPARE(items, QStringList{QStringLiteral("&Info über Wandeltag...")});
        QCOMPARE(strOpened, QStringLiteral("CAboutDlg"));
    }

    // The right mouse button and the Menu key arrive as a context-menu event; Shift+F10
    // is a shortcut of the dialog. Each shows the menu.
    void contextMenuOpensByMouseAndKeyboard_data()
    {
        QTest::addColumn<QString>("strHow");
        QTest::newRow("right click") << QStringLiteral("mouse");
        QTest::newRow("Menu key") << QStringLiteral("key");
        QTest::newRow("Shift+F10") << QStringLiteral("shiftf10");
    }
    void contextMenuOpensByMouseAndKeyboard()
    {
        QFETCH(QString, strHow);
        CDlgAuswahl dlg(SystemOsLayer());
        bool bMenuShown = false;
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CDlgAuswahl*>(pModal);
            // Started before the event is sent: a menu that runs its own event loop would hold
            // this handler up until it is closed. The timer fires inside such a loop, notes
            // whether the menu is visible and closes it. pDlg is copied because it is a local of
            // the outer handler, while the flag belongs to the test function.
            QTimer::singleShot(100, [&, pDlg]() {
                bMenuShown = pDlg->ContextMenu()->isVisible();
                pDlg->ContextMenu()->close();
            });
            if (strHow == QLatin1String("mouse")) {
                // The event takes the position twice, in widget and in screen coordinates;
                // mapToGlobal keeps the two in agreement.
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                        pDlg->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(pDlg, &event);
            } else if (strHow == QLatin1String("key")) {
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                        pDlg->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(pDlg, &event);
            } else {
                // Qt matches a window's shortcut only while that window is active.
                pDlg->activateWindow();
                QTest::keyClick(pDlg, Qt::Key_F10, Qt::ShiftModifier);
            }
            pDlg->reject();
        });
        dlg.DoModal();
        QVERIFY(bMenuShown);
    }

    // Windows uses the low four bits of a system command ID internally, so they do not count in a
    // comparison. 31 is 0x1F and becomes 0x10, which is 16, and so opens the About box; 32 is 0x20
    // and stays different, as does 0xF060.
    void sysCommandIdsOpenAbout_data()
    {
        QTest::addColumn<unsigned>("nID");
        QTest::addColumn<bool>("bAbout");
        QTest::newRow("16") << 16u << true;
        QTest::newRow("31") << 31u << true;
        QTest::newRow("32") << 32u << false;
        QTest::newRow("SC_CLOSE") << 0xF060u << false;
    }
    void sysCommandIdsOpenAbout()
    {
        QFETCH(unsigned, nID);
        QFETCH(bool, bAbout);
        CDlgAuswahl dlg(SystemOsLayer());
        bool bOpened = false;
        // A local timer: it dies with the test, so nothing outlives the captured flag.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&]() {
            // The cast gives null both when no modal dialog is open and when it is of another
            // class, so the flag stands for the About box alone.
            if (auto* pAbout = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget())) {
                bOpened = true;
                pAbout->reject();
            }
        });
        poll.start(20);
        // Called without DoModal. If the About box opens, the call blocks until the timer rejects
        // it; otherwise it returns with the flag still false.
        dlg.OnSysCommand(nID);
        poll.stop();
        QCOMPARE(bOpened, bAbout);
    }

    void germanStandardButtons()
    {
        QTranslator translator;
        // The translator is a local, so it must live until the message box below has been closed.
        QVERIFY2(CWandeltagApp::InstallGermanTranslation(*qApp, translator),
                 "qtbase_de is not installed");
        QString strYes;
        AnswerNextModal([&](QWidget* pModal) {
            auto* pBox = qobject_cast<QMessageBox*>(pModal);
            // Read while the box is open, because the static question() call destroys it before
            // returning.
            strYes = pBox->button(QMessageBox::Yes)->text();
            pBox->button(QMessageBox::No)->click();
        });
        QMessageBox::question(nullptr, QStringLiteral("t"), QStringLiteral("?"));
        // Taken out before the comparison, which leaves the test on a mismatch; the application is
        // thus rid of it in either case.
        QCoreApplication::removeTranslator(&translator);
        // The button text may carry a mnemonic marker, as in "&Ja", so ampersands are dropped
        // first.
        QCOMPARE(strYes.remove(QLatin1Char('&')), QStringLiteral("Ja"));
    }

private:
    TempDir* m_pTemp = nullptr;
};

QTEST_MAIN(DlgAuswahlTest)
#include "DlgAuswahlTest.moc"
