// The calculator: a correction in seconds from a date and time as found and one as wanted.
#pragma once

#include <cstdint>

#include <QFont>

#include "qt/Dialog.h"

class QDateEdit;
class QTimeEdit;
class QLineEdit;
class QLabel;

class CDlgKorrekturzeit : public CDialog {
    Q_OBJECT
public:
    explicit CDlgKorrekturzeit(QWidget* pParent = nullptr);

    // Set by the caller before DoModal: true from the rename dialog, false from the
    // set-date dialog.
    bool m_bRenameMode = true;
    // The result in seconds, valid after IDOK: the field read like wcstol in base 10.
    int32_t m_nKorrekturzeit = 0;

    // Recomputes m_nKorrekturzeit from the four pickers (desired minus start) and shows it,
    // replacing whatever was typed. A difference beyond 32 bits gives the nearest 32-bit
    // limit; a picker without a valid value gives 0. Runs on every change of a picker.
    void UpdateKorrektur();

    QDateEdit* m_dtpOrigDatum = nullptr;  // 1016
    QTimeEdit* m_dtpOrigZeit = nullptr;   // 1017
    QDateEdit* m_dtpNeuDatum = nullptr;   // 1018
    QTimeEdit* m_dtpNeuZeit = nullptr;    // 1019
    QLineEdit* m_editSekunden = nullptr;  // 1015
    QLabel* m_staticHinweis = nullptr;    // 1020
    QLabel* m_staticOrigLabel = nullptr;  // 1023

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QFont m_fontHinweis;
};
