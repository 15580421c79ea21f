// The dialogs by keyboard alone, walked key by key as a user would: the tab order through
// the list, the calculator's pickers typed the way dates are written, the Menu key's
// context menu, the focus frame, "~" in the directory field, the heading at minimum size.
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "qt/AboutDlg.h"
#include "qt/DirectoryEdit.h"
#include "qt/DlgAuswahl.h"
#include "qt/DlgKorrekturzeit.h"
#include "qt/DlgTagwandel.h"
#include "qt/KeyboardLook.h"
#include "qt/MessageBox.h"
#include "qt/NeuListCtrl.h"
#include "qt/WandeltagDlg.h"
#include "support/ModalAnswer.h"
#include "support/TempDir.h"

namespace {

template <class Dialog>
class Open : public Dialog {
public:
    using Dialog::Dialog;
    using Dialog::OnInitDialog;
};

bool ShowActive(QWidget* pDlg)
{
    pDlg->show();
    QApplication::setActiveWindow(pDlg);
    return QTest::qWaitForWindowActive(pDlg);
}

// The control that has the focus, named by the control the test knows: a combo box for its
// line edit.
QWidget* Focused()
{
    QWidget* pFocus = QApplication::focusWidget();
    if (pFocus && qobject_cast<QComboBox*>(pFocus->parentWidget()))
        return pFocus->parentWidget();
    return pFocus;
}

// Presses Tab (or Shift+Tab) once per control of `order` from its first control and returns
// the controls the focus went to.
QList<QWidget*> WalkTabs(const QList<QWidget*>& order, bool bBackwards)
{
    QList<QWidget*> reached;
    order.front()->setFocus(bBackwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        bBackwards ? Qt::ShiftModifier : Qt::NoModifier);
        reached << Focused();
    }
    return reached;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ApplyKeyboardLook(*qApp); }
    void init();
    void cleanup();

    void TabWalksBothDialogsThroughTheList();
    void ArrowsMoveWithinTheList();
    void PickersTakeWhatIsTyped_data();
    void PickersTakeWhatIsTyped();
    void CalculatorByKeysGivesTheTypedDifference();
    void MenuKeyOpensContextMenuOnAbout();
    void FocusedButtonShowsAFrame();
    void TildeMeansHomeDirectory_data();
    void TildeMeansHomeDirectory();
    void HeadingWholeAtMinimumSize();

private:
    OsLayer& m_os = SystemOsLayer();
    std::unique_ptr<QTemporaryDir> m_pSettingsDir;
    std::unique_ptr<TempDir> m_pFiles;
};

void KeyboardTest::init()
{
    m_pSettingsDir = std::make_unique<QTemporaryDir>();
    SetProfileName(FromQString(m_pSettingsDir->filePath(QStringLiteral("Wandeltag.ini"))));
    m_pFiles = std::make_unique<TempDir>();
    for (const char* pszName : {"a.jpg", "b.jpg", "c.jpg"}) m_pFiles->AddFile(pszName, 1335880989);
    WriteProfileString(m_os, u"Allg", u"Verz", m_pFiles->PathU16());
    WriteProfileString(m_os, u"Tagwandel", u"Verz", m_pFiles->PathU16());
}

void KeyboardTest::cleanup()
{
    m_pFiles.reset();
    m_pSettingsDir.reset();
}

