// The calculator: differences from the pickers, the field read on OK, texts by mode, layout.
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

#include "core/StringTable.h"
#include "support/ModalAnswer.h"
#include "qt/DlgKorrekturzeit.h"
#include "qt/MessageBox.h"

namespace {
// Opens the dialog's initialisation to tests that do not need a modal run.
class OpenDlg : public CDlgKorrekturzeit {
public:
    using CDlgKorrekturzeit::CDlgKorrekturzeit;
    using CDlgKorrekturzeit::OnInitDialog;
};

// Stops the whole run with the missing name instead of returning null, so callers can use the
// result unchecked.
QPushButton* Button(QWidget* pDlg, const char* pszName)
{
    auto* pButton = pDlg->findChild<QPushButton*>(pszName);
    if (!pButton)
        qFatal("button %s missing", pszName);
    return pButton;
}

// Sets the pickers one after another. In between, the dialog holds a mix of old and new values, so
// its result fits the given pair only after the last call.
void SetPickers(CDlgKorrekturzeit& dlg, const QDateTime& orig, const QDateTime& neu)
{
    dlg.m_dtpOrigDatum->setDate(orig.date());
    dlg.m_dtpOrigZeit->setTime(orig.time());
    dlg.m_dtpNeuDatum->setDate(neu.date());
    dlg.m_dtpNeuZeit->setTime(neu.time());
}

// Stops the program on a text that does not parse. The constants below call it during static
// initialisation, so a typo there shows before the first test runs.
QDateTime At(const char* pszText)
{
    QDateTime dt = QDateTime::fromString(QString::fromLatin1(pszText), "dd.MM.yyyy HH:mm:ss");
    if (!dt.isValid())
        qFatal("bad test date %s", pszText);
    return dt;
}

// A start and desired value one hour apart, so that a result of 0 stands out.
const QDateTime kStart = At("05.03.2011 14:07:09");
const QDateTime kOneHourLater = At("05.03.2011 15:07:09");
}  // namespace

// Most tests call OnInitDialog through OpenDlg and work on the pickers directly, with no modal
// loop. Where the return code or the closing matters, DoModal runs and a handler acts inside it.
// The result lives in two places, the member m_nKorrekturzeit and the text field: a picker change
// updates both, while typed text reaches the member only on OK.
class DlgKorrekturzeitTest : public QObject {
    Q_OBJECT
private slots:
    void DifferenceOfPickers_data();
    void DifferenceOfPickers();
    void OnlyDateOfDateAndTimeOfTimePickerCount();
    void KeyboardChangeUpdates();
    void OpensAtZeroWithTextsOfMode_data();
    void OpensAtZeroWithTextsOfMode();
    void OkReadsFieldLikeWcstol_data();
    void OkReadsFieldLikeWcstol();
    void PickerChangeReplacesTypedText();
    void CancelKeepsComputedValue_data();
    void CancelKeepsComputedValue();
    void ControlsAndTabOrder();
    void NothingClippedAtLargeFonts_data();
    void NothingClippedAtLargeFonts();
};

void DlgKorrekturzeitTest::DifferenceOfPickers_data()
{
    QTest::addColumn<QDateTime>("orig");
    QTest::addColumn<QDateTime>("neu");
    QTest::addColumn<int>("expected");
    QTest::newRow("one hour later") << kStart << kOneHourLater << 3600;
    QTest::newRow("one hour earlier") << kOneHourLater << kStart << -3600;
    QTest::newRow("across the year end")
        << At("31.12.2011 23:59:59") << At("01.01.2012 00:00:01") << 2;
    QTest::newRow("one day later") << kStart << At("06.03.2011 14:07:09") << 86400;
    // 2012 has a 29 February, so the two dates lie two days apart: 2 * 86400 = 172800.
    QTest::newRow("leap day") << At("28.02.2012 12:00:00") << At("01.03.2012 12:00:00") << 172800;
    QTest::newRow("equal") << kStart << kStart << 0;
    // Exactly 2147483647 seconds: 24855 days lead to 19 January 2068, and the remaining 11647
    // seconds are 03:14:07.
    QTest::newRow("largest in range")
        << At("01.01.2000 00:00:00") << At("19.01.2068 03:14:07") << INT32_MAX;
    // The 36524 days between the dates make 3155673600 seconds, more than a 32-bit int holds, so
    // the result stops at the limit instead of wrapping round.
    QTest::newRow("beyond 32 bits later: upper limit")
        << At("01.01.1900 00:00:00") << At("01.01.2000 00:00:00") << INT32_MAX;
    QTest::newRow("beyond 32 bits earlier: lower limit")
        << At("01.01.2000 00:00:00") << At("01.01.1900 00:00:00") << INT32_MIN;
    // About 265 thousand million seconds, so the difference has to be formed in a wider type
    // before it is limited.
    QTest::newRow("widest span") << At("01.01.1601 00:00:00") << At("31.12.9999 23:59:59")
                                 << INT32_MAX;
}

