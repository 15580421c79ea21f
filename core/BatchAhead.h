// Work per record done a little ahead of a job's pass, on a second thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory_resource>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/OsLayer.h"

// Prepares the items 0 .. n-1 of a job's pass into slots, in batches, on a thread of its own:
// what each item needs before the job acts on it (a date read from a name, a file's status, a
// new name) is ready when the job asks for it, and the job meanwhile acts on the items before.
// The job waits only when it catches up; then it prepares batches itself instead of waiting,
// so that a job faster than the preparing (a preview) spreads the work over both threads.
// An item is prepared at most nWindow items (rounded up to whole batches) before the job asks
// for it.
//
// Without bThread, or with fewer items than a thread is worth, the job prepares each item
// itself when it asks for it. prepare(i, slot, bAhead) is called on either thread, for each
// item once, bAhead true on the thread of its own, and must fill every field of the slot it
// uses: a slot is reused for later items.
// It may read what the job does not change before it reaches item i, and change what of
// item i the job looks at only once it has it prepared.
template <class Slot>
class BatchAhead {
public:
    BatchAhead(size_t nCount, bool bThread, std::function<void(size_t, Slot&, bool)> prepare,
               size_t nWindow = kDefaultWindow)
        : m_nCount(nCount),
          m_prepare(std::move(prepare)),
          m_nBatches(std::max<size_t>(2, (nWindow + kBatch - 1) / kBatch)),
          m_nCapacity(m_nBatches * kBatch)
    {
        m_slots.resize(1);
        if (!bThread || nCount < kMinForThread)
            return;
        m_slots.resize(m_nCapacity);
        m_readyBatch.assign(m_nBatches, 0);
        try {
            m_thread = std::thread(&BatchAhead::Work, this);
        } catch (const std::system_error&) {
            m_slots.resize(1);  // no thread to be had: the job prepares each item itself
        }
    }
    ~BatchAhead()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_bQuit = true;
        }
        m_released.notify_one();
        m_thread.join();
    }
    BatchAhead(const BatchAhead&) = delete;
    BatchAhead& operator=(const BatchAhead&) = delete;

    // Item i, asked for in order; its slot stays the job's until it asks for the next batch.
    Slot& Get(size_t i)
    {
        if (!m_thread.joinable()) {
            m_prepare(i, m_slots[0], false);
            return m_slots[0];
        }
        if (i % kBatch == 0)
            Enter(i / kBatch);
        return m_slots[i % m_nCapacity];
    }

    // Whether Get(i), for the next item the job asks for, has it at once: prepared already,
    // or prepared by the job itself where there is no thread.
    bool Ready(size_t i)
    {
        if (!m_thread.joinable() || i % kBatch != 0)
            return true;
        const std::lock_guard lock(m_mutex);
        const size_t b = i / kBatch;
        return m_readyBatch[b % m_nBatches] == b + 1;
    }

    static constexpr size_t kBatch = 64;
    // By default the worker may run up to 4,096 items ahead. A set-date run over 100,000 files
    // reading statuses ahead of its writes took 0.672 s with a window of 256 items and 0.601 s
    // with one of 8,192 (cli-bench, 7 pairs in the same rounds; 1.60 and 1.45 times the floor);
    // 4,096 measured like 8,192 in a shorter comparison.
    static constexpr size_t kDefaultWindow = 4096;