void KeyboardTest::TabWalksBothDialogsThroughTheList()
{
    // Once the list has rows, Tab goes on from it to the correction, and Shift+Tab back to
    // the control before it. The set-date dialog's folder button follows the directory field,
    // as in the rename dialog (whose whole order its own test walks); its walk goes once round.
    {
        Open<CWandeltagDlg> dlg(m_os);
        dlg.OnInitDialog();
        QVERIFY(ShowActive(&dlg));
        QCOMPARE(dlg.m_listFiles->GetItemCount(), 3);
        const QList<QWidget*> order{dlg.m_buttonStart,     dlg.m_buttonAbbrechen,
                                    dlg.m_listFiles,       dlg.m_editKorrektur,
                                    dlg.m_buttonBerechnen, dlg.m_editVerzeichnis->lineEdit()};
        QCOMPARE(WalkTabs(order, false), order.mid(1));
        QList<QWidget*> reversed(order.rbegin(), order.rend());
        QCOMPARE(WalkTabs(reversed, true), reversed.mid(1));
    }
    {
        Open<CDlgTagwandel> dlg(m_os);
        dlg.OnInitDialog();
        QVERIFY(ShowActive(&dlg));
        QCOMPARE(dlg.m_listFiles->GetItemCount(), 3);
        const QList<QWidget*> order{dlg.m_buttonStart,
                                    dlg.m_buttonAbbrechen,
                                    dlg.m_editVerzeichnis->lineEdit(),
                                    dlg.m_editVerzeichnis->browseButton(),
                                    dlg.m_listFiles,
                                    dlg.m_editKorrektur,
                                    dlg.m_buttonBerechnen,
                                    dlg.m_buttonStart};
        QCOMPARE(WalkTabs(order, false), order.mid(1));
        QList<QWidget*> reversed(order.rbegin(), order.rend());
        QCOMPARE(WalkTabs(reversed, true), reversed.mid(1));
    }
}

void KeyboardTest::ArrowsMoveWithinTheList()
{
    Open<CWandeltagDlg> dlg(m_os);
    dlg.OnInitDialog();
    QVERIFY(ShowActive(&dlg));
    dlg.m_listFiles->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dlg.m_listFiles, Qt::Key_Home);
    QCOMPARE(dlg.m_listFiles->currentIndex().row(), 0);
    QTest::keyClick(dlg.m_listFiles, Qt::Key_Down);
    QCOMPARE(dlg.m_listFiles->currentIndex().row(), 1);
    QTest::keyClick(dlg.m_listFiles, Qt::Key_Down);
    QCOMPARE(dlg.m_listFiles->currentIndex().row(), 2);
    QTest::keyClick(dlg.m_listFiles, Qt::Key_Up);
    QCOMPARE(dlg.m_listFiles->currentIndex().row(), 1);
    // End and Home go to the last and the first row, and select it.
    QTest::keyClick(dlg.m_listFiles, Qt::Key_End);
    QCOMPARE(dlg.m_listFiles->currentIndex().row(), 2);
    QVERIFY(dlg.m_listFiles->selectionModel()->isRowSelected(2, QModelIndex()));
    QTest::keyClick(dlg.m_listFiles, Qt::Key_Home);
    QCOMPARE(dlg.m_listFiles->currentIndex().row(), 0);
    QVERIFY(dlg.m_listFiles->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_listFiles));
}

void KeyboardTest::PickersTakeWhatIsTyped_data()
{
    QTest::addColumn<bool>("bDate");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Two digits fill a section and move on, so the separator typed next changes nothing.
    QTest::newRow("date as written") << true << "05.03.2011"
                                     << "05.03.2011";
    QTest::newRow("time as written") << false << "14:07:09"
                                     << "14:07:09";
    // A separator ends a one-digit number; a digit that cannot be followed ends it too.
    QTest::newRow("short date") << true << "1.3.2011"
                                << "01.03.2011";
    QTest::newRow("digits that stand alone") << true
                                             << "5"
                                                "3"
                                                "1999"
                                             << "05.03.1999";
    QTest::newRow("short time") << false << "9:5:7"
                                << "09:05:07";
    QTest::newRow("time without separators") << false << "235959"
                                             << "23:59:59";
    // The last day of February in a leap year, typed day first while the month has 31.
    QTest::newRow("leap day") << true << "29.02.2012"
                              << "29.02.2012";
    // A day the month does not have is not taken; the month then changes the day.
    QTest::newRow("month shortens the day") << true << "31.04.2011"
                                            << "30.04.2011";
    // Years before the first the pickers hold are not taken.
    QTest::newRow("year out of range") << true << "01.01.1234"
                                       << "01.01.2011";
}