void DlgKorrekturzeitTest::DifferenceOfPickers()
{
    QFETCH(QDateTime, orig);
    QFETCH(QDateTime, neu);
    QFETCH(int, expected);
    OpenDlg dlg;
    // Called by hand as there is no modal run, and before the pickers are touched.
    dlg.OnInitDialog();
    SetPickers(dlg, orig, neu);
    QCOMPARE(dlg.m_nKorrekturzeit, expected);
    // Field and member must agree, also at the limits and for negative values.
    QCOMPARE(dlg.m_editSekunden->text(), QString::number(expected));
}

void DlgKorrekturzeitTest::OnlyDateOfDateAndTimeOfTimePickerCount()
{
    OpenDlg dlg;
    dlg.OnInitDialog();
    // Give the date pickers other times and the time pickers other dates than each other.
    dlg.m_dtpOrigDatum->setDateTime(QDateTime(kStart.date(), QTime(1, 2, 3)));
    // The hidden times of the date pickers are 20:57:57 apart, 75477 seconds. If they counted, the
    // result could not be 3600.
    dlg.m_dtpNeuDatum->setDateTime(QDateTime(kStart.date(), QTime(22, 0, 0)));
    dlg.m_dtpOrigZeit->setTime(kStart.time());
    dlg.m_dtpNeuZeit->setTime(kOneHourLater.time());
    QCOMPARE(dlg.m_nKorrekturzeit, 3600);
}

void DlgKorrekturzeitTest::KeyboardChangeUpdates()
{
    OpenDlg dlg;
    dlg.OnInitDialog();
    // Equal values give 0, so the key presses below account for the whole result.
    SetPickers(dlg, kStart, kStart);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Up on the hour section of the desired time, as the user would step it.
    dlg.m_dtpNeuZeit->setFocus();
    // The arrow keys step the current section only; on the hour, one step is worth 3600 seconds.
    dlg.m_dtpNeuZeit->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(dlg.m_dtpNeuZeit, Qt::Key_Up);
    QCOMPARE(dlg.m_nKorrekturzeit, 3600);
    QCOMPARE(dlg.m_editSekunden->text(), QString("3600"));
    // And a day back on the desired date.
    dlg.m_dtpNeuDatum->setFocus();
    dlg.m_dtpNeuDatum->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(dlg.m_dtpNeuDatum, Qt::Key_Down);
    // The hour from the first step is kept and one day goes off: 3600 - 86400 = -82800.
    QCOMPARE(dlg.m_nKorrekturzeit, 3600 - 86400);
}

void DlgKorrekturzeitTest::OpensAtZeroWithTextsOfMode_data()
{
    // Each row names the string IDs its mode must show and those of the other mode. The second
    // pair proves that the two texts differ, so showing the wrong one cannot go unnoticed.
    QTest::addColumn<bool>("bRenameMode");
    QTest::addColumn<int>("nHinweis");
    QTest::addColumn<int>("nLabel");
    QTest::addColumn<int>("nOtherHinweis");
    QTest::addColumn<int>("nOtherLabel");
    QTest::newRow("rename dialog") << true << 203 << 205 << 204 << 206;
    QTest::newRow("set-date dialog") << false << 204 << 206 << 203 << 205;
}

