// Hyperlink buttons of the About box.
#include "win32/LinkCtrl.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

namespace {

ShellOpener& Opener()
{
    static ShellOpener opener;
    return opener;
}

void OpenWithShell(HWND hOwner, const std::wstring& strAddress)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.hwnd = hOwner;
    info.lpVerb = L"open";
    info.lpFile = strAddress.c_str();
    info.nShow = SW_SHOWNORMAL;
    // No flag keeps the shell quiet: when no mail program or browser is registered, the
    // shell's own message says so. Nothing of ours is added.
    ShellExecuteExW(&info);
}

std::wstring WindowText(HWND hWnd)
{
    const int nLength = GetWindowTextLengthW(hWnd);
    std::vector<wchar_t> buffer(static_cast<size_t>(nLength) + 1);
    const int nRead = GetWindowTextW(hWnd, buffer.data(), nLength + 1);
    return std::wstring(buffer.data(), static_cast<size_t>(nRead > 0 ? nRead : 0));
}

// Link colours as browsers show them, red under the mouse; the same as the Linux program's.
COLORREF LinkColour(bool bVisited, bool bHover)
{
    if (bHover)
        return RGB(255, 0, 0);
    return bVisited ? RGB(128, 0, 128) : RGB(0, 0, 255);
}

}  // namespace

void SetShellOpener(ShellOpener opener)
{
    Opener() = std::move(opener);
}

std::wstring SupportEmailAddress()
{
    return L"" WANDELTAG_SUPPORT_EMAIL;
}

std::wstring ProductWebPage()
{
    return L"" WANDELTAG_WEB_PAGE;
}

CMFCLinkCtrl::~CMFCLinkCtrl()
{
    if (m_hWnd)
        RemoveWindowSubclass(m_hWnd, SubclassProc, 0);
    if (m_hLinkFont)
        DeleteObject(m_hLinkFont);
}

