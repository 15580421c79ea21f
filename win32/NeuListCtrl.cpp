// The preview list of both job dialogs.
#include "win32/NeuListCtrl.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace {
// Added to every measured text, so a column never touches its text.
constexpr int kMargin = 12;

// Reinterprets the UTF-16 units in place, which works because wchar_t is 16 bits wide on Windows.
// A view need not end in a null, so callers pass the length along with the pointer.
const wchar_t* Wide(std::u16string_view text)
{
    return reinterpret_cast<const wchar_t*>(text.data());
}
}  // namespace

CNeuListCtrl::~CNeuListCtrl()
{
    // A measuring context is still held here only if a fill was begun and not ended.
    if (m_hMeasureDc) {
        SelectObject(m_hMeasureDc, m_hOldFont);
        ReleaseDC(m_hWnd, m_hMeasureDc);
    }
    if (m_hWnd)
        RemoveWindowSubclass(m_hWnd, &CNeuListCtrl::SubclassProc, 1);
}

void CNeuListCtrl::Attach(HWND hList)
{
    m_hWnd = hList;
    SetWindowLongPtrW(hList, GWL_STYLE,
                      GetWindowLongPtrW(hList, GWL_STYLE) | LVS_REPORT | LVS_SHOWSELALWAYS);
    // A mask of 0 makes the value replace the whole set of extended styles, not just the three
    // named.
    SendMessageW(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    // The procedure and the id 1 together identify the subclass; the destructor must name the same
    // pair to remove it.
    SetWindowSubclass(hList, &CNeuListCtrl::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
}

int CNeuListCtrl::ColumnCount() const
{
    const HWND hHeader = reinterpret_cast<HWND>(SendMessageW(m_hWnd, LVM_GETHEADER, 0, 0));
    return hHeader ? static_cast<int>(SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void CNeuListCtrl::ClearAll()
{
    // The count is taken once and column 0 is deleted each time, since the remaining columns move
    // down by one.
    for (int n = ColumnCount(); n > 0; --n)
        SendMessageW(m_hWnd, LVM_DELETECOLUMN, 0, 0);
    m_rows.clear();
    // With a fill open, rows added after this are kept but not measured until SetColumns supplies
    // widths again.
    m_fillWidths.clear();
    SendMessageW(m_hWnd, LVM_SETITEMCOUNT, 0, 0);
    SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
}

void CNeuListCtrl::SetColumns(const std::vector<std::u16string>& headers)
{
    for (int n = ColumnCount(); n > 0; --n)
        SendMessageW(m_hWnd, LVM_DELETECOLUMN, 0, 0);
    for (size_t i = 0; i < headers.size(); ++i) {
        // The column structure wants a writable, null-terminated text, hence the copy.
        std::u16string text = headers[i];
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = MeasuredWidth(text);
        column.pszText = reinterpret_cast<wchar_t*>(text.data());
        SendMessageW(m_hWnd, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    m_rows.clear();
    // Columns set during an open fill restart its widths from the headers, so later rows can only
    // widen them.
    if (m_bFilling) {
        m_fillWidths.clear();
        for (size_t i = 0; i < headers.size(); ++i)
            m_fillWidths.push_back(
                static_cast<int>(SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, i, 0)));
    }
    SendMessageW(m_hWnd, LVM_SETITEMCOUNT, 0, 0);
    SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
}

// A text 80 pixels wide gives 92. During a fill the held context measures it by length; otherwise
// the control does.
int CNeuListCtrl::MeasuredWidth(std::u16string_view text)
{
    if (m_hMeasureDc) {
        SIZE size{};
        GetTextExtentPoint32W(m_hMeasureDc, Wide(text), static_cast<int>(text.size()), &size);
        return size.cx + kMargin;
    }
    // The control's message takes no length, so the text needs a terminating null that a view does
    // not promise.
    const std::u16string copy(text);
    return static_cast<int>(SendMessageW(m_hWnd, LVM_GETSTRINGWIDTHW, 0,
                                         reinterpret_cast<LPARAM>(copy.c_str()))) +
           kMargin;
}

void CNeuListCtrl::Widen(size_t nColumn, std::u16string_view text)
{
    const int nWidth = MeasuredWidth(text);
    // During a fill only the noted width grows; the control's column stays as it is until EndFill.
    if (m_bFilling) {
        if (nColumn < m_fillWidths.size() && m_fillWidths[nColumn] < nWidth)
            m_fillWidths[nColumn] = nWidth;
        return;
    }
    if (SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, nColumn, 0) < nWidth)
        SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, nColumn, nWidth);
}

void CNeuListCtrl::AddRow(std::vector<std::u16string> cells)
{
    if (cells.empty())
        return;
    // The noted widths stand in for the column count during a fill, which spares asking the header
    // for every row.
    const size_t nColumns = m_bFilling ? m_fillWidths.size() : static_cast<size_t>(ColumnCount());
    // Cells beyond the last column are not measured but stay in the stored row.
    for (size_t i = 0; i < cells.size() && i < nColumns; ++i)
        Widen(i, cells[i]);
    // Moved only after measuring, because the move empties the cells.
    m_rows.push_back(std::move(cells));
    if (!m_bFilling)
        SendMessageW(m_hWnd, LVM_SETITEMCOUNT, m_rows.size(), LVSICF_NOINVALIDATEALL);
}

void CNeuListCtrl::BeginFill()
{
    // Fills do not nest: a second BeginFill does nothing, and the first EndFill closes the fill.
    if (m_bFilling)
        return;
    m_bFilling = true;
    m_fillWidths.clear();
    const int nColumns = ColumnCount();
    // Starting from the present widths means a fill never makes a column narrower than it was.
    for (int i = 0; i < nColumns; ++i)
        m_fillWidths.push_back(static_cast<int>(SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, i, 0)));
    // One device context for the whole fill instead of one per measured text.
    m_hMeasureDc = GetDC(m_hWnd);
    if (m_hMeasureDc) {
        const HGDIOBJ hFont = reinterpret_cast<HGDIOBJ>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
        m_hOldFont = SelectObject(m_hMeasureDc, hFont ? hFont : GetStockObject(SYSTEM_FONT));
    }
}

void CNeuListCtrl::EndFill()
{
    if (!m_bFilling)
        return;
    m_bFilling = false;
    if (m_hMeasureDc) {
        SelectObject(m_hMeasureDc, m_hOldFont);
        ReleaseDC(m_hWnd, m_hMeasureDc);
        m_hMeasureDc = nullptr;
    }
    // Only columns whose width differs get a message: with 60 and 60 shown and 60 and 92 noted,
    // just the second is set.
    for (size_t i = 0; i < m_fillWidths.size(); ++i)
        if (SendMessageW(m_hWnd, LVM_GETCOLUMNWIDTH, i, 0) != m_fillWidths[i])
            SendMessageW(m_hWnd, LVM_SETCOLUMNWIDTH, i, m_fillWidths[i]);
    m_fillWidths.clear();
    SendMessageW(m_hWnd, LVM_SETITEMCOUNT, m_rows.size(), 0);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Widths start at 0 because the header widths come in only when AddRows merges the batch.
CNeuListCtrl::Rows::Rows(const LOGFONTW* pFont, size_t nColumns) : m_widths(nColumns, 0)
{
    if (pFont)
        m_hFont = CreateFontIndirectW(pFont);
}

CNeuListCtrl::Rows::~Rows()
{
    // The batch's font must be out of the context before it is deleted, so the old one is selected
    // back first.
    if (m_hdc) {
        SelectObject(m_hdc, m_hOldFont);
        DeleteDC(m_hdc);
    }
    if (m_hFont)
        DeleteObject(m_hFont);
}

void CNeuListCtrl::Rows::Add(std::vector<std::u16string> cells)
{
    if (cells.empty())
        return;
    // Made on the thread that adds, on its first row.
    if (!m_hdc) {
        m_hdc = CreateCompatibleDC(nullptr);
        if (m_hdc)
            m_hOldFont = SelectObject(m_hdc, m_hFont ? static_cast<HGDIOBJ>(m_hFont)
                                                     : GetStockObject(SYSTEM_FONT));
    }
    for (size_t i = 0; i < cells.size() && i < m_widths.size(); ++i) {
        SIZE size{};
        if (m_hdc)
            GetTextExtentPoint32W(m_hdc, Wide(cells[i]), static_cast<int>(cells[i].size()), &size);
        // Without a device context the size stays 0 and the cell counts as the margin alone, 12.
        m_widths[i] = std::max(m_widths[i], static_cast<int>(size.cx) + kMargin);
    }
    m_rows.push_back(std::move(cells));
}

std::unique_ptr<CNeuListCtrl::Rows> CNeuListCtrl::NewRows() const
{
    // Only the font's description is taken, from which the batch creates its own font. Without one
    // it measures in the system font.
    LOGFONTW lf{};
    const HGDIOBJ hFont = reinterpret_cast<HGDIOBJ>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    const bool bFont = hFont && GetObjectW(hFont, sizeof(lf), &lf);
    return std::unique_ptr<Rows>(
        new Rows(bFont ? &lf : nullptr, static_cast<size_t>(ColumnCount())));
}

void CNeuListCtrl::AddRows(std::unique_ptr<Rows> pRows)
{
    if (!pRows || pRows->m_rows.empty())
        return;
    // A fill the caller opened stays open; one opened here is closed again below, which shows the
    // rows at once.
    const bool bFilling = m_bFilling;
    if (!bFilling)
        BeginFill();
    // The wider of both wins per column: 60 and 80 merged with 92 and 40 give 92 and 80.
    for (size_t i = 0; i < m_fillWidths.size() && i < pRows->m_widths.size(); ++i)
        m_fillWidths[i] = std::max(m_fillWidths[i], pRows->m_widths[i]);
    // An empty list takes over the batch's whole vector; otherwise the rows are moved one by one,
    // without copying their texts.
    if (m_rows.empty()) {
        m_rows = std::move(pRows->m_rows);
    } else {
        m_rows.insert(m_rows.end(), std::make_move_iterator(pRows->m_rows.begin()),
                      std::make_move_iterator(pRows->m_rows.end()));
    }
    if (!bFilling)
        EndFill();
}

// The view points into the stored row, so it must not be kept past a change of the rows.
std::u16string_view CNeuListCtrl::GetItemText(int nRow, int nColumn) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_rows.size() || nColumn < 0)
        return {};
    const std::vector<std::u16string>& row = m_rows[static_cast<size_t>(nRow)];
    return static_cast<size_t>(nColumn) < row.size() ? std::u16string_view(row[nColumn])
                                                     : std::u16string_view();
}

bool CNeuListCtrl::OnNotify(NMHDR* pHeader)
{
    if (!m_hWnd || pHeader->hwndFrom != m_hWnd || pHeader->code != LVN_GETDISPINFOW)
        return false;
    LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pHeader)->item;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        const std::u16string_view text = GetItemText(item.iItem, item.iSubItem);
        // One place is kept for the null: a buffer of 260 takes at most 259 characters, and longer
        // texts are cut.
        const size_t n = std::min(text.size(), static_cast<size_t>(item.cchTextMax - 1));
        std::wmemcpy(item.pszText, Wide(text), n);
        item.pszText[n] = L'\0';
    }
    return true;
}

LRESULT CALLBACK CNeuListCtrl::SubclassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR /*nId*/, DWORD_PTR /*pData*/)
{
    switch (nMsg) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            // The parent hears of the click first, with the point in the list's own client
            // coordinates; then the list selects as usual.
            if (const HWND hParent = GetParent(hWnd))
                SendMessageW(hParent, nMsg, wParam, lParam);
            break;
        case WM_VSCROLL: {
            // The list scrolls first, so the top index read below is the new one.
            const LRESULT nResult = DefSubclassProc(hWnd, nMsg, wParam, lParam);
            if (LOWORD(wParam) == SB_ENDSCROLL) {
                const LRESULT nTop = SendMessageW(hWnd, LVM_GETTOPINDEX, 0, 0);
                const LRESULT nPage = SendMessageW(hWnd, LVM_GETCOUNTPERPAGE, 0, 0);
                // The page count covers fully visible rows only; the inclusive end adds the partly
                // visible one. Top 10 with 20 per page redraws 10 to 30.
                SendMessageW(hWnd, LVM_REDRAWITEMS, nTop, nTop + nPage);
            }
            return nResult;
        }
        default:
            break;
    }
    return DefSubclassProc(hWnd, nMsg, wParam, lParam);
}
