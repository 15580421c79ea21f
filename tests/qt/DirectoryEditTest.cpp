// The directory field's folder button: a folder picked in the picker replaces the text and
// reports a change; cancelling leaves the text as it was.
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "support/ModalAnswer.h"
#include "support/TempDir.h"
#include "qt/DirectoryEdit.h"

// Clicks the field's folder button and answers the file dialog it opens, once by picking a folder
// and once by cancelling. The handler has to be registered before the click, because the click
// returns only after the picker has closed; text and signal count are compared after that.
class DirectoryEditTest : public QObject {
    Q_OBJECT
private slots:
    void folderButton_data()
    {
        QTest::addColumn<bool>("bPick");
        QTest::newRow("picked") << true;
        QTest::newRow("cancelled") << false;
    }
    void folderButton()
    {
        QFETCH(bool, bPick);
        TempDir temp;
        const QString strStart = QString::fromStdString(temp.Path());
        const QString strPicked = QString::fromStdString(temp.AddDir("Urlaub 2012"));

        DirectoryEdit edit;
        edit.setText(strStart);
        edit.show();
        QSignalSpy spy(&edit, &DirectoryEdit::textChanged);
        QString strPickerStart;
        AnswerNextModal([&](QWidget* pModal) {
            auto* pDialog = qobject_cast<QFileDialog*>(pModal);
            // A failure here leaves only the lambda, not the test function.
            QVERIFY(pDialog);
            strPickerStart = pDialog->directory().absolutePath();
            if (!bPick) {
                pDialog->reject();
                return;
            }
            pDialog->setDirectory(strPicked);
            // QFileDialog declares accept() protected; through QDialog it is public, and the
            // virtual call still reaches the override.
            static_cast<QDialog*>(pDialog)->accept();
        });
        edit.browseButton()->click();

        // The picker opens at the field's directory.
        QCOMPARE(strPickerStart, strStart);
        if (bPick) {
            QCOMPARE(edit.text(), strPicked);
            // Exactly one signal: clearing the text and then setting it would give two.
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toString(), strPicked);
        } else {
            QCOMPARE(edit.text(), strStart);
            QCOMPARE(spy.count(), 0);
        }
    }
};

QTEST_MAIN(DirectoryEditTest)
#include "DirectoryEditTest.moc"
