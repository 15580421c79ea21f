// The shared look of the job dialogs.
#include "qt/JobDialogLook.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

namespace {

// Sets the colours and fonts of the job dialogs' labels and works out sizes from font metrics, so
// fonts must be final before anything is measured.
const QColor kHeadingColor(10, 10, 250);
const QColor kCountColor(10, 10, 200);

void SetTextColor(QLabel* pLabel, const QColor& color)
{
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

// Measures with the label's current font, so it has to run after StyleHeadingAndCount has made the
// heading bold. With a widest line of 200 pixels, no margins and the default indent of -1, which
// counts as 0, the minimum is 201.
void KeepHeadingLinesWhole(QLabel* pHeading)
{
    const QFontMetrics fm(pHeading->font());
    int nWidest = 0;
    for (const QString& strLine : pHeading->text().split(QLatin1Char('\n')))
        nWidest = std::max(nWidest, fm.horizontalAdvance(strLine));
    // The label's own margin and indent, plus a pixel for rounding.
    const int nFrame = 2 * (pHeading->margin() + pHeading->contentsMargins().left()) +
                       std::max(0, pHeading->indent()) + 1;
    pHeading->setMinimumWidth(nWidest + nFrame);
}

DialogUnits::DialogUnits(const QWidget* pDialog)
{
    const QFontMetrics fm(pDialog->font());
    // Kept as a fraction: an average width of 7 gives 1.75 pixels per unit, so X(437) is 764.75,
    // cut to 764.
    m_dX = fm.averageCharWidth() / 4.0;
    m_dY = fm.height() / 8.0;
}

void DialogUnits::SizeCorrectionField(QLineEdit* pEdit) const
{
    const QFontMetrics fm(pEdit->font());
    // The longest 32-bit value in decimal, sign included, plus 8 pixels to spare.
    pEdit->setMinimumWidth(
        std::max(X(52), fm.horizontalAdvance(QStringLiteral("-2147483648")) + 8));
    pEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
