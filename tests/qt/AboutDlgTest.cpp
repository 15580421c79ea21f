// The About box: its texts, the version, and what the link buttons open.
#include <QLabel>
#include <QTest>

#include "qt/AboutDlg.h"
#include "core/Version.h"
#include "support/ModalAnswer.h"
#include "qt/MessageBox.h"

// Runs the About box modally and checks it from inside. A handler given to AnswerNextModal reads
// the open dialog, copies what it sees into locals and closes it; the comparisons follow once
// DoModal has returned. While a test runs, a recorder stands in for the URL opener, so clicks
// append addresses to m_opened instead of starting a browser or mail program. Version formatting
// and the disabled button are tested without a dialog.
class AboutDlgTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() before each test function on the same object, so addresses from an
        // earlier test would otherwise still be in the list.
        m_opened.clear();
        // The lambda holds this, so cleanup() removes it again after each test.
        SetUrlOpener([this](const QString& strAddress) { m_opened << strAddress; });
    }
    void cleanup() { SetUrlOpener(nullptr); }

    void textsWhenOpen()
    {
        CAboutDlg dlg;
        QStringList labels;
        QString strTitle, strVersion, strMail, strWeb, strMailTip, strWebTip;
        QSize mailSize, mailHint;
        // Must be registered before DoModal, which does not return until the dialog is closed.
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDlg = static_cast<CAboutDlg*>(pModal);
            strTitle = pDlg->windowTitle();
            for (QLabel* pLabel : pDlg->findChildren<QLabel*>())
                labels << pLabel->text();
            strVersion = pDlg->m_staticVersion->text();
            strMail = pDlg->m_btnEmail->text();
            strWeb = pDlg->m_btnWeb->text();
            strMailTip = pDlg->m_btnEmail->toolTip();
            strWebTip = pDlg->m_btnWeb->toolTip();
            mailSize = pDlg->m_btnEmail->size();
            mailHint = pDlg->m_btnEmail->sizeHint();
            pDlg->accept();
        });
        QCOMPARE(dlg.DoModal(), int(IDOK));
        QCOMPARE(strTitle, QStringLiteral("Info über Wandeltag"));
        QVERIFY(labels.contains(QStringLiteral("Wandeltag, Version")));
        // The fixed file version with commas, not a dotted string.
        QCOMPARE(strVersion, QStringLiteral("1,1,0,0"));
        QCOMPARE(strMail, SupportEmailAddress());
        QCOMPARE(strWeb, ProductWebPage());
        QVERIFY(strMail.endsWith(QLatin1String("example.org")));
        QCOMPARE(strMailTip, QStringLiteral("Hinweise oder Wünsche für das Programm an '") +
                                 SupportEmailAddress() + QStringLiteral("' senden."));
        QCOMPARE(strWebTip, QStringLiteral("Zur Software Seite."));
        // Sized to its one-line text.
        QCOMPARE(mailSize, mailHint);
        // Guards the size comparison above: equal sizes would prove nothing if the hint were
        // narrower than the text.
        QVERIFY(mailHint.width() > QFontMetrics(dlg.m_btnEmail->font()).horizontalAdvance(strMail));
    }

    void versionPartsAreUnsigned()
    {
        FileVersion v;
        // Three of the four 16-bit parts have their top bit set; read as signed, 40000 would print
        // as -25536. The high half of each word comes first.
        v.dwFileVersionMS = (40000u << 16) | 65535u;
        v.dwFileVersionLS = (1u << 16) | 32768u;
        QCOMPARE(ToQString(FormatFileVersion(v)), QStringLiteral("40000,65535,1,32768"));
    }

    // Each click opens the address again; the button stays visited until the box closes,
    // and a new box starts unvisited.
    void clicksOpenAddressesAndMarkVisited()
    {
        for (int nRun = 0; nRun < 2; ++nRun) {
            CAboutDlg dlg;
            // Each flag starts at the opposite of its expected value, so a handler that never ran
            // fails the test.
            bool bVisitedBefore = true, bMailVisited = false, bWebVisited = false;
            AnswerNextModal([&](QWidget* pModal) {
                auto* pDlg = static_cast<CAboutDlg*>(pModal);
                bVisitedBefore = pDlg->m_btnEmail->IsVisited() || pDlg->m_btnWeb->IsVisited();
                QTest::mouseClick(pDlg->m_btnEmail, Qt::LeftButton);
                QTest::mouseClick(pDlg->m_btnEmail, Qt::LeftButton);
                QTest::mouseClick(pDlg->m_btnWeb, Qt::LeftButton);
                bMailVisited = pDlg->m_btnEmail->IsVisited();
                bWebVisited = pDlg->m_btnWeb->IsVisited();
                pDlg->accept();
            });
            QCOMPARE(dlg.DoModal(), int(IDOK));
            QVERIFY(!bVisitedBefore);
            QVERIFY(bMailVisited);
            QVERIFY(bWebVisited);
        }
        const QString strMail = QStringLiteral("mailto:") + SupportEmailAddress() +
                                QStringLiteral("?subject=Hier den Betreff eintragen&body=Hier die "
                                               "Hinweise oder Wünsche eintragen.");
        // Two runs of three clicks (mail, mail, web) give six entries, because init() does not run
        // between the loop's rounds.
        QCOMPARE(m_opened, (QStringList{strMail, strMail, ProductWebPage(), strMail, strMail,
                                        ProductWebPage()}));
    }

    void disabledButtonOpensNothing()
    {
        CMyMFCHtmlCtrl button;
        button.PreSubclassWindow();
        button.setEnabled(false);
        // Called directly, since Qt delivers no mouse clicks to a disabled widget. The click still
        // counts as handled.
        QVERIFY(button.OnClicked());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!button.IsVisited());
    }

private:
    QStringList m_opened;
};

QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
