// Change notifications of a folder, settled on a thread of their own.
#include "win32/FolderWatch.h"

namespace {
// Names that come and go, and writes (a new modification time among them).
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE;
}  // namespace

FolderWatch::FolderWatch(HWND hWnd, UINT nMsg, DWORD nSettleMs)
    : m_hWnd(hWnd), m_nMsg(nMsg), m_nSettleMs(nSettleMs)
{
}

FolderWatch::~FolderWatch()
{
    Stop();
}

void FolderWatch::Stop()
{
    ++m_nWatch;
    if (!m_thread.joinable())
        return;
    SetEvent(m_hStop);
    m_thread.join();
    CloseHandle(m_hStop);
    m_hStop = nullptr;
}

WPARAM FolderWatch::Watch(std::u16string_view dir)
{
    Stop();
    if (dir.empty())
        return m_nWatch;
    const std::u16string strDir(dir);
    const HANDLE hChange = FindFirstChangeNotificationW(
        reinterpret_cast<const wchar_t*>(strDir.c_str()), FALSE, kWatchedChanges);
    if (hChange == INVALID_HANDLE_VALUE)
        return m_nWatch;
    m_hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_hStop) {
        FindCloseChangeNotification(hChange);
        return m_nWatch;
    }
    m_thread =
        std::thread(&FolderWatch::Loop, hChange, m_hStop, m_hWnd, m_nMsg, m_nWatch, m_nSettleMs);
    return m_nWatch;
}

void FolderWatch::Loop(HANDLE hChange, HANDLE hStop, HWND hWnd, UINT nMsg, WPARAM nWatch,
                       DWORD nSettleMs)
{
    const HANDLE handles[2] = {hStop, hChange};
    bool bPending = false;
    for (;;) {
        // Waiting for the first change of a burst, then for the burst to pause.
        const DWORD nWait =
            WaitForMultipleObjects(2, handles, FALSE, bPending ? nSettleMs : INFINITE);
        if (nWait == WAIT_OBJECT_0 + 1) {
            bPending = true;
            if (!FindNextChangeNotification(hChange)) {
                // The folder itself has gone: the window lists it once more and says so.
                PostMessageW(hWnd, nMsg, nWatch, 0);
                break;
            }
        } else if (nWait == WAIT_TIMEOUT && bPending) {
            bPending = false;
            PostMessageW(hWnd, nMsg, nWatch, 0);
        } else {
            break;  // stopped, or the watch failed (the folder went away)
        }
    }
    FindCloseChangeNotification(hChange);
}
