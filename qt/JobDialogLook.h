// What the two Qt job dialogs share in their look: the blue heading, the dark-blue count
// line, and sizes taken from the templates' dialog units.
#pragma once

#include <QFont>

class QLabel;
class QLineEdit;
class QWidget;

// Makes the heading bold with a character height of 14 pixels and blue, and colours the
// count line dark blue. font receives the heading's font (the dialog keeps it).
void StyleHeadingAndCount(QLabel* pHeading, QLabel* pCount, QFont& font);

// The heading's lines as they are written: the label is never narrower than its widest
// line, so at the dialog's minimum size no line wraps into a row the layout left no room for.
void KeepHeadingLinesWhole(QLabel* pHeading);

// Dialog units of a font: a quarter of the average character width, an eighth of the
// character height. The dialogs open in their old proportions at any font size, while the
// layouts never let a text be clipped.
class DialogUnits {
public:
    explicit DialogUnits(const QWidget* pDialog);
    int X(int nUnits) const { return static_cast<int>(nUnits * m_dX); }
    int Y(int nUnits) const { return static_cast<int>(nUnits * m_dY); }

    // The correction field: its template width, but never too narrow for any 32-bit value.
    void SizeCorrectionField(QLineEdit* pEdit) const;

private:
    double m_dX;
    double m_dY;
};