void KeyboardTest::PickersTakeWhatIsTyped()
{
    QFETCH(bool, bDate);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Open<CDlgKorrekturzeit> dlg;
    dlg.OnInitDialog();
    QVERIFY(ShowActive(&dlg));
    QDateTimeEdit* pPicker = bDate ? static_cast<QDateTimeEdit*>(dlg.m_dtpOrigDatum)
                                   : static_cast<QDateTimeEdit*>(dlg.m_dtpOrigZeit);
    pPicker->setDateTime(QDateTime(QDate(2011, 1, 31), QTime(12, 0, 0)));
    pPicker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(pPicker, typed);
    QCOMPARE(pPicker->text(), shown);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(pPicker));
}

void KeyboardTest::CalculatorByKeysGivesTheTypedDifference()
{
    // One Tab from picker to picker; Left and Right choose a section, Up changes it.
    Open<CDlgKorrekturzeit> dlg;
    dlg.OnInitDialog();
    QVERIFY(ShowActive(&dlg));
    dlg.m_dtpOrigDatum->setFocus(Qt::TabFocusReason);
    const auto type = [](const char* pszText) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(pszText));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    type("05.03.2011");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_dtpOrigZeit));
    type("14:07:09");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_dtpNeuDatum));
    type("05.03.2011");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_dtpNeuZeit));
    type("15:07:09");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_editSekunden));
    QCOMPARE(dlg.m_editSekunden->text(), QStringLiteral("3600"));

    // Back to the last picker: its hour section is reached with Left, Up adds an hour.
    QTest::keyClick(dlg.m_editSekunden, Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_dtpNeuZeit));
    QTest::keyClick(dlg.m_dtpNeuZeit, Qt::Key_Left);
    QTest::keyClick(dlg.m_dtpNeuZeit, Qt::Key_Left);
    QCOMPARE(dlg.m_dtpNeuZeit->currentSection(), QDateTimeEdit::HourSection);
    QTest::keyClick(dlg.m_dtpNeuZeit, Qt::Key_Up);
    QCOMPARE(dlg.m_editSekunden->text(), QStringLiteral("7200"));
    QTest::keyClick(dlg.m_dtpNeuZeit, Qt::Key_Right);
    QTest::keyClicks(dlg.m_dtpNeuZeit, QStringLiteral("08"));
    QCOMPARE(dlg.m_dtpNeuZeit->text(), QStringLiteral("16:08:09"));
    QCOMPARE(dlg.m_editSekunden->text(), QStringLiteral("7260"));
}

void KeyboardTest::MenuKeyOpensContextMenuOnAbout()
{
    // The platform turns the Menu key into a context-menu event of the keyboard kind.
    Open<CDlgAuswahl> dlg(m_os);
    dlg.OnInitDialog();
    QVERIFY(ShowActive(&dlg));
    QMenu* pMenu = dlg.ContextMenu();
    QAction* pActive = nullptr;
    QString strOpened;
    AnswerNextModal(
        [&](QWidget* pModal) {
            strOpened = QString::fromLatin1(pModal->metaObject()->className());
            static_cast<QDialog*>(pModal)->reject();
        },
        &dlg);
    QTimer::singleShot(50, pMenu, [&]() {
        pActive = pMenu->activeAction();
        QTest::keyClick(pMenu, Qt::Key_Return);
        // With no item selected Enter leaves the menu open.
        pMenu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            dlg.mapToGlobal(QPoint(5, 5)));
    QTest::keyClick(&dlg, Qt::Key_Menu);  // what the platform sees first
    QApplication::sendEvent(&dlg, &event);
    QVERIFY(pActive);
    QCOMPARE(pActive, pMenu->actions().value(0));
    QTRY_COMPARE(strOpened, QStringLiteral("CAboutDlg"));

    // Opened by the mouse, no item is selected until the pointer moves over one.
    QTimer::singleShot(50, pMenu, [&]() {
        pActive = pMenu->activeAction();
        pMenu->close();
    });
    QTest::mousePress(&dlg, Qt::RightButton, {}, QPoint(5, 5));
    QContextMenuEvent byMouse(QContextMenuEvent::Mouse, QPoint(5, 5),
                              dlg.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dlg, &byMouse);
    QCOMPARE(pActive, nullptr);
    dlg.reject();
}

void KeyboardTest::FocusedButtonShowsAFrame()
{
    // Start is the default button; with the focus it must look different from without.
    Open<CWandeltagDlg> dlg(m_os);
    dlg.OnInitDialog();
    QVERIFY(ShowActive(&dlg));
    dlg.m_editPostFix->setFocus(Qt::TabFocusReason);
    QVERIFY(dlg.m_buttonStart->isDefault());
    const QImage unfocused = dlg.m_buttonStart->grab().toImage();
    QTest::keyClick(dlg.m_editPostFix, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.m_buttonStart));
    QVERIFY(dlg.m_buttonStart->isDefault());
    const QImage focused = dlg.m_buttonStart->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    QVERIFY(focused != unfocused);
    // A frame: its left line shows beside the text, halfway down the button (a dotted line
    // leaves two of three pixels out, so three rows are looked at).
    bool bLeftLine = false;
    for (int y = focused.height() / 2 - 1; y <= focused.height() / 2 + 1; ++y) {
        for (int x = 1; x < focused.width() / 4; ++x)
            bLeftLine = bLeftLine || focused.pixel(x, y) != unfocused.pixel(x, y);
    }
    QVERIFY(bLeftLine);
}

