#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads the digests hand their reading and hashing to. Workers get a job (a path or
// a block to hash) and give back text; they never touch the window, the table or StopFlag.
class DigestPool {
public:
    explicit DigestPool(int threads);
    // Drops the jobs not begun and waits for those running.
    ~DigestPool();
    DigestPool(const DigestPool&) = delete;
    DigestPool& operator=(const DigestPool&) = delete;

    void Submit(std::function<void()> job);
    int Threads() const { return static_cast<int>(m_workers.size()); }

    // The pool the digests share, with DigestThreads() workers; nullptr when that is 1, and
    // every digest then runs on the calling thread alone. Call it on the window's thread.
    static DigestPool* Shared();

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_closing = false;
    std::vector<std::thread> m_workers;
};

// The number of processors this process may run on (at least 1).
int CoreCount();
// Worker threads for the digests: the number of cores unless set. 1 digests one file at a time
// on the calling thread; a value below 1 goes back to the default. Set it while no digest runs.
int DigestThreads();
void SetDigestThreads(int threads);

// Waits on the window's thread until ready() holds (tested with lock held), letting window
// events run about every 10 ms meanwhile, as the one-thread digest did between its reads.
void WaitLettingEventsRun(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                          const std::function<bool()>& ready);
