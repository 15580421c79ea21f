// The progress window of a lasting run.
#include "win32/ProgressWindow.h"

#include <commctrl.h>

#include "win32/JobResource.h"
#include "win32/Win32JobDialogView.h"

namespace {
// How often the window is brought up to date at most.
constexpr uint64_t kShowEveryMs = 40;
}  // namespace

std::u16string GroupedNumber(uint64_t n)
{
    std::u16string digits;
    int nInGroup = 0;
    do {
        if (nInGroup == 3) {
            digits.insert(digits.begin(), u'.');
            nInGroup = 0;
        }
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        ++nInGroup;
        n /= 10;
    } while (n != 0);
    return digits;
}

CProgressWindow::CProgressWindow(HWND hOwner) : CDialogWindow(IDD_FORTSCHRITT, hOwner) {}

CProgressWindow::~CProgressWindow()
{
    // The owner first, so it is the window activated when this one goes.
    if (m_bOwnerDisabled)
        EnableWindow(m_hParent, TRUE);
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

bool CProgressWindow::Open()
{
    if (!Create())
        return false;
    m_bOwnerDisabled = m_hParent && !EnableWindow(m_hParent, FALSE);
    ShowWindow(m_hWnd, SW_SHOW);
    SetActiveWindow(m_hWnd);
    return true;
}

BOOL CProgressWindow::OnInitDialog()
{
    if (m_hParent)
        SetWindowText16(m_hWnd, WindowText(m_hParent));
    // The focus on "Abbrechen", so Enter and Space press it too.
    SetFocus(GetDlgItem(IDCANCEL));
    return FALSE;
}

bool CProgressWindow::Update(size_t nDone, size_t nAll, std::u16string_view strCurrent)
{
    const uint64_t nNow = GetTickCount64();
    if (!m_bShown || nNow - m_nShownAt >= kShowEveryMs) {
        m_bShown = true;
        m_nShownAt = nNow;
        if (m_hWnd)
            Show(nDone, nAll, strCurrent);
        HandleMessages();
    }
    return !m_bCancelled;
}

void CProgressWindow::Show(size_t nDone, size_t nAll, std::u16string_view strCurrent)
{
    SetWindowText16(GetDlgItem(IDC_FORTSCHRITT_ZAEHLER),
                    u"Datei " + GroupedNumber(nDone + 1) + u" von " + GroupedNumber(nAll) + u":");
    SetWindowText16(GetDlgItem(IDC_FORTSCHRITT_DATEI), strCurrent);
    const HWND hBar = GetDlgItem(IDC_FORTSCHRITT_BALKEN);
    // The bar counts in steps a 32-bit range holds.
    const size_t nScale = nAll / 0x7FFFFFFF + 1;
    SendMessageW(hBar, PBM_SETRANGE32, 0, static_cast<LPARAM>(nAll / nScale));
    SendMessageW(hBar, PBM_SETPOS, static_cast<WPARAM>(nDone / nScale), 0);
    UpdateWindow(m_hWnd);
}

void CProgressWindow::HandleMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The program is asked to end: the run stops, and the loop above hears of it.
            PostQuitMessage(static_cast<int>(msg.wParam));
            m_bCancelled = true;
            return;
        }
        if (m_hWnd && IsDialogMessageW(m_hWnd, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