private:
    static constexpr size_t kMinForThread = 32;

    // Prepares batch b into its slots and marks it ready; called without the lock, for a
    // batch the caller has claimed.
    void PrepareBatch(size_t b, bool bAhead)
    {
        const size_t nEnd = std::min(m_nCount, (b + 1) * kBatch);
        for (size_t i = b * kBatch; i < nEnd; ++i) m_prepare(i, m_slots[i % m_nCapacity], bAhead);
        {
            const std::lock_guard lock(m_mutex);
            m_readyBatch[b % m_nBatches] = b + 1;
        }
        m_ready.notify_one();
    }

    // Under the lock: a batch is left to claim within the window the job allows.
    bool CanClaim() const
    {
        return m_nNextClaim * kBatch < m_nCount && m_nNextClaim < m_nReleased + m_nBatches;
    }

    // Under the lock: the worker, once it has filled the window, waits until half of it is
    // free again (or all that is left to claim), and then claims batch after batch. Woken for
    // every batch the job released, it cost the job's thread a wake-up call per 64 items: a
    // rename run over 100,000 files made 4,383 futex calls, now 275, its preview 1,706, now
    // 474 (0.56-0.63 of its floor instead of 0.66 at the command line, two rounds).
    bool WorkerMayGo() const
    {
        const size_t nFree = m_nReleased + m_nBatches - m_nNextClaim;
        const size_t nLeft = (m_nCount + kBatch - 1) / kBatch - m_nNextClaim;
        return CanClaim() && (nFree >= m_nBatches / 2 || nFree >= nLeft);
    }

    // The job enters batch b: the batches before it are done with, so their slots may be
    // filled again. Until batch b is ready the job prepares the next unclaimed batch itself
    // (batch b, when the worker has not claimed it yet).
    void Enter(size_t b)
    {
        std::unique_lock lock(m_mutex);
        m_nReleased = b;
        if (m_bWorkerWaiting && WorkerMayGo())
            m_released.notify_one();
        while (m_readyBatch[b % m_nBatches] != b + 1) {
            if (!CanClaim()) {
                m_ready.wait(lock);
                continue;
            }
            const size_t nClaimed = m_nNextClaim++;
            lock.unlock();
            PrepareBatch(nClaimed, false);
            lock.lock();
        }
    }

    void Work()
    {
        for (;;) {
            size_t nClaimed = 0;
            {
                std::unique_lock lock(m_mutex);
                if (!CanClaim()) {
                    m_bWorkerWaiting = true;
                    m_released.wait(lock, [&] {
                        return m_bQuit || m_nNextClaim * kBatch >= m_nCount || WorkerMayGo();
                    });
                    m_bWorkerWaiting = false;
                }
                if (m_bQuit || !CanClaim())
                    return;
                nClaimed = m_nNextClaim++;
            }
            PrepareBatch(nClaimed, true);
        }
    }

    const size_t m_nCount;
    const std::function<void(size_t, Slot&, bool)> m_prepare;
    const size_t m_nBatches;
    const size_t m_nCapacity;
    // Batch b in the slots from (b % m_nBatches) * kBatch on. A large window's slots come in
    // huge pages (LargeArrayMemory): one fault instead of one per 4 KB page.
    std::pmr::vector<Slot> m_slots{&LargeArrayMemory()};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ready;     // a batch is ready
    std::condition_variable m_released;  // the job is done with more, or ends
    // Guarded by m_mutex:
    std::vector<size_t> m_readyBatch;  // per batch slot: 1 + the batch prepared in it
    size_t m_nNextClaim = 0;           // the first batch neither thread has taken on
    size_t m_nReleased = 0;            // batches the job is done with
    bool m_bWorkerWaiting = false;     // the worker waits for room in the window (WorkerMayGo)
    bool m_bQuit = false;
};

// How many operations a job's batch may hold: as many as the system did in about a tenth of a
// second in the batch before, at most nMost. A job that cannot ask about going on while it
// does a batch (SetDateSink::GoOn is asked as the job decides on each file, before its batch
// is written) so answers its progress window and its "Abbrechen" within that time also where
// each write takes milliseconds (a network share), and writes large batches where they take
// microseconds.
class BatchPace {
public:
    BatchPace(size_t nFirst, size_t nMost) : m_nLimit(std::min(nFirst, nMost)), m_nMost(nMost) {}

    size_t Limit() const { return m_nLimit; }
    size_t Most() const { return m_nMost; }

    // A batch of nDone operations took from start until now.
    void Done(size_t nDone, std::chrono::steady_clock::time_point start)
    {
        if (nDone == 0)
            return;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto nNanoseconds = std::max<int64_t>(
            1, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
        const double fFit = static_cast<double>(nDone) * 1e8 / static_cast<double>(nNanoseconds);
        m_nLimit = static_cast<size_t>(std::clamp(fFit, 1.0, static_cast<double>(m_nMost)));
    }

private:
    size_t m_nLimit;
    const size_t m_nMost;
};
