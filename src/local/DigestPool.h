#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Worker threads the digests hand their reading and hashing to. Workers get a job (a path or
// a block to hash) and give back text; they never touch the window, the table or a stop token.
// The caller owns the pool for as long as its runs use it: the window for its life, the command
// line for one command.
class DigestPool {
public:
    // A job is called once: with false on a worker, or with true when the pool is destroyed
    // before a worker took it, so that whoever waits for it is told and does not wait forever.
    using Job = std::function<void(bool cancelled)>;

    explicit DigestPool(int threads);
    // Ends every job not begun (called with true, on this thread) and waits for those running.
    ~DigestPool();
    DigestPool(const DigestPool&) = delete;
    DigestPool& operator=(const DigestPool&) = delete;

    void Submit(Job job);
    int Threads() const { return static_cast<int>(m_workers.size()); }

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_closing = false;
    std::vector<std::thread> m_workers;
};

// The number of processors this process may run on (at least 1).
int CoreCount();

// A pool of that many workers; none for 1 (or less), where every digest runs on the calling
// thread alone.
std::unique_ptr<DigestPool> MakeDigestPool(int threads);

// Waits on the calling thread until ready() holds (tested with lock held). It looks again about
// every 10 ms as well, since a stop requested changes ready() without notifying anyone.
void WaitUntilReady(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                    const std::function<bool()>& ready);
