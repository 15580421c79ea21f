// How often the job dialogs list their directory: once when they open and once for a picked
// folder; a change of the other fields and a calculator result build the preview again from
// that listing. A folder of many thousands of files must not be listed again and again.
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "qt/DirectoryEdit.h"
#include "qt/DlgKorrekturzeit.h"
#include "qt/DlgTagwandel.h"
#include "qt/NeuListCtrl.h"
#include "qt/WandeltagDlg.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"

namespace {
class CountingOs : public OsLayerWrapper {
public:
    CountingOs() : OsLayerWrapper(SystemOsLayer()) {}
    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        ++m_nListings;
        return m_target.ListDirectory(dir, sink);
    }
    int m_nListings = 0;
};

// Opens the dialog, then counts the listings after opening, after a keystroke in the
// correction field and after a calculator result; last the correction shown.
template <class Dialog>
QList<int> CountListings(CountingOs& os)
{
    QList<int> counts;
    Dialog dlg(os);
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = static_cast<Dialog*>(pModal);
        counts << os.m_nListings;
        QTest::keyClick(pDlg->m_editKorrektur, Qt::Key_5);
        counts << os.m_nListings;
        AnswerNextModal(
            [&](QWidget* pCalc) {
                auto* pCalcDlg = static_cast<CDlgKorrekturzeit*>(pCalc);
                pCalcDlg->m_editSekunden->setText(QStringLiteral("3600"));
                pCalcDlg->accept();
            },
            pModal);
        pDlg->m_buttonBerechnen->click();
        counts << os.m_nListings;
        counts << pDlg->m_editKorrektur->text().toInt();
        pDlg->reject();
    });
    dlg.DoModal();
    return counts;
}
// Opens the dialog and picks strPicked with the directory field's folder button. Returns
// the listings after opening and after the pick, the picker's start folder, the field's text
// and the rows after the pick.
template <class Dialog>
QStringList PickFolder(CountingOs& os, const QString& strPicked)
{
    QStringList result;
    Dialog dlg(os);
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = static_cast<Dialog*>(pModal);
        const int nOpened = os.m_nListings;
        QString strStart;
        AnswerNextModal(
            [&](QWidget* pPicker) {
                auto* pFileDialog = qobject_cast<QFileDialog*>(pPicker);
                if (!pFileDialog)
                    return;
                strStart = pFileDialog->directory().absolutePath();
                pFileDialog->setDirectory(strPicked);
                static_cast<QDialog*>(pFileDialog)->accept();
            },
            pModal);
        pDlg->m_editVerzeichnis->browseButton()->click();
        result << QString::number(nOpened) << QString::number(os.m_nListings) << strStart
               << pDlg->m_editVerzeichnis->text()
               << QString::number(pDlg->m_listFiles->GetItemCount());
        pDlg->reject();
    });
    dlg.DoModal();
    return result;
}
}  // namespace

class RebuildCountTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_pFiles = new TempDir;
        m_pFiles->AddFile("2012.09.26_08.48.31.jpg", 1348649311);
        m_pSettings = new TempDir;
        SetProfileName(m_pSettings->PathU16() + u"/Wandeltag.ini");
        const std::u16string dir = m_pFiles->PathU16();
        WriteProfileString(SystemOsLayer(), u"Allg", u"Verz", dir);
        WriteProfileString(SystemOsLayer(), u"Allg", u"PostFix", u"_x");
        WriteProfileString(SystemOsLayer(), u"Tagwandel", u"Verz", dir);
    }
    void cleanup()
    {
        delete m_pSettings;
        delete m_pFiles;
    }

    void renameDialog()
    {
        CountingOs os;
        QCOMPARE(CountListings<CWandeltagDlg>(os), (QList<int>{1, 1, 1, 3600}));
    }

    void setDateDialog()
    {
        CountingOs os;
        QCOMPARE(CountListings<CDlgTagwandel>(os), (QList<int>{1, 1, 1, 3600}));
    }

    // The picker opens at the field's folder; the picked one replaces it and is listed once.
    void folderButton()
    {
        TempDir picked;
        picked.AddFile("a.jpg", 1348649311);
        picked.AddFile("b.jpg", 1348649311);
        const QString strPicked = QString::fromStdString(picked.Path());
        const QString strStart = QString::fromStdString(m_pFiles->Path());
        const QStringList expected{QStringLiteral("1"), QStringLiteral("2"), strStart, strPicked,
                                   QStringLiteral("2")};
        CountingOs renameOs;
        QCOMPARE(PickFolder<CWandeltagDlg>(renameOs, strPicked), expected);
        CountingOs setDateOs;
        QCOMPARE(PickFolder<CDlgTagwandel>(setDateOs, strPicked), expected);
    }

private:
    TempDir* m_pFiles = nullptr;
    TempDir* m_pSettings = nullptr;
};

QTEST_MAIN(RebuildCountTest)
#include "RebuildCountTest.moc"
