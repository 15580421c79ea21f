// Settings of both job dialogs through a restart: what Start saves, what the next opening
// loads, and what Abbrechen leaves alone.
#include <fstream>
#include <sstream>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/NameRule.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"
#include "qt/DirectoryEdit.h"
#include "qt/DlgTagwandel.h"
#include "qt/MessageBox.h"
#include "qt/WandeltagDlg.h"

namespace {
// Reads in binary mode so that a comparison sees the exact bytes on disk. A missing file gives an
// empty string, because nothing can be copied from a stream that failed to open.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so a dialog
// opened next reads the complete text.
void WriteAll(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// What a freshly opened rename dialog shows.
struct RenameState {
    QString strDir;
    // A combo box reports -1 for no selection, so -2 can only mean that the handler in OpenRename
    // never ran.
    int nFormat = -2;
    QString strPostFix;
    bool bMitDateiname = false;
};

// DoModal blocks until the dialog closes, so the handler is registered first and reads the
// controls while the dialog is open. It ends with reject, which lets DoModal return without going
// through Start.
RenameState OpenRename()
{
    RenameState state;
    CWandeltagDlg dlg(SystemOsLayer());
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = static_cast<CWandeltagDlg*>(pModal);
        state.strDir = pDlg->m_editVerzeichnis->text();
        state.nFormat = pDlg->m_comboFormat->currentIndex();
        state.strPostFix = pDlg->m_editPostFix->text();
        state.bMitDateiname = pDlg->m_checkMitDateiname->isChecked();
        pDlg->reject();
    });
    dlg.DoModal();
    return state;
}

// Same pattern as OpenRename: the text is copied out of the open dialog before reject ends the
// modal loop.
QString OpenTagwandel()
{
    QString strDir;
    CDlgTagwandel dlg(SystemOsLayer());
    AnswerNextModal([&](QWidget* pModal) {
        strDir = static_cast<CDlgTagwandel*>(pModal)->m_editVerzeichnis->text();
        static_cast<QDialog*>(pModal)->reject();
    });
    dlg.DoModal();
    return strDir;
}
}  // namespace

class SettingsRoundTripTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and before every data row, so each starts
    // without a settings file. The settings and the files to rename live in separate folders,
    // which keeps Wandeltag.ini out of the dialog's listing.
    void init()
    {
        m_pTemp = new TempDir;
        m_strIni = m_pTemp->Path() + "/Wandeltag.ini";
        // Must come before any dialog opens; otherwise the dialogs would load and save under
        // whatever profile name was in force.
        SetProfileName(m_pTemp->PathU16() + u"/Wandeltag.ini");
        m_pFiles = new TempDir;
    }
    void cleanup()
    {
        delete m_pFiles;
        delete m_pTemp;
    }

    void firstOpeningShowsDefaults()
    {
        // No settings file has been written yet, so these are the built-in values: no directory,
        // entry 0, no fixed text, box checked.
        const RenameState state = OpenRename();
        QCOMPARE(state.strDir, QString());
        QCOMPARE(state.nFormat, 0);
        QCOMPARE(state.strPostFix, QString());
        QVERIFY(state.bMitDateiname);
        QCOMPARE(OpenTagwandel(), QString());
    }

    // Start then No: all four keys are saved although nothing runs; the next opening shows
    // them again. The set-date dialog keeps its own directory.
    void startThenNoSavesAndRestartRestores()
    {
        const QString strDir = QString::fromStdString(m_pFiles->Path());
        CWandeltagDlg dlg(SystemOsLayer());
        QStringList boxes;
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CWandeltagDlg*>(pModal);
            pDlg->m_editVerzeichnis->setText(strDir);
            // Each value set here differs from the default that firstOpeningShowsDefaults expects,
            // so a setting that was not stored shows up as a mismatch later.
            pDlg->m_comboFormat->setCurrentIndex(3);
            pDlg->m_editPostFix->setText(QStringLiteral("_Urlaub"));
            pDlg->m_checkMitDateiname->setChecked(false);
            // Must exist before the click: the question box opens inside click(), which returns
            // only once the box is answered.
            MessageBoxAnswerer answerer({QMessageBox::No});
            pDlg->m_buttonStart->click();
            // Copied out because the answerer is gone once the handler returns, while the check
            // follows DoModal.
            boxes = answerer.m_texts;
            // Answering No leaves the dialog open, so it has to be closed here or DoModal would
            // not return.
            pDlg->reject();
        });
        dlg.DoModal();
        // Just the question; a second text would mean that a run had reported a result.
        QCOMPARE(boxes.size(), 1);

        const std::string strIni = ReadAll(m_strIni);
        QVERIFY2(strIni.find("[Allg]") != std::string::npos, strIni.c_str());
        QVERIFY2(strIni.find("Verz=" + m_pFiles->Path()) != std::string::npos, strIni.c_str());
        // The format is stored as pattern text, not as its position: entry 3 becomes
        // %y.%m.%d.%H.%M.%S. Loading has to find the entry again by that text.
        QVERIFY2(strIni.find("Format=%y.%m.%d.%H.%M.%S") != std::string::npos, strIni.c_str());
        QVERIFY2(strIni.find("PostFix=_Urlaub") != std::string::npos, strIni.c_str());
        QVERIFY2(strIni.find("MitDateiname=0") != std::string::npos, strIni.c_str());

        const RenameState state = OpenRename();
        QCOMPARE(state.strDir, strDir);
        QCOMPARE(state.nFormat, 3);
        QCOMPARE(state.strPostFix, QStringLiteral("_Urlaub"));
        QVERIFY(!state.bMitDateiname);
        QCOMPARE(OpenTagwandel(), QString());

        CDlgTagwandel tag(SystemOsLayer());
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CDlgTagwandel*>(pModal);
            // The folder need not exist for this check; the text itself is what gets saved and
            // shown again.
            pDlg->m_editVerzeichnis->setText(QStringLiteral("/anderswo"));
            MessageBoxAnswerer answerer({QMessageBox::No});
            pDlg->m_buttonStart->click();
            pDlg->reject();
        });
        tag.DoModal();
        QCOMPARE(OpenTagwandel(), QStringLiteral("/anderswo"));
        // The other direction: saving the set-date directory must not overwrite the one of the
        // rename dialog.
        QCOMPARE(OpenRename().strDir, strDir);
    }

    // Text typed into the pattern box selects no entry: Start keeps the stored pattern.
    void typedPatternKeepsStoredFormat()
    {
        // This pattern belongs to entry 4, not to the default entry 0, so falling back to the
        // default on save would be noticed.
        WriteAll(m_strIni, "[Allg]\nFormat=%Y%m%d%H%M%S\n");
        CWandeltagDlg dlg(SystemOsLayer());
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CWandeltagDlg*>(pModal);
            pDlg->m_editVerzeichnis->setText(QStringLiteral("/x"));
            pDlg->m_comboFormat->setEditText(QStringLiteral("eigenes Muster"));
            MessageBoxAnswerer answerer({QMessageBox::No});
            pDlg->m_buttonStart->click();
            pDlg->reject();
        });
        dlg.DoModal();
        const std::string strIni = ReadAll(m_strIni);
        QVERIFY2(strIni.find("Format=%Y%m%d%H%M%S") != std::string::npos, strIni.c_str());
        QVERIFY2(strIni.find("Verz=/x") != std::string::npos, strIni.c_str());
        // The file had no MitDateiname key. Start writes the state of the box, which is checked by
        // default.
        QVERIFY2(strIni.find("MitDateiname=1") != std::string::npos, strIni.c_str());
    }

    void abbrechenSavesNothing()
    {
        // The comment line and the missing keys make any rewriting of the file visible, even one
        // that would keep Verz unchanged.
        const std::string strBefore = "; mine\n[Allg]\nVerz=/alt\n";
        WriteAll(m_strIni, strBefore);
        CWandeltagDlg dlg(SystemOsLayer());
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CWandeltagDlg*>(pModal);
            pDlg->m_editVerzeichnis->setText(QStringLiteral("/neu"));
            pDlg->m_buttonAbbrechen->click();
        });
        QCOMPARE(dlg.DoModal(), int(IDCANCEL));
        // Byte for byte, so adding default keys would fail just as saving /neu would.
        QCOMPARE(ReadAll(m_strIni), strBefore);
    }

    // Stored values as another program or an older version may have left them.
    void storedValuesLoad_data()
    {
        QTest::addColumn<QString>("strFile");
        QTest::addColumn<int>("nFormat");
        QTest::addColumn<bool>("bChecked");
        // Both values differ from the defaults, which shows that they really come from the file.
        QTest::newRow("pattern 5, box clear")
            << QStringLiteral("[Allg]\nFormat=%y%m%d%H%M%S\nMitDateiname=0\n") << 5 << false;
        QTest::newRow("case differs -> 0") << QStringLiteral("[Allg]\nFormat=%Y.%M.%d_%H.%M.%S\n")
                                            << 0 << true;
        QTest::newRow("unknown pattern -> 0") << QStringLiteral("[Allg]\nFormat=%Y\n") << 0 << true;
        // A value without digits counts as 0 and clears the box, whereas a missing key leaves it
        // checked as in the rows above.
        QTest::newRow("no digit -> clear") << QStringLiteral("[Allg]\nMitDateiname=ja\n") << 0
                                           << false;
        // Content without a usable section or key must not stop the dialog from opening; it shows
        // the defaults.
        QTest::newRow("binary file") << QStringLiteral("\u0001\u0002[[[==\n\xFF") << 0 << true;
    }
    void storedValuesLoad()
    {
        QFETCH(QString, strFile);
        QFETCH(int, nFormat);
        QFETCH(bool, bChecked);
        WriteAll(m_strIni, strFile.toStdString());
        const RenameState state = OpenRename();
        QCOMPARE(state.nFormat, nFormat);
        QCOMPARE(state.bMitDateiname, bChecked);
    }

private:
    // Created in init and deleted in cleanup for each run of a test.
    TempDir* m_pTemp = nullptr;
    TempDir* m_pFiles = nullptr;
    std::string m_strIni;
};

// Supplies main with the QApplication that the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SettingsRoundTripTest)
#include "SettingsRoundTripTest.moc"