bool CMFCLinkCtrl::SubclassDlgItem(UINT nID, HWND hDialog)
{
    HWND hWnd = GetDlgItem(hDialog, static_cast<int>(nID));
    if (!hWnd)
        return false;
    m_hWnd = hWnd;
    PreSubclassWindow();
    SetWindowSubclass(m_hWnd, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

void CMFCLinkCtrl::PreSubclassWindow()
{
    // The template's push button draws itself as a link from now on.
    const LONG_PTR nStyle = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    SetWindowLongPtrW(m_hWnd, GWL_STYLE,
                      (nStyle & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
}

void CMFCLinkCtrl::SetTooltip(const std::wstring& strTip)
{
    m_strTooltip = strTip;
    if (!m_hWnd)
        return;
    if (!m_hTooltip) {
        // Owned by the dialog, so it goes when the dialog goes.
        m_hTooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                     WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetParent(m_hWnd),
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!m_hTooltip)
            return;
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = GetParent(m_hWnd);
        tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        tool.lpszText = m_strTooltip.data();
        SendMessageW(m_hTooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = GetParent(m_hWnd);
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.lpszText = m_strTooltip.data();
    SendMessageW(m_hTooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

HFONT CMFCLinkCtrl::LinkFont()
{
    // The dialog's font, underlined; made again when the dialog's font changes (a new DPI).
    HFONT hBase = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    if (m_hLinkFont && hBase == m_hLinkFontBase)
        return m_hLinkFont;
    LOGFONTW font{};
    if (!hBase || !GetObjectW(hBase, sizeof(font), &font))
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
    font.lfUnderline = TRUE;
    if (m_hLinkFont)
        DeleteObject(m_hLinkFont);
    m_hLinkFont = CreateFontIndirectW(&font);
    m_hLinkFontBase = hBase;
    return m_hLinkFont;
}

void CMFCLinkCtrl::SizeToContent()
{
    const std::wstring strText = WindowText(m_hWnd);
    HDC hDC = GetDC(m_hWnd);
    HGDIOBJ hOld = SelectObject(hDC, LinkFont());
    SIZE size{};
    GetTextExtentPoint32W(hDC, strText.c_str(), static_cast<int>(strText.size()), &size);
    SelectObject(hDC, hOld);
    ReleaseDC(m_hWnd, hDC);
    // A margin of a few pixels around the text leaves room for the focus rectangle.
    const int nMargin = 3;
    SetWindowPos(m_hWnd, nullptr, 0, 0, size.cx + 2 * nMargin, size.cy + 2 * nMargin,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMFCLinkCtrl::DrawItem(const DRAWITEMSTRUCT& item)
{
    RECT rect = item.rcItem;
    HDC hDC = item.hDC;
    // The dialog's background, which WM_CTLCOLORBTN gives a button.
    HBRUSH hBrush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(m_hWnd), WM_CTLCOLORBTN,
                                                          reinterpret_cast<WPARAM>(hDC),
                                                          reinterpret_cast<LPARAM>(m_hWnd)));
    FillRect(hDC, &rect, hBrush ? hBrush : GetSysColorBrush(COLOR_BTNFACE));

    const std::wstring strText = WindowText(m_hWnd);
    HGDIOBJ hOld = SelectObject(hDC, LinkFont());
    SetBkMode(hDC, TRANSPARENT);
    const bool bEnabled = IsWindowEnabled(m_hWnd) != FALSE;
    SetTextColor(hDC, bEnabled ? LinkColour(m_bVisited, m_bHover) : GetSysColor(COLOR_GRAYTEXT));
    RECT textRect = rect;
    InflateRect(&textRect, -3, -3);
    DrawTextW(hDC, strText.c_str(), static_cast<int>(strText.size()), &textRect,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(hDC, hOld);

    // Keyboard focus: the usual dotted frame (only once the keyboard has been used, as the
    // system decides with ODS_NOFOCUSRECT).
    if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(hDC, &rect);
}

LRESULT CALLBACK CMFCLinkCtrl::SubclassProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam,
                                            UINT_PTR, DWORD_PTR pData)
{
    auto* pThis = reinterpret_cast<CMFCLinkCtrl*>(pData);
    switch (nMsg) {
        case WM_SETCURSOR:
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        case WM_MOUSEMOVE:
            if (!pThis->m_bHover) {
                pThis->m_bHover = true;
                TRACKMOUSEEVENT track{};
                track.cbSize = sizeof(track);
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = hWnd;
                TrackMouseEvent(&track);
                InvalidateRect(hWnd, nullptr, TRUE);
            }
            break;
        case WM_MOUSELEAVE:
            pThis->m_bHover = false;
            InvalidateRect(hWnd, nullptr, TRUE);
            break;
        // The dialog manager treats the link as a push button: one with the focus is the
        // default, so Enter opens the link instead of pressing OK, and OK is the default
        // again once the focus leaves. The manager's BM_SETSTYLE only moves that mark; the
        // button stays owner-drawn.
        case WM_GETDLGCODE:
            return DLGC_BUTTON | (pThis->m_bDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
        case BM_SETSTYLE:
            pThis->m_bDefault = (wParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
            if (lParam)
                InvalidateRect(hWnd, nullptr, TRUE);
            return 0;
        case WM_NCDESTROY:
            RemoveWindowSubclass(hWnd, SubclassProc, 0);
            pThis->m_hWnd = nullptr;
            pThis->m_hTooltip = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(hWnd, nMsg, wParam, lParam);
}

BOOL CMyMFCLinkCtrl::OnClicked()
{
    if (!IsWindowEnabled(m_hWnd))
        return TRUE;
    // The shell may take a moment to find the mail program or browser.
    HCURSOR hOldCursor = SetCursor(LoadCursorW(nullptr, IDC_WAIT));

    std::wstring strAddress = m_strURL.empty() ? WindowText(m_hWnd) : m_strURL;
    strAddress.insert(0, m_strURLPrefix);
    if (Opener())
        Opener()(m_hWnd, strAddress);
    else
        OpenWithShell(m_hWnd, strAddress);

    m_bVisited = true;
    m_bHover = false;
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
    SetCursor(hOldCursor);
    return TRUE;
}

void CMyMFCEmailCtrl::PreSubclassWindow()
{
    CMFCLinkCtrl::PreSubclassWindow();
    const std::wstring strAddress = SupportEmailAddress();
    SetWindowTextW(m_hWnd, strAddress.c_str());
    // The subject and body stay as they are (not percent-encoded): mail programs take them so.
    SetURL(L"mailto:" + strAddress +
           L"?subject=Hier den Betreff eintragen&body=Hier die Hinweise oder Wünsche eintragen.");
    SetTooltip(L"Hinweise oder Wünsche für das Programm an '" + strAddress + L"' senden.");
    SizeToContent();
}

void CMyMFCHtmlCtrl::PreSubclassWindow()
{
    CMFCLinkCtrl::PreSubclassWindow();
    const std::wstring strAddress = ProductWebPage();
    SetWindowTextW(m_hWnd, strAddress.c_str());
    SetURL(strAddress);
    SetTooltip(L"Zur Software Seite.");
    SizeToContent();
}
