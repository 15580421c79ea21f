// Answers modal dialogs and message boxes in Qt tests: a timer waits for the next modal
// widget and hands it to a callback, which clicks or reads it.
#pragma once

#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

// Calls fn with the first modal widget that appears and is not `except`. Give up after
// nTimeoutMs. Chain several calls for a sequence of boxes (each waits for a new widget).
inline void AnswerNextModal(std::function<void(QWidget*)> fn, QWidget* except = nullptr,
                            int nTimeoutMs = 10000)
{
    auto pTimer = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    QPointer<QWidget> pExcept = except;
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fn, elapsed, pExcept, nTimeoutMs]() {
        QWidget* pModal = QApplication::activeModalWidget();
        if (pModal && pModal != pExcept && pModal->isVisible()) {
            pTimer->stop();
            pTimer->deleteLater();
            fn(pModal);
            return;
        }
        if (elapsed->elapsed() > nTimeoutMs) {
            pTimer->stop();
            pTimer->deleteLater();
        }
    });
    pTimer->start(20);
}

// Records what message boxes said and answers them: each box's text is appended to *pLog
// and the button with the given standard role is pressed (Yes/No/Ok).
class MessageBoxAnswerer {
public:
    // Answers every box that appears while the object lives; answers[i] is used for the
    // i-th box, the last one for all later boxes.
    explicit MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers)
        : m_answers(std::move(answers))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() { Poll(); });
        m_timer.start(10);
    }

    QStringList m_texts;          // the texts of the boxes, in order
    QList<QMessageBox::Icon> m_icons;
    QStringList m_titles;
    QList<QMessageBox::StandardButton> m_defaults;  // the default button of each box

private:
    void Poll()
    {
        auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!pBox || !pBox->isVisible() || pBox == m_pLast)
            return;
        m_pLast = pBox;
        m_texts << pBox->text();
        m_icons << pBox->icon();
        m_titles << pBox->windowTitle();
        m_defaults << (pBox->defaultButton() ? pBox->standardButton(pBox->defaultButton())
                                              : QMessageBox::NoButton);
        QMessageBox::StandardButton answer =
            m_answers.isEmpty() ? QMessageBox::Ok
                                : m_answers[std::min<qsizetype>(m_texts.size() - 1, m_answers.size() - 1)];
        QAbstractButton* pButton = pBox->button(answer);
        if (!pButton)
            pButton = pBox->buttons().value(0);
        QTimer::singleShot(0, pButton, [pButton]() { pButton->click(); });
    }

    QList<QMessageBox::StandardButton> m_answers;
    QTimer m_timer;
    QPointer<QMessageBox> m_pLast;
};
