// The shared look of the job dialogs.
#include "ui/JobDialogLook.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QSignalBlocker>

#include "ui/DlgKorrekturzeit.h"
#include "ui/MessageBox.h"

namespace {

const QColor kHeadingColor(10, 10, 250);
const QColor kCountColor(10, 10, 200);

void SetTextColor(QLabel* pLabel, const QColor& color)
{
    // Changing a copy of the label's own palette leaves its other colour roles as they were.
    QPalette pal = pLabel->palette();
    pal.setColor(QPalette::WindowText, color);
    pLabel->setPalette(pal);
}

}  // namespace

void StyleHeadingAndCount(QLabel* pHeading, QLabel* pCount, QFont& font)
{
    font = pHeading->font();
    font.setPixelSize(14);  // the character height, not the cell height
    font.setWeight(QFont::Bold);
    pHeading->setFont(font);
    SetTextColor(pHeading, kHeadingColor);
    SetTextColor(pCount, kCountColor);
}

bool RunCalculator(QWidget* pOwner, bool bRenameMode, QLineEdit* pField, int32_t& nKorrekturzeit)
{
    CDlgKorrekturzeit dlg(pOwner);
    dlg.m_bRenameMode = bRenameMode;
    if (dlg.DoModal() != IDOK)
        return false;
    // Reached only on OK, so after a cancel both the caller's number and the field keep their old
    // values.
    nKorrekturzeit = dlg.m_nKorrekturzeit;
    const QSignalBlocker block(pField);  // the caller rebuilds once, not twice
    pField->setText(QString::number(nKorrekturzeit));
    return true;
}

DialogUnits::DialogUnits(const QWidget* pDialog)
{
    const QFontMetrics fm(pDialog->font());
    // Dividing by 4.0 keeps the fraction: an average width of 7 gives 1.75, so X(52) is 91;
    // whole-number division would give 52.
    m_dX = fm.averageCharWidth() / 4.0;
    m_dY = fm.height() / 8.0;
}

void DialogUnits::SizeCorrectionField(QLineEdit* pEdit) const
{
    const QFontMetrics fm(pEdit->font());
    // The smallest 32-bit value has the longest text, 11 characters with its sign, so it sets the
    // lower limit when the font makes it wider than the template width.
    pEdit->setMinimumWidth(
        std::max(X(52), fm.horizontalAdvance(QStringLiteral("-2147483648")) + 8));
    pEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShowIncompleteListing(QWidget* pOwner, QLabel* pCount, std::u16string_view dir,
                           const ScanOutcome& scan, bool bPreview)
{
    // A directory that was not opened gets no message here, even if an error is set.
    if (!scan.bOpened || !scan.error.Failed())
        return;
    if (bPreview) {
        // Appends to the count the sink wrote during the scan, so this must run after the job; a
        // later OnScanned would overwrite the note.
        pCount->setText(pCount->text() + QStringLiteral(" – nicht vollständig gelesen: ") +
                        ToQString(scan.error.strText));
        return;
    }
    AfxMessageBox(pOwner, IncompleteListingMessage(dir, scan.error), MB_OK | MB_ICONSTOP);
}
