// Drives the native dialogs in tests: a real temporary folder, the settings file beside it,
// reading controls and list rows, and a timer that finds the modal boxes and dialogs a
// handler opens (by their owner) and answers them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/WindowsApi.h"

#include <commctrl.h>

// windows.h maps these to its own profile functions; the tests mean the program's.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include "codec/Utf16.h"
#include "core/Profile.h"
#include "platform/OsLayer.h"
#include "tests/support/SlowOs.h"
#include "win32/JobResource.h"
#include "win32/Win32JobDialogView.h"

namespace win32test {

namespace fs = std::filesystem;

inline std::u16string U16(const fs::path& path)
{
    return reinterpret_cast<const char16_t*>(path.wstring().c_str());
}

inline std::u16string U16(const std::string& utf8)
{
    return DecodeUtf8(utf8);
}

inline std::string Utf8(std::u16string_view text)
{
    return EncodeUtf8(text);
}

// A fresh folder with the files of a test, and the settings file used while it lives
// (outside the folder, so it is never listed).
class TestFolder {
public:
    TestFolder()
    {
        static int nCounter = 0;
        const fs::path base = fs::temp_directory_path() /
                              ("wandeltag-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                               std::to_string(++nCounter));
        fs::create_directories(base / "files");
        m_base = base;
        SetProfileName(U16(base / "Wandeltag.ini"));
    }
    ~TestFolder()
    {
        SetProfileName({});
        std::error_code error;
        fs::remove_all(m_base, error);
    }

    fs::path Path() const { return m_base / "files"; }
    std::u16string Text() const { return U16(Path()); }

    // A file whose modification time the scan shows as the given local time (seconds of the
    // local calendar counted like 1970 UTC).
    void AddFile(const std::string& name, int64_t nLocalSeconds)
    {
        std::ofstream(Path() / fs::u8path(name), std::ios::binary) << "x";
        ScopedDirectory dir(SystemOsLayer(), Text());
        const int64_t nUtc = nLocalSeconds - SystemOsLayer().GetUtcOffsetNow();
        ASSERT_FALSE(SystemOsLayer().SetModificationTime(dir.Handle(), U16(name), nUtc).Failed());
    }
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Path()))
            names.insert(Utf8(U16(entry.path().filename())));
        return names;
    }
    int64_t LocalModTime(const std::string& name) const
    {
        FileTimes times;
        EXPECT_FALSE(SystemOsLayer().GetFileTimes(U16(Path() / fs::u8path(name)), times).Failed());
        return times.nModSeconds + SystemOsLayer().GetUtcOffsetNow();
    }
    // Stores the settings a dialog loads when it opens.
    void Store(std::u16string_view section, std::u16string_view key, std::u16string_view value)
    {
        ASSERT_TRUE(WriteProfileString(SystemOsLayer(), section, key, value));
    }

private:
    fs::path m_base;
};

inline std::u16string Text(HWND hWnd)
{
    return WindowText(hWnd);
}

inline std::u16string ItemText(HWND hDlg, int nId)
{
    return WindowText(GetDlgItem(hDlg, nId));
}

// Sets a field's text as typing would: the field tells its dialog (EN_CHANGE).
inline void Type(HWND hDlg, int nId, const std::u16string& text)
{
    SendMessageW(GetDlgItem(hDlg, nId), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(reinterpret_cast<const wchar_t*>(text.c_str())));
}

inline void Click(HWND hDlg, int nId)
{
    SendMessageW(hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hDlg, nId)));
}

// One cell's text as the control shows it (LVM_GETITEMTEXTW).
inline std::u16string CellText(HWND hList, int nRow, int nColumn)
{
    wchar_t buffer[512] = {};
    LVITEMW item{};
    item.iSubItem = nColumn;
    item.pszText = buffer;
    item.cchTextMax = 512;
    SendMessageW(hList, LVM_GETITEMTEXTW, nRow, reinterpret_cast<LPARAM>(&item));
    return reinterpret_cast<const char16_t*>(buffer);
}

