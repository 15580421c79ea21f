// The progress window of a lasting run or undo.
#include "qt/ProgressBox.h"

#include <algorithm>
#include <climits>

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QProgressDialog>

#include "qt/MessageBox.h"

CProgressBox::CProgressBox(QWidget* pOwner, size_t nAll) : m_pDialog(new QProgressDialog(pOwner))
{
    m_pDialog->setWindowTitle(pOwner->windowTitle());
    // Wide enough for the whole title beside the window manager's buttons: at the dialog's
    // own small width it was cut to "Datei… bilden".
    m_pDialog->setMinimumWidth(
        std::max(420, m_pDialog->fontMetrics().horizontalAdvance(pOwner->windowTitle()) + 160));
    m_pDialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    m_pDialog->setWindowModality(Qt::WindowModal);
    m_pDialog->setAutoReset(false);
    m_pDialog->setAutoClose(false);
    m_pDialog->setMinimumDuration(0);
    m_pDialog->setRange(0, static_cast<int>(std::min<size_t>(nAll, INT_MAX)));
    m_pDialog->show();
    // Over the middle of its owner, like the message boxes: the wider window was otherwise
    // left at the screen's corner.
    m_pDialog->move(pOwner->geometry().center() - m_pDialog->rect().center());
}

CProgressBox::~CProgressBox()
{
    delete m_pDialog;
}

bool CProgressBox::Update(size_t nDone, size_t nAll, std::u16string_view strCurrent)
{
    const qint64 nNowMs = QDateTime::currentMSecsSinceEpoch();
    if (m_nShownMs < 0 || nNowMs - m_nShownMs >= 40) {
        m_nShownMs = nNowMs;
        const QLocale locale;
        m_pDialog->setLabelText(QStringLiteral("Datei %1 von %2:\n%3")
                                    .arg(locale.toString(static_cast<qulonglong>(nDone + 1)),
                                         locale.toString(static_cast<qulonglong>(nAll)),
                                         ToQString(strCurrent)));
        m_pDialog->setValue(static_cast<int>(std::min<size_t>(nDone, INT_MAX)));
        QCoreApplication::processEvents();
    }
    return !m_pDialog->wasCanceled();
}
