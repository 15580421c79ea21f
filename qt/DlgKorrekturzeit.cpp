// The calculator: a correction in seconds from a date and time as found and one as wanted.
#include "qt/DlgKorrekturzeit.h"

#include <QDateEdit>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimeEdit>

#include "core/DateValue.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "qt/MessageBox.h"
#include "qt/PickerKeys.h"
#include "ui_DlgKorrekturzeit.h"

namespace {
// The explanation's colour.
const QColor kHinweisColor(10, 10, 250);

// A picker's whole value as calendar parts; an unusable value gives an invalid date value.
CDateValue PickerValue(const QDateTimeEdit* pPicker)
{
    const QDateTime dt = pPicker->dateTime();
    CDateValue value(0.0, CDateValue::invalid);
    if (!dt.isValid())
        return value;
    const QDate date = dt.date();
    const QTime time = dt.time();
    if (date.year() < 1 || date.year() > 0xFFFF)
        return value;
    SYSTEMTIME st;
    st.wYear = static_cast<uint16_t>(date.year());
    st.wMonth = static_cast<uint16_t>(date.month());
    st.wDay = static_cast<uint16_t>(date.day());
    st.wHour = static_cast<uint16_t>(time.hour());
    st.wMinute = static_cast<uint16_t>(time.minute());
    st.wSecond = static_cast<uint16_t>(time.second());
    value.FromSystemTime(st);
    return value;
}
}  // namespace

CDlgKorrekturzeit::CDlgKorrekturzeit(QWidget* pParent) : CDialog(pParent)
{
    Ui::DlgKorrekturzeit ui;
    ui.setupUi(this);
    m_dtpOrigDatum = ui.dtpOrigDatum;
    m_dtpOrigZeit = ui.dtpOrigZeit;
    m_dtpNeuDatum = ui.dtpNeuDatum;
    m_dtpNeuZeit = ui.dtpNeuZeit;
    m_editSekunden = ui.editSekunden;
    m_staticHinweis = ui.staticHinweis;
    m_staticOrigLabel = ui.staticOrigLabel;

    // Dates from 1601 on, the first year a file time holds; date values end with 9999.
    for (QDateEdit* pDate : {m_dtpOrigDatum, m_dtpNeuDatum})
        pDate->setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));

    // All four start at one and the same moment, so the first difference is 0.
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateTimeEdit* pPicker :
         {static_cast<QDateTimeEdit*>(m_dtpOrigDatum), static_cast<QDateTimeEdit*>(m_dtpOrigZeit),
          static_cast<QDateTimeEdit*>(m_dtpNeuDatum), static_cast<QDateTimeEdit*>(m_dtpNeuZeit)}) {
        pPicker->setDateTime(now);
        PickerKeys::Install(pPicker);
        connect(pPicker, &QDateTimeEdit::dateTimeChanged, this,
                &CDlgKorrekturzeit::UpdateKorrektur);
    }

    connect(ui.buttonOK, &QPushButton::clicked, this, &CDlgKorrekturzeit::accept);
    connect(ui.buttonAbbrechen, &QPushButton::clicked, this, &CDlgKorrekturzeit::reject);
}

bool CDlgKorrekturzeit::OnInitDialog()
{
    // The texts end in a line break, shown as they stand: the explanation keeps its
    // empty last line.
    m_staticHinweis->setText(
        ToQString(LoadStringText(m_bRenameMode ? IDS_FROMWANDELTAG : IDS_FROMTAGWANDEL)));
    m_staticOrigLabel->setText(
        ToQString(LoadStringText(m_bRenameMode ? IDS_ORIG_WANDELTAG : IDS_ORIG_TAGWANDEL)));

    m_fontHinweis = m_staticHinweis->font();
    m_fontHinweis.setPixelSize(14);
    m_fontHinweis.setWeight(QFont::Bold);
    m_staticHinweis->setFont(m_fontHinweis);

    QPalette pal = m_staticHinweis->palette();
    pal.setColor(QPalette::WindowText, kHinweisColor);
    m_staticHinweis->setPalette(pal);

    UpdateKorrektur();
    return true;
}

void CDlgKorrekturzeit::UpdateKorrektur()
{
    m_nKorrekturzeit = 0;
    const CDateValue origDatum = PickerValue(m_dtpOrigDatum);
    const CDateValue origZeit = PickerValue(m_dtpOrigZeit);
    const CDateValue neuDatum = PickerValue(m_dtpNeuDatum);
    const CDateValue neuZeit = PickerValue(m_dtpNeuZeit);
    if (origDatum.IsValid() && origZeit.IsValid() && neuDatum.IsValid() && neuZeit.IsValid()) {
        // Only the date of a date picker and the time of a time picker count.
        CDateValue start;
        CDateValue desired;
        const bool bStart = start.SetParts(origDatum.Year(), origDatum.Month(), origDatum.Day(),
                                           origZeit.Hour(), origZeit.Minute(), origZeit.Second());
        const bool bDesired = desired.SetParts(neuDatum.Year(), neuDatum.Month(), neuDatum.Day(),
                                               neuZeit.Hour(), neuZeit.Minute(), neuZeit.Second());
        if (bStart && bDesired)
            m_nKorrekturzeit = CDateValue::SecondsBetween(start, desired);
    }
    // Also overwrites a number typed by hand.
    m_editSekunden->setText(QString::number(m_nKorrekturzeit));
}

void CDlgKorrekturzeit::OnOK()
{
    m_nKorrekturzeit = ParseCorrection(FromQString(m_editSekunden->text()));
    CDialog::OnOK();
}
