// Keys of the calculator's pickers.
#include "qt/PickerKeys.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>

namespace {

int DigitsOf(QDateTimeEdit::Section section)
{
    return section == QDateTimeEdit::YearSection ? 4 : 2;
}

// The largest value a section takes, for deciding that a first digit stands alone.
int MaximumOf(QDateTimeEdit::Section section)
{
    switch (section) {
        case QDateTimeEdit::DaySection:
            return 31;
        case QDateTimeEdit::MonthSection:
            return 12;
        case QDateTimeEdit::HourSection:
            return 23;
        case QDateTimeEdit::MinuteSection:
        case QDateTimeEdit::SecondSection:
            return 59;
        default:
            return 9999;
    }
}

bool IsSeparator(const QString& text)
{
    return text.size() == 1 && QStringLiteral(".:,/-; ").contains(text[0]);
}

}  // namespace

void PickerKeys::Install(QDateTimeEdit* pPicker)
{
    pPicker->installEventFilter(new PickerKeys(pPicker));
}

PickerKeys::PickerKeys(QDateTimeEdit* pPicker) : QObject(pPicker), m_pPicker(pPicker) {}

void PickerKeys::SelectSection(int nIndex)
{
    m_strTyped.clear();
    if (nIndex < 0 || nIndex >= m_pPicker->sectionCount())
        return;
    m_pPicker->setCurrentSectionIndex(nIndex);
    m_pPicker->setSelectedSection(m_pPicker->currentSection());
}

bool PickerKeys::ApplyTyped()
{
    const QDateTimeEdit::Section section = m_pPicker->currentSection();
    const int nValue = m_strTyped.toInt();
    QDate date = m_pPicker->date();
    QTime time = m_pPicker->time();
    const auto withDay = [&](int nYear, int nMonth, int nDay) {
        // A day beyond the new month's end becomes its last day, as the arrow keys do.
        const QDate first(nYear, nMonth, 1);
        return first.isValid() ? QDate(nYear, nMonth, std::min(nDay, first.daysInMonth()))
                               : QDate();
    };
    switch (section) {
        case QDateTimeEdit::DaySection:
            if (nValue < 1 || nValue > 31)
                return false;
            // Kept for a month and year typed after it: "29.02.2012" typed from January
            // first shows the 28th until the year is typed.
            m_nTypedDay = nValue;
            date = withDay(date.year(), date.month(), nValue);
            break;
        case QDateTimeEdit::MonthSection:
            if (nValue < 1 || nValue > 12)
                return false;
            date = withDay(date.year(), nValue, m_nTypedDay ? m_nTypedDay : date.day());
            break;
        case QDateTimeEdit::YearSection:
            date = withDay(nValue, date.month(), m_nTypedDay ? m_nTypedDay : date.day());
            if (!date.isValid() || date < m_pPicker->minimumDate() ||
                date > m_pPicker->maximumDate())
                return false;
            break;
        case QDateTimeEdit::HourSection:
            time = QTime(nValue, time.minute(), time.second());
            break;
        case QDateTimeEdit::MinuteSection:
            time = QTime(time.hour(), nValue, time.second());
            break;
        case QDateTimeEdit::SecondSection:
            time = QTime(time.hour(), time.minute(), nValue);
            break;
        default:
            return false;
    }
    if (!date.isValid() || !time.isValid())
        return false;
    const int nIndex = m_pPicker->currentSectionIndex();
    m_pPicker->setDateTime(QDateTime(date, time));
    // Setting the value may move the cursor; the typed section stays the current one.
    m_pPicker->setCurrentSectionIndex(nIndex);
    m_pPicker->setSelectedSection(section);
    return true;
}

void PickerKeys::TypeDigit(QChar digit)
{
    const QDateTimeEdit::Section section = m_pPicker->currentSection();
    const int nDigits = DigitsOf(section);
    if (m_strTyped.size() >= nDigits)
        m_strTyped.clear();
    m_strTyped += digit;
    ApplyTyped();
    // Full, or no further digit could make a value the section takes: on to the next one.
    const bool bFull = m_strTyped.size() >= nDigits || m_strTyped.toInt() * 10 > MaximumOf(section);
    if (bFull && m_pPicker->currentSectionIndex() + 1 < m_pPicker->sectionCount())
        SelectSection(m_pPicker->currentSectionIndex() + 1);
}

bool PickerKeys::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched != m_pPicker)
        return false;
    // The picker selects its first section when tabbed into (its last one backwards); a
    // number begun before the focus left is not continued.
    if (pEvent->type() == QEvent::FocusIn || pEvent->type() == QEvent::FocusOut) {
        m_strTyped.clear();
        m_nTypedDay = 0;
    }
    if (pEvent->type() != QEvent::KeyPress)
        return false;
    auto* pKey = static_cast<QKeyEvent*>(pEvent);
    const Qt::KeyboardModifiers mods = pKey->modifiers() & ~Qt::KeypadModifier;
    switch (pKey->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (mods & (Qt::ControlModifier | Qt::AltModifier))
                return false;
            m_strTyped.clear();
            // The window moves the focus on from the picker, as from any other control.
            if (QWidget* pWindow = m_pPicker->window(); pWindow && pWindow != m_pPicker) {
                QKeyEvent copy(QEvent::KeyPress, pKey->key(), pKey->modifiers());
                return QCoreApplication::sendEvent(pWindow, &copy);
            }
            return false;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (mods != Qt::NoModifier)
                return false;
            SelectSection(m_pPicker->currentSectionIndex() +
                          (pKey->key() == Qt::Key_Left ? -1 : 1));
            return true;
        default:
            break;
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = pKey->text();
    if (text.size() == 1 && text[0].isDigit() && text[0].unicode() < 0x80) {
        TypeDigit(text[0]);
        return true;
    }
    if (IsSeparator(text)) {
        // Right after a full section (which already moved on) the separator is the one the
        // user types anyway; after a shorter number it ends that section.
        if (!m_strTyped.isEmpty() &&
            m_pPicker->currentSectionIndex() + 1 < m_pPicker->sectionCount())
            SelectSection(m_pPicker->currentSectionIndex() + 1);
        m_strTyped.clear();
        return true;
    }
    // Arrows up and down, Page keys, the calendar: the picker's own handling.
    m_strTyped.clear();
    return false;
}
