#include "local/DigestPool.h"

#include <sched.h>

#include <chrono>
#include <memory>

#include "base/EventPump.h"

namespace {
int g_threads = 0;  // 0: one per core
std::unique_ptr<DigestPool> g_shared;
}  // namespace

DigestPool::DigestPool(int threads) {
    for (int i = 0; i < threads; ++i)
        m_workers.emplace_back([this] { Work(); });
}

DigestPool::~DigestPool() {
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

void DigestPool::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void DigestPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_closing)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

DigestPool* DigestPool::Shared() {
    const int threads = DigestThreads();
    if (threads <= 1) {
        g_shared.reset();
        return nullptr;
    }
    if (!g_shared || g_shared->Threads() != threads)
        g_shared = std::make_unique<DigestPool>(threads);
    return g_shared.get();
}

int CoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

int DigestThreads() {
    return g_threads > 0 ? g_threads : CoreCount();
}

void SetDigestThreads(int threads) {
    g_threads = threads > 0 ? threads : 0;
}

void WaitLettingEventsRun(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                          const std::function<bool()>& ready) {
    while (!changed.wait_for(lock, std::chrono::milliseconds(10), ready)) {
        lock.unlock();
        PumpEvents();
        lock.lock();
    }
}
