// Typing into the calculator's date and time pickers the way dates are written: digits land
// in the section the user sees selected, a full section moves on to the next, a separator
// ("." ":" and the like) ends a shorter number and moves on too, Left and Right pick a
// section, and Tab leaves the picker for the next control instead of walking its sections.
#pragma once

#include <QObject>
#include <QString>

class QDateTimeEdit;

class PickerKeys : public QObject {
public:
    // Takes over the keys of pPicker; the object belongs to the picker.
    static void Install(QDateTimeEdit* pPicker);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    explicit PickerKeys(QDateTimeEdit* pPicker);

    // Puts the digits typed so far into the current section; true when they form a value
    // the section takes.
    bool ApplyTyped();
    void SelectSection(int nIndex);
    // A digit typed into the current section; moves on when no further digit could follow.
    void TypeDigit(QChar digit);

    QDateTimeEdit* m_pPicker;
    QString m_strTyped;   // the digits typed into the current section
    int m_nTypedDay = 0;  // the day typed since the picker got the focus, 0 for none
};
