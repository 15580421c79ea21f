// What the two job dialogs share in their look: the blue heading, the dark-blue count line,
// and sizes taken from the templates' dialog units.
#pragma once

#include <cstdint>

#include <QFont>
#include <string_view>

#include "core/Scan.h"

class QLabel;
class QLineEdit;
class QWidget;

// Makes the heading bold with a character height of 14 pixels and blue, and colours the
// count line dark blue. font receives the heading's font (the dialog keeps it).
void StyleHeadingAndCount(QLabel* pHeading, QLabel* pCount, QFont& font);

// Runs the calculator over pOwner ("Berechnen ..."). On OK the result goes into
// nKorrekturzeit and, without a change signal, into the correction field; returns whether
// it did, so the caller rebuilds its preview once.
bool RunCalculator(QWidget* pOwner, bool bRenameMode, QLineEdit* pField, int32_t& nKorrekturzeit);

// After a job's pass: when the directory was opened but could not be listed to its end, the
// preview says so in the count line after the count, and a run in a box (the directory named,
// the system's text), before the run's result.
void ShowIncompleteListing(QWidget* pOwner, QLabel* pCount, std::u16string_view dir,
                           const ScanOutcome& scan, bool bPreview);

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
