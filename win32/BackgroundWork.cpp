// The job dialogs' thread for previews.
#include "win32/BackgroundWork.h"

// Runs queued work piece by piece on a thread that the first Run starts. Loop takes a piece from
// m_waiting, works on it, moves its done to m_done and posts the message on which RunDone calls
// it. m_mutex guards both queues, the window and the stop flag. The destructor joins outside the
// lock, because Loop needs the lock to see the flag.
BackgroundWork::~BackgroundWork()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        m_hWnd = nullptr;
        m_waiting.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundWork::SetWindow(HWND hWnd, UINT nMsg)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_hWnd = hWnd;
    m_nMsg = nMsg;
    if (!hWnd)
        m_done.clear();
}

void BackgroundWork::Run(std::function<void()> work, std::function<void()> done)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.emplace_back(std::move(work), std::move(done));
        if (!m_thread.joinable())
            m_thread = std::thread(&BackgroundWork::Loop, this);
    }
    m_wake.notify_all();
}

void BackgroundWork::Loop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this]() { return m_bStop || !m_waiting.empty(); });
        if (m_bStop)
            return;
        auto [work, done] = std::move(m_waiting.front());
        m_waiting.pop_front();
        // Run and SetWindow need the lock too and would otherwise block for as long as the work
        // takes.
        lock.unlock();
        work();
        // What the work held goes here, away from the window.
        work = nullptr;
        lock.lock();
        // The window may have gone while the work ran; its done is then dropped.
        if (m_hWnd) {
            m_done.push_back(std::move(done));
            PostMessageW(m_hWnd, m_nMsg, 0, 0);
        }
    }
}

void BackgroundWork::RunDone()
{
    for (;;) {
        std::function<void()> done;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_done.empty() || !m_hWnd)
                return;
            done = std::move(m_done.front());
            m_done.pop_front();
        }
        // Unlocked: a done may start more work.
        done();
    }
}
