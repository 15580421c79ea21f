// The three-column preview list of both job dialogs: a report-style list view whose columns
// are as wide as their widest text plus 12 pixels. The list is virtual (LVS_OWNERDATA): it
// keeps the texts itself and the control asks for the visible ones, so a hundred thousand
// rows appear at once.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/WindowsApi.h"

#include <commctrl.h>

class CNeuListCtrl {
public:
    CNeuListCtrl() = default;
    ~CNeuListCtrl();
    CNeuListCtrl(const CNeuListCtrl&) = delete;
    CNeuListCtrl& operator=(const CNeuListCtrl&) = delete;

    // Binds the list view from the template (created with LVS_OWNERDATA) and gives it the
    // job dialogs' look: LVS_REPORT and LVS_SHOWSELALWAYS, grid lines, columns that can be
    // dragged and whole-row selection.
    void Attach(HWND hList);
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Removes all columns and all rows.
    void ClearAll();
    // One left-aligned column per header, each as wide as its header text plus 12; then
    // removes all rows (also for an empty list of headers).
    void SetColumns(const std::vector<std::u16string>& headers);
    // Appends one row; widens every column narrower than its new text plus 12. An empty
    // list adds nothing.
    void AddRow(std::vector<std::u16string> cells);

    // Between BeginFill and EndFill rows are collected and measured without telling the
    // control; EndFill shows them all at once with the widths AddRow would have given.
    void BeginFill();
    void EndFill();

    // Rows made ready away from the window, by one thread at a time: kept as the list keeps
    // its own and measured in the list's font as they are added, so the window only takes
    // them over (AddRows).
    class Rows {
    public:
        ~Rows();
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        // As AddRow would add it.
        void Add(std::vector<std::u16string> cells);
        size_t Count() const { return m_rows.size(); }

    private:
        friend class CNeuListCtrl;
        Rows(const LOGFONTW* pFont, size_t nColumns);

        // A font and a device context of the batch's own: the list's font and its device
        // context belong to the window, which may go while the batch is still being made.
        HFONT m_hFont = nullptr;
        HDC m_hdc = nullptr;
        HGDIOBJ m_hOldFont = nullptr;
        std::vector<std::vector<std::u16string>> m_rows;
        std::vector<int> m_widths;
    };
    // On the window's thread, once the columns are set.
    std::unique_ptr<Rows> NewRows() const;
    // Appends a batch of NewRows as AddRow would append each row, in one go: between
    // BeginFill and EndFill the control hears of them at EndFill, otherwise at once.
    void AddRows(std::unique_ptr<Rows> pRows);

    // Hands the rows over and keeps none (the control is told by the next ClearAll or
    // SetColumns): a hundred thousand rows take a while to free, which another thread can do.
    std::vector<std::vector<std::u16string>> TakeRows() { return std::exchange(m_rows, {}); }

    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    // The text of a cell as kept; empty out of range.
    std::u16string_view GetItemText(int nRow, int nColumn) const;

    // The owning dialog hands on the list's WM_NOTIFY here: the control asks for the texts
    // of the rows it shows (LVN_GETDISPINFOW).
    bool OnNotify(NMHDR* pHeader);

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR nId, DWORD_PTR pData);
    int ColumnCount() const;
    // Width of a text in the list's font plus the margin.
    int MeasuredWidth(std::u16string_view text);
    void Widen(size_t nColumn, std::u16string_view text);

    HWND m_hWnd = nullptr;
    std::vector<std::vector<std::u16string>> m_rows;
    // Column widths while a fill is open, applied at EndFill.
    std::vector<int> m_fillWidths;
    bool m_bFilling = false;
    // A device context with the list's font, held while a fill measures.
    HDC m_hMeasureDc = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
};