// The rows of a list view as the control shows them.
inline std::vector<std::vector<std::u16string>> ListRows(HWND hList, int nColumns = 3)
{
    std::vector<std::vector<std::u16string>> rows;
    const int nRows = static_cast<int>(SendMessageW(hList, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < nRows; ++r) {
        std::vector<std::u16string> row;
        for (int c = 0; c < nColumns; ++c)
            row.push_back(CellText(hList, r, c));
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::u16string> ColumnHeaders(HWND hList)
{
    std::vector<std::u16string> headers;
    const HWND hHeader = reinterpret_cast<HWND>(SendMessageW(hList, LVM_GETHEADER, 0, 0));
    const int n = static_cast<int>(SendMessageW(hHeader, HDM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t buffer[256] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = buffer;
        column.cchTextMax = 256;
        SendMessageW(hList, LVM_GETCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        headers.push_back(reinterpret_cast<const char16_t*>(buffer));
    }
    return headers;
}

// A control's rectangle in its dialog's client area, and a rectangle in dialog units mapped
// to pixels of that dialog.
inline RECT ClientRectOf(HWND hControl)
{
    RECT rect{};
    GetWindowRect(hControl, &rect);
    MapWindowPoints(nullptr, GetParent(hControl), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The dialog manager maps a control's position and size each on its own, so the far edge
// is the mapped position plus the mapped size.
inline RECT DialogUnits(HWND hDlg, int x, int y, int cx, int cy)
{
    RECT rect{x, y, cx, cy};
    MapDialogRect(hDlg, &rect);
    return {rect.left, rect.top, rect.left + rect.right, rect.top + rect.bottom};
}

// One control of a template as the tests expect it.
struct TemplateControl {
    int nId;
    const wchar_t* pszClass;
    const char16_t* pszText;  // nullptr: not compared (filled by the program)
    int x, y, cx, cy;         // dialog units; cy 0: not compared (a combo box's list)
    LONG nStyles;             // bits that must be set; WS_BORDER may also show as a sunken edge
};

// Compares a dialog's children, in window order (the template's), with the table: number,
// class, text, position and size, styles.
inline void ExpectControls(HWND hDlg, const std::vector<TemplateControl>& expected)
{
    HWND hChild = GetWindow(hDlg, GW_CHILD);
    for (const TemplateControl& control : expected) {
        SCOPED_TRACE(testing::Message() << "control " << control.nId);
        ASSERT_NE(hChild, nullptr);
        EXPECT_EQ(static_cast<short>(GetDlgCtrlID(hChild)), control.nId);
        wchar_t szClass[64] = {};
        GetClassNameW(hChild, szClass, 64);
        EXPECT_EQ(lstrcmpiW(szClass, control.pszClass), 0)
            << Utf8(reinterpret_cast<const char16_t*>(szClass));
        if (control.pszText)
            EXPECT_EQ(Utf8(Text(hChild)), Utf8(control.pszText));
        const RECT actual = ClientRectOf(hChild);
        const RECT want = DialogUnits(hDlg, control.x, control.y, control.cx, control.cy);
        EXPECT_EQ(actual.left, want.left);
        EXPECT_EQ(actual.top, want.top);
        if (control.cy)
            EXPECT_EQ(actual.bottom, want.bottom);
        if (control.nId != IDC_VERZEICHNIS)
            EXPECT_EQ(actual.right, want.right);
        LONG nStyle = static_cast<LONG>(GetWindowLongPtrW(hChild, GWL_STYLE));
        // Dialogs give a bordered control the sunken edge of their three-dimensional look.
        if (GetWindowLongPtrW(hChild, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
            nStyle |= WS_BORDER;
        EXPECT_EQ(nStyle & control.nStyles, control.nStyles) << std::hex << nStyle;
        if (control.nId == IDC_VERZEICHNIS) {
            // The directory field gives the right end of its place to its folder button, the
            // next window: side by side, so neither paints over the other.
            const HWND hButton = GetWindow(hChild, GW_HWNDNEXT);
            ASSERT_NE(hButton, nullptr);
            EXPECT_EQ(GetDlgCtrlID(hButton), IDC_ORDNERKNOPF);
            EXPECT_EQ(Utf8(Text(hButton)), "...");
            const RECT button = ClientRectOf(hButton);
            EXPECT_LT(actual.right, button.left);
            EXPECT_EQ(button.right, want.right);
            EXPECT_EQ(button.top, want.top);
            EXPECT_EQ(button.bottom, want.bottom);
            EXPECT_TRUE(IsWindowVisible(hButton));
            // No tab stop of its own: the template's tab order stays; F4 opens the picker.
            EXPECT_EQ(GetWindowLongPtrW(hButton, GWL_STYLE) & WS_TABSTOP, 0);
            hChild = hButton;
        }
        hChild = GetWindow(hChild, GW_HWNDNEXT);
    }
    EXPECT_EQ(hChild, nullptr) << "more controls than expected";
}

// The dialog's client area is the template's size in dialog units.
inline void ExpectClientSize(HWND hDlg, int cx, int cy)
{
    RECT client{};
    GetClientRect(hDlg, &client);
    const RECT size = DialogUnits(hDlg, 0, 0, cx, cy);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);
}

// A top-level window that owns the dialogs and boxes of a test, hidden unless placed.
class OwnerWindow {
public:
    OwnerWindow()
        : m_hWnd(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr))
    {
    }
    // A visible one with a caption, placed on the screen (where its boxes open).
    OwnerWindow(int x, int y, int cx, int cy)
        : m_hWnd(CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, x, y,
                                 cx, cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr))
    {
    }
    ~OwnerWindow() { DestroyWindow(m_hWnd); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;

    HWND Handle() const { return m_hWnd; }

private:
    HWND m_hWnd;
};

// The tab order from the first tab stop: the ids GetNextDlgTabItem visits until it comes
// back to the first.
inline std::vector<int> TabOrder(HWND hDlg)
{
    std::vector<int> ids;
    const HWND hFirst = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    HWND hItem = hFirst;
    do {
        ids.push_back(GetDlgCtrlID(hItem));
        hItem = GetNextDlgTabItem(hDlg, hItem, FALSE);
    } while (hItem && hItem != hFirst && ids.size() < 50);
    return ids;
}

// What a message box showed.
struct BoxSeen {
    std::u16string strCaption;
    std::u16string strText;  // the texts of its static controls, joined by line breaks
    HICON hIcon = nullptr;   // the icon it showed
    int nDefaultId = 0;      // its default button
};

inline BoxSeen ReadBox(HWND hBox)
{
    BoxSeen seen;
    seen.strCaption = Text(hBox);
    for (HWND hChild = GetWindow(hBox, GW_CHILD); hChild;
         hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        wchar_t szClass[32] = {};
        GetClassNameW(hChild, szClass, 32);
        if (lstrcmpiW(szClass, L"Button") == 0) {
            // The default button is the one drawn as such (a box's DM_GETDEFID is not
            // always kept up to date).
            if ((GetWindowLongPtrW(hChild, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                seen.nDefaultId = GetDlgCtrlID(hChild);
            continue;
        }
        if (lstrcmpiW(szClass, L"Static") != 0)
            continue;
        if ((GetWindowLongPtrW(hChild, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            seen.hIcon = reinterpret_cast<HICON>(SendMessageW(hChild, STM_GETICON, 0, 0));
            continue;
        }
        const std::u16string strText = Text(hChild);
        if (!strText.empty())
            seen.strText += (seen.strText.empty() ? u"" : u"\n") + strText;
    }
    return seen;
}

// The id of the window's button that reads text; 0 when there is none.
inline int ButtonWithText(HWND hWnd, std::u16string_view text)
{
    for (HWND hChild = GetWindow(hWnd, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
        if (Text(hChild) == text)
            return GetDlgCtrlID(hChild);
    return 0;
}

// Presses a button of a box or dialog as a click would.
inline void Press(HWND hBox, int nId)
{
    PostMessageW(hBox, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hBox, nId)));
}

// Handles the thread's messages, as a dialog's loop would, until done() holds or nTimeoutMs
// have passed; then whether done() holds.
inline bool PumpUntil(const std::function<bool()>& done, DWORD nTimeoutMs = 5000)
{
    const ULONGLONG nEnd = GetTickCount64() + nTimeoutMs;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        if (GetTickCount64() >= nEnd)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Whether a window is a run's progress window (it has a progress bar).
inline bool IsProgressWindow(HWND hWnd)
{
    return FindWindowExW(hWnd, nullptr, PROGRESS_CLASSW, nullptr) != nullptr;
}

// While it lives, a timer looks for new dialogs and boxes owned by the watched window (or by
// a window it handed out before) and hands each to the next handler; a window without a handler left gets its default button
// pressed (No for the confirmations). Every box is read first (m_boxes). A run's progress
// window is no box: it goes to the progress handler at every look while it is open, and is
// left alone without one.
class ModalDriver {
public:
    explicit ModalDriver(HWND hOwner) : m_hOwner(hOwner)
    {
        s_pCurrent = this;
        m_nTimer = SetTimer(nullptr, 0, 25, &ModalDriver::OnTimer);
    }
    ~ModalDriver()
    {
        KillTimer(nullptr, m_nTimer);
        s_pCurrent = nullptr;
    }

    // The next window is handed to fn.
    void Then(std::function<void(HWND)> fn) { m_handlers.push_back(std::move(fn)); }
    // The next window is a box: press the button.
    void Answer(int nId)
    {
        Then([nId](HWND hBox) { Press(hBox, nId); });
    }
    void OnProgress(std::function<void(HWND)> fn) { m_onProgress = std::move(fn); }

    std::vector<BoxSeen> m_boxes;

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_pCurrent)
            s_pCurrent->Poll();
    }
    static BOOL CALLBACK FindOwned(HWND hWnd, LPARAM lParam)
    {
        auto* pThis = reinterpret_cast<ModalDriver*>(lParam);
        wchar_t szClass[16] = {};
        GetClassNameW(hWnd, szClass, 16);
        const HWND hOwner = GetWindow(hWnd, GW_OWNER);
        const bool bOwned = hOwner == pThis->m_hOwner || pThis->m_handled.count(hOwner);
        if (IsWindowVisible(hWnd) && lstrcmpW(szClass, L"#32770") == 0 && bOwned &&
            IsProgressWindow(hWnd)) {
            pThis->m_hProgress = hWnd;
            return TRUE;
        }
        if (IsWindowVisible(hWnd) && lstrcmpW(szClass, L"#32770") == 0 && bOwned &&
            !pThis->m_handled.count(hWnd)) {
            pThis->m_hFound = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    void Poll()
    {
        if (m_bBusy)
            return;
        std::erase_if(m_handled, [](HWND hWnd) { return !IsWindow(hWnd); });
        m_hFound = nullptr;
        m_hProgress = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), &ModalDriver::FindOwned,
                          reinterpret_cast<LPARAM>(this));
        if (m_hProgress && m_onProgress) {
            m_bBusy = true;
            m_onProgress(m_hProgress);
            m_bBusy = false;
        }
        if (!m_hFound)
            return;
        // A window is handed on once the keyboard focus is inside it, as a user would meet
        // it. Wine activates a new window through the X server: under load the window can be
        // found before that, and a focus event of the display arriving late (a window another
        // program just closed) can take the activation away again. The keyboard focus belongs
        // to the whole display, not to the test, so a window still without it after 100 ms is
        // brought to the front as the user's click would; its dialog then gives the focus
        // back to the control it chose. After a second it is handed on as it is.
        const HWND hFocus = GetFocus();
        if (!(hFocus && (hFocus == m_hFound || IsChild(m_hFound, hFocus)))) {
            ++m_nUnsettledPolls;
            if (m_nUnsettledPolls % 4 == 0)
                SetForegroundWindow(m_hFound);
            if (m_nUnsettledPolls < 40)
                return;
        }
        m_nUnsettledPolls = 0;
        // A box that has not closed yet is not handled twice; the boxes it owns are watched
        // too.
        m_handled.insert(m_hFound);
        m_bBusy = true;
        m_boxes.push_back(ReadBox(m_hFound));
        if (m_handlers.empty()) {
            const BoxSeen& seen = m_boxes.back();
            Press(m_hFound, seen.nDefaultId ? seen.nDefaultId : IDOK);
        } else {
            const std::function<void(HWND)> fn = std::move(m_handlers.front());
            m_handlers.pop_front();
            fn(m_hFound);
        }
        m_bBusy = false;
    }

    HWND m_hOwner;
    UINT_PTR m_nTimer = 0;
    std::deque<std::function<void(HWND)>> m_handlers;
    HWND m_hFound = nullptr;
    HWND m_hProgress = nullptr;
    std::function<void(HWND)> m_onProgress;
    std::set<HWND> m_handled;  // the windows handed out that are still open
    bool m_bBusy = false;
    int m_nUnsettledPolls = 0;  // polls that found a window without the focus yet
    static inline ModalDriver* s_pCurrent = nullptr;
};

}  // namespace win32test
