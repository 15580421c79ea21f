// The calculator: a correction in seconds from a date and time as found and one as wanted.
#pragma once

#include <cstdint>

#include "win32/DialogWindow.h"

class CDlgKorrekturzeit : public CDialogWindow {
public:
    explicit CDlgKorrekturzeit(HWND hParent = nullptr);
    ~CDlgKorrekturzeit() override;

    // Set by the caller before DoModal: true from the rename dialog, false from the
    // set-date dialog.
    bool m_bRenameMode = true;
    // The result in seconds, valid after IDOK: the field read like wcstol in base 10.
    int32_t m_nKorrekturzeit = 0;

    // Recomputes m_nKorrekturzeit from the four pickers (desired minus start) and shows it,
    // replacing whatever was typed. A picker without a valid value gives 0. Runs on every
    // change of a picker.
    void UpdateKorrektur();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnNotify(NMHDR* pHeader) override;
    void OnCtlColorStatic(HDC hdc, int nId) override;

private:
    HFONT m_fontHinweis = nullptr;
};
