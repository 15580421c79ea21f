// Work done on a thread of its own for a window: one piece at a time, in the order given, and
// what follows each piece run back on the window's thread, called there by a message the
// thread posts to the window.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/WindowsApi.h"

class BackgroundWork {
public:
    BackgroundWork() = default;
    // Waits for the piece being worked on; the pieces waiting and every done not yet called
    // are dropped.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // The window told of finished work, by nMsg posted to it; its procedure then calls
    // RunDone. Null: none, and no done is ever called (the window is gone).
    void SetWindow(HWND hWnd, UINT nMsg);

    // Runs work on the thread, then done on the window's thread.
    void Run(std::function<void()> work, std::function<void()> done);

    // On the window's thread, for the message: calls the dones of the work finished since.
    void RunDone();

private:
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_waiting;
    std::deque<std::function<void()>> m_done;
    HWND m_hWnd = nullptr;
    UINT m_nMsg = 0;
    bool m_bStop = false;
    std::thread m_thread;
};
