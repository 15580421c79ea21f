// Watches one folder for what other programs do to it: files added, removed or renamed, and
// files written or given another modification time. A burst of such changes is told once,
// after it has paused for the settle time, by a message posted to a window.
#pragma once

#include <string>
#include <string_view>
#include <thread>

#include "platform/WindowsApi.h"

class FolderWatch {
public:
    // Changes are told by nMsg posted to hWnd, with the watch's number as wParam.
    FolderWatch(HWND hWnd, UINT nMsg, DWORD nSettleMs = 300);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches dir instead of the folder watched so far; an empty text or a folder that cannot
    // be watched watches none. Returns the new watch's number: a message with another number
    // belongs to an earlier watch and is to be ignored.
    WPARAM Watch(std::u16string_view dir);
    // Whether a message's wParam belongs to the watch now.
    bool IsCurrent(WPARAM nWatch) const { return nWatch == m_nWatch; }
    // Tells the window once more, as for a change now.
    void Repeat() const { PostMessageW(m_hWnd, m_nMsg, m_nWatch, 0); }
    // Watches nothing any more.
    void Stop();

private:
    static void Loop(HANDLE hChange, HANDLE hStop, HWND hWnd, UINT nMsg, WPARAM nWatch,
                     DWORD nSettleMs);

    const HWND m_hWnd;
    const UINT m_nMsg;
    const DWORD m_nSettleMs;
    WPARAM m_nWatch = 0;
    HANDLE m_hStop = nullptr;
    std::thread m_thread;
};