void DlgKorrekturzeitTest::OpensAtZeroWithTextsOfMode()
{
    QFETCH(bool, bRenameMode);
    QFETCH(int, nHinweis);
    QFETCH(int, nLabel);
    QFETCH(int, nOtherHinweis);
    QFETCH(int, nOtherLabel);

    // The pickers show whole seconds. Opened at 12:00:00.7 they read 12:00:00, which lies before
    // the real moment, hence the second of slack.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    CDlgKorrekturzeit dlg;
    // Set before DoModal, because the texts are chosen while the dialog initialises.
    dlg.m_bRenameMode = bRenameMode;
    QString strHinweis, strLabel, strSekunden, strTitle;
    QFont font;
    QColor color;
    QList<QDateTime> pickers;
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = qobject_cast<CDlgKorrekturzeit*>(pModal);
        QVERIFY(pDlg);
        strHinweis = pDlg->m_staticHinweis->text();
        strLabel = pDlg->m_staticOrigLabel->text();
        strSekunden = pDlg->m_editSekunden->text();
        strTitle = pDlg->windowTitle();
        font = pDlg->m_staticHinweis->font();
        color = pDlg->m_staticHinweis->palette().color(pDlg->m_staticHinweis->foregroundRole());
        // Both dates go in first, then both times, so the date at index i belongs to the time at i
        // + 2 in the loop below.
        pickers << pDlg->m_dtpOrigDatum->dateTime() << pDlg->m_dtpNeuDatum->dateTime();
        pickers << pDlg->m_dtpOrigZeit->dateTime() << pDlg->m_dtpNeuZeit->dateTime();
        Button(pDlg, "buttonAbbrechen")->click();
    });
    QCOMPARE(dlg.DoModal(), int(IDCANCEL));

    QCOMPARE(strHinweis, ToQString(LoadStringText(nHinweis)));
    QCOMPARE(strLabel, ToQString(LoadStringText(nLabel)));
    QVERIFY(strHinweis != ToQString(LoadStringText(nOtherHinweis)));
    QVERIFY(strLabel != ToQString(LoadStringText(nOtherLabel)));
    QCOMPARE(strTitle, QString("Berechnen der Korrekturzeit in Sekunden"));
    QCOMPARE(strSekunden, QString("0"));
    QCOMPARE(dlg.m_nKorrekturzeit, 0);
    // All pickers show the moment of opening.
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(pickers.size(), 4);
    for (int i = 0; i < 2; ++i) {
        const QDateTime shown(pickers[i].date(), pickers[i + 2].time());
        QVERIFY2(before <= shown && shown <= after, qPrintable(shown.toString()));
    }
    // Original and desired value must show the same moment; otherwise the field could not rightly
    // open at 0.
    QCOMPARE(pickers[0].date(), pickers[1].date());
    QCOMPARE(pickers[2].time(), pickers[3].time());
    // The bold blue explanation.
    QVERIFY(font.bold());
    QCOMPARE(font.weight(), QFont::Bold);
    QCOMPARE(font.pixelSize(), 14);
    QCOMPARE(color, QColor(10, 10, 250));
}

void DlgKorrekturzeitTest::OkReadsFieldLikeWcstol_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("bEnterKey");
    QTest::addColumn<int>("expected");
    // wcstol skips leading blanks, takes a sign and reads digits up to the first other character,
    // so "  -42abc" gives -42. With no digits at all it gives 0.
    QTest::newRow("blanks, sign, digits, letters") << "  -42abc" << false << -42;
    QTest::newRow("letters only") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("plus sign") << "+17" << false << 17;
    // This number fits a 64-bit long, so where long has 64 bits, wcstol alone would not stop at
    // the 32-bit limit.
    QTest::newRow("above 32 bits") << "99999999999" << false << INT32_MAX;
    QTest::newRow("below 32 bits") << "-99999999999" << false << INT32_MIN;
    QTest::newRow("Enter presses OK") << "125" << true << 125;
}