void KeyboardTest::TildeMeansHomeDirectory_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("count");
    QTest::newRow("~") << "~"
                       << "3 Datei(en) im Verzeichnis gefunden";
    QTest::newRow("~/") << "~/"
                        << "3 Datei(en) im Verzeichnis gefunden";
    QTest::newRow("~/sub") << "~/sub"
                           << "1 Datei(en) im Verzeichnis gefunden";
    // Another user's home is not guessed: a folder of that name is looked for as typed.
    QTest::newRow("~sub") << "~sub"
                          << "0 Datei(en) im Verzeichnis gefunden";
}

void KeyboardTest::TildeMeansHomeDirectory()
{
    QFETCH(QString, typed);
    QFETCH(QString, count);
    m_pFiles->AddDir("sub");
    m_pFiles->AddFile("sub/d.jpg", 1335880989);
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(m_pFiles->Path()));
    Open<CWandeltagDlg> dlg(m_os);
    dlg.OnInitDialog();
    dlg.m_editVerzeichnis->lineEdit()->clear();
    QTest::keyClicks(dlg.m_editVerzeichnis->lineEdit(), typed);
    qputenv("HOME", oldHome);
    QCOMPARE(dlg.m_staticBeispiel->text(), count);
    // The field keeps what was typed.
    QCOMPARE(dlg.m_editVerzeichnis->text(), typed);
}

void KeyboardTest::HeadingWholeAtMinimumSize()
{
    for (int nPointSize : {8, 10, 16}) {
        Open<CWandeltagDlg> dlg(m_os);
        QFont font = dlg.font();
        font.setPointSize(nPointSize);
        dlg.setFont(font);
        dlg.OnInitDialog();
        QVERIFY(ShowActive(&dlg));
        dlg.resize(1, 1);
        QTest::qWait(20);
        QCOMPARE(dlg.size(), dlg.minimumSize());
        // Each of the four lines on a row of its own, and all four rows shown.
        const QLabel* pHeading = dlg.m_staticHeading;
        const QFontMetrics fm(pHeading->font());
        const QStringList lines = pHeading->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        const QRect needed =
            fm.boundingRect(QRect(0, 0, pHeading->contentsRect().width(), 10000),
                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, pHeading->text());
        const QRect unwrapped = fm.boundingRect(QRect(0, 0, 100000, 10000),
                                                Qt::AlignLeft | Qt::AlignTop, pHeading->text());
        QVERIFY2(needed.height() == unwrapped.height(), qPrintable(QString::number(nPointSize)));
        QVERIFY2(pHeading->contentsRect().height() >= needed.height(),
                 qPrintable(QString::number(nPointSize)));
    }
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
