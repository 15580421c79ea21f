// Message boxes and the text conversions the dialogs share.
#include "qt/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "codec/Utf16.h"
#include "qt/Dialog.h"

// Builds modal message boxes and converts between the core's UTF-16 text and QString. The shorter
// AfxMessageBox overloads all end in the four-argument one, which blocks in exec() until the user
// answers. UTF-16 messages pass through ToDisplayQString first, while ToQString and FromQString
// copy code units unchanged.
QString AppName()
{
    QString strPath = QCoreApplication::applicationFilePath();
    if (strPath.isEmpty())
        return QStringLiteral("Wandeltag");
    // Only the last suffix is dropped: "tool-1.2.exe" gives "tool-1.2".
    return QFileInfo(strPath).completeBaseName();
}

int AfxMessageBox(QWidget* pOwner, const QString& text, unsigned nType)
{
    return AfxMessageBox(pOwner, text, nType, QString());
}

int AfxMessageBox(QWidget* pOwner, const QString& text, unsigned nType, const QString& extraButton)
{
    // The low four bits choose the buttons, the next four the icon: 0x124 is Yes/No, question
    // icon, No as default.
    const bool bYesNo = (nType & 0xF) == MB_YESNO;
    QMessageBox box(pOwner);
    box.setWindowTitle(AppName());
    box.setText(text);
    switch (nType & 0xF0) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(bYesNo ? QMessageBox::Question : QMessageBox::Warning); break;
    }
    if (bYesNo) {
        QPushButton* pYes = box.addButton(QMessageBox::Yes);
        QPushButton* pNo = box.addButton(QMessageBox::No);
        box.setDefaultButton((nType & MB_DEFBUTTON2) ? pNo : pYes);
        // Escape or closing the box counts as No; extraButton is ignored in this branch.
        box.setEscapeButton(pNo);
        box.exec();
        return box.clickedButton() == pYes ? IDYES : IDNO;
    }
    QPushButton* pOk = box.addButton(QMessageBox::Ok);
    QPushButton* pExtra = nullptr;
    if (!extraButton.isEmpty())
        pExtra = box.addButton(extraButton, QMessageBox::ActionRole);
    box.setDefaultButton(pOk);
    box.setEscapeButton(pOk);
    box.exec();
    // Without the null test, a missing extra button would equal a null clickedButton() and return
    // IDEXTRA.
    return pExtra && box.clickedButton() == pExtra ? IDEXTRA : IDOK;
}

int AfxMessageBox(QWidget* pOwner, std::u16string_view text, unsigned nType)
{
    return AfxMessageBox(pOwner, ToDisplayQString(text), nType);
}

QString ToQString(std::u16string_view text)
{
    // The explicit length keeps embedded zeros and needs no terminator.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<size_t>(text.size()));
}

QString ToDisplayQString(std::u16string_view text)
{
    return ToQString(DisplayText(text));
}