void DlgKorrekturzeitTest::OkReadsFieldLikeWcstol()
{
    QFETCH(QString, typed);
    QFETCH(bool, bEnterKey);
    QFETCH(int, expected);
    CDlgKorrekturzeit dlg;
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = static_cast<CDlgKorrekturzeit*>(pModal);
        // Puts 3600 into field and member first, so the rows that expect 0 show that the text was
        // really read on OK.
        SetPickers(*pDlg, kStart, kOneHourLater);
        pDlg->m_editSekunden->setFocus();
        pDlg->m_editSekunden->clear();
        QTest::keyClicks(pDlg->m_editSekunden, typed);
        // Return in the field presses the dialog's default button; ControlsAndTabOrder checks that
        // this is OK.
        if (bEnterKey)
            QTest::keyClick(pDlg->m_editSekunden, Qt::Key_Return);
        else
            Button(pDlg, "buttonOK")->click();
    });
    QCOMPARE(dlg.DoModal(), int(IDOK));
    QCOMPARE(dlg.m_nKorrekturzeit, expected);
}

// The last action wins: a picker change overwrites typed text that was never confirmed.
void DlgKorrekturzeitTest::PickerChangeReplacesTypedText()
{
    OpenDlg dlg;
    dlg.OnInitDialog();
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.m_editSekunden->clear();
    QTest::keyClicks(dlg.m_editSekunden, "777");
    // The pickers still show the moment of opening, so setting them to 2011 is a real change and
    // sends the change signals.
    SetPickers(dlg, kStart, kOneHourLater);
    QCOMPARE(dlg.m_editSekunden->text(), QString("3600"));
    QCOMPARE(dlg.m_nKorrekturzeit, 3600);
}

void DlgKorrekturzeitTest::CancelKeepsComputedValue_data()
{
    QTest::addColumn<bool>("bEscape");
    QTest::newRow("Abbrechen") << false;
    QTest::newRow("Esc") << true;
}

void DlgKorrekturzeitTest::CancelKeepsComputedValue()
{
    QFETCH(bool, bEscape);
    CDlgKorrekturzeit dlg;
    AnswerNextModal([&](QWidget* pModal) {
        auto* pDlg = static_cast<CDlgKorrekturzeit*>(pModal);
        SetPickers(*pDlg, kStart, kOneHourLater);
        pDlg->m_editSekunden->clear();
        // 555 is neither the opening value 0 nor the computed 3600, so the final comparison tells
        // which of the three was kept.
        QTest::keyClicks(pDlg->m_editSekunden, "555");
        if (bEscape)
            QTest::keyClick(pDlg->m_editSekunden, Qt::Key_Escape);
        else
            Button(pDlg, "buttonAbbrechen")->click();
    });
    QCOMPARE(dlg.DoModal(), int(IDCANCEL));
    // The typed text is not read; the member holds the last computed value.
    QCOMPARE(dlg.m_nKorrekturzeit, 3600);
}

