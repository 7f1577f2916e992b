#include "local/DigestPool.h"

#include <sched.h>

#include <chrono>

#include "local/FolderHandleCache.h"

DigestPool::DigestPool(int threads) {
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { Work(); });
}

DigestPool::~DigestPool() {
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    for (Job& job : dropped)
        job(true);
    for (auto& worker : m_workers)
        worker.join();
}

void DigestPool::Submit(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DigestPool::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_closing)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // A job is a few rows: the folder held for them is let go with it, so a folder renamed
        // or replaced meanwhile is looked up afresh, and none stays open once the work is done.
        const FolderHandleCache::Scope lookups;
        job(false);
    }
}

int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

std::unique_ptr<DigestPool> MakeDigestPool(int threads) {
    if (threads <= 1)
        return nullptr;
    return std::make_unique<DigestPool>(threads);
}

void WaitUntilReady(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                    const std::function<bool()>& ready) {
    while (!changed.wait_for(lock, std::chrono::milliseconds(10), ready)) {
    }
}
