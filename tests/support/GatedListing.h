// A layer that holds every listing of a folder until the test releases it, and counts them:
// for the tests of previews built away from the window (a burst of changes while one listing
// waits, a dialog closed during a build).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/OsLayer.h"

class GatedOs : public OsLayerWrapper {
public:
    GatedOs() : OsLayerWrapper(SystemOsLayer()) {}

    OsError ListDirectory(DirHandle& dir, const std::function<void(DirEntry&)>& sink) override
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_nListings;
            // Never for ever: a test that fails must not hang.
            m_released.wait_for(lock, std::chrono::seconds(10), [this]() { return m_bOpen; });
        }
        return m_target.ListDirectory(dir, sink);
    }
    void Release()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_released.notify_all();
    }
    int Listings()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_nListings;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_bOpen = false;
    int m_nListings = 0;
};