void DlgKorrekturzeitTest::ControlsAndTabOrder()
{
    OpenDlg dlg;
    dlg.OnInitDialog();
    QCOMPARE(Button(&dlg, "buttonOK")->text(), QString("OK"));
    QCOMPARE(Button(&dlg, "buttonAbbrechen")->text(), QString("Abbrechen"));
    // Pressing Enter in the seconds field depends on this.
    QVERIFY(Button(&dlg, "buttonOK")->isDefault());
    QVERIFY(!Button(&dlg, "buttonAbbrechen")->isDefault());
    QVERIFY(!dlg.m_editSekunden->isReadOnly());
    for (QDateEdit* pDate : {dlg.m_dtpOrigDatum, dlg.m_dtpNeuDatum}) {
        QVERIFY(pDate->calendarPopup());
        QCOMPARE(pDate->displayFormat(), QString("dd.MM.yyyy"));
    }
    for (QTimeEdit* pTime : {dlg.m_dtpOrigZeit, dlg.m_dtpNeuZeit})
        QCOMPARE(pTime->displayFormat(), QString("HH:mm:ss"));
    QStringList labels;
    for (QLabel* pLabel : dlg.findChildren<QLabel*>()) labels << pLabel->text();
    QVERIFY(labels.contains("Gewünschtes Änderungsdatum"));
    QVERIFY(labels.contains("Errechnete Korrektur in Sekunden"));

    // Each row reads from left to right: label, date, time; OK left of Abbrechen.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Positions are mapped to the dialog, since pos() is relative to the parent and would not
    // compare across nested containers.
    auto x = [&](QWidget* p) { return p->mapTo(&dlg, QPoint(0, 0)).x(); };
    auto y = [&](QWidget* p) { return p->mapTo(&dlg, QPoint(0, 0)).y(); };
    QVERIFY(x(dlg.m_staticOrigLabel) < x(dlg.m_dtpOrigDatum));
    QVERIFY(x(dlg.m_dtpOrigDatum) < x(dlg.m_dtpOrigZeit));
    QVERIFY(y(dlg.m_staticHinweis) < y(dlg.m_dtpOrigDatum));
    QVERIFY(y(dlg.m_dtpOrigDatum) < y(dlg.m_dtpNeuDatum));
    QVERIFY(y(dlg.m_dtpNeuDatum) < y(dlg.m_editSekunden));
    // The seconds field starts in the same column as the date pickers.
    QCOMPARE(x(dlg.m_editSekunden), x(dlg.m_dtpNeuDatum));
    QVERIFY(x(Button(&dlg, "buttonOK")) < x(Button(&dlg, "buttonAbbrechen")));

    // The focus chain holds the controls in the template's order. (Tab itself first walks the
    // sections of a picker, so the chain is read directly.)
    const QList<QWidget*> order{dlg.m_dtpOrigDatum,
                                dlg.m_dtpOrigZeit,
                                dlg.m_dtpNeuDatum,
                                dlg.m_dtpNeuZeit,
                                dlg.m_editSekunden,
                                Button(&dlg, "buttonOK"),
                                Button(&dlg, "buttonAbbrechen")};
    // Compares each of the seven controls with its successor. The inner loop skips a picker's own
    // child widgets and anything Tab cannot reach. The focus chain is a ring, so the search ends
    // at its starting point at the latest, and the comparison then fails instead of looping for
    // ever.
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* pNext = order[i]->nextInFocusChain();
        while (pNext != order[i] &&
               (order[i]->isAncestorOf(pNext) || !(pNext->focusPolicy() & Qt::TabFocus)))
            pNext = pNext->nextInFocusChain();
        QCOMPARE(pNext, order[i + 1]);
    }
}

void DlgKorrekturzeitTest::NothingClippedAtLargeFonts_data()
{
    QTest::addColumn<int>("nPointSize");
    QTest::newRow("8 pt") << 8;
    QTest::newRow("14 pt") << 14;
    QTest::newRow("24 pt") << 24;
}

void DlgKorrekturzeitTest::NothingClippedAtLargeFonts()
{
    QFETCH(int, nPointSize);
    // Both modes are measured because their texts differ and may need different room.
    for (bool bRenameMode : {true, false}) {
        OpenDlg dlg;
        QFont font = dlg.font();
        font.setPointSize(nPointSize);
        // The font has to be in place before OnInitDialog, so that the controls are built and laid
        // out with it.
        dlg.setFont(font);
        dlg.m_bRenameMode = bRenameMode;
        dlg.OnInitDialog();
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        for (QLabel* pLabel : dlg.findChildren<QLabel*>()) {
            // A wrapped label's needed height depends on the width it was given, so height is what
            // can fall short. A single-line label can only be cut off at the side.
            if (pLabel->wordWrap()) {
                QVERIFY2(pLabel->height() >= pLabel->heightForWidth(pLabel->width()),
                         qPrintable(pLabel->text()));
            } else {
                QVERIFY2(pLabel->width() >= pLabel->sizeHint().width(), qPrintable(pLabel->text()));
            }
        }
        for (QWidget* pWidget :
             QList<QWidget*>{dlg.m_dtpOrigDatum, dlg.m_dtpOrigZeit, Button(&dlg, "buttonOK"),
                             Button(&dlg, "buttonAbbrechen")}) {
            QVERIFY2(pWidget->width() >= pWidget->sizeHint().width(),
                     qPrintable(pWidget->objectName()));
            // Being large enough is not sufficient: the control must also lie wholly inside the
            // dialog, so its rectangle is mapped to dialog coordinates first.
            QVERIFY(
                dlg.rect().contains(QRect(pWidget->mapTo(&dlg, QPoint(0, 0)), pWidget->size())));
        }
    }
}

QTEST_MAIN(DlgKorrekturzeitTest)
#include "DlgKorrekturzeitTest.moc"
