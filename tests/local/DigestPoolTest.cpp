#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Gcc12Restrict.h"
#include "local/BlockHashes.h"
#include "local/DigestPool.h"
#include "local/Md5Method.h"
#include "local/OrderedDigests.h"
#include "support/TempDir.h"

namespace {
using namespace std::chrono_literals;

// A pool of one worker held busy until the gate opens (ten seconds at most), so every job
// submitted meanwhile stays queued. Destroy() runs the pool's destructor on a thread of its own:
// it waits for the held worker, but must end the queued jobs at once.
class BusyPool {
public:
    BusyPool() : m_pool(std::make_unique<DigestPool>(1)) {
        m_pool->Submit([this](bool) {
            m_started.set_value();
            m_gate.get_future().wait_for(10s);
        });
        m_started.get_future().wait();
    }
    ~BusyPool() {
        Open();
        if (m_destroyer.joinable())
            m_destroyer.join();
    }

    DigestPool& Pool() { return *m_pool; }
    void Destroy() {
        m_destroyer = std::thread([this] { m_pool.reset(); });
    }
    void Open() {
        std::call_once(m_opened, [this] { m_gate.set_value(); });
    }

private:
    std::promise<void> m_started;
    std::promise<void> m_gate;
    std::once_flag m_opened;
    std::thread m_destroyer;
    // Last, so that it ends first: its worker still uses the promises until it is joined.
    std::unique_ptr<DigestPool> m_pool;
};

// Whether the future is ready within the time.
template <typename Result>
bool ReturnsWithin(std::future<Result>& done, std::chrono::milliseconds limit) {
    return done.wait_for(limit) == std::future_status::ready;
}

// A thread that hangs is left to hang: ending what it waits on, or waiting for it, would hang the
// test too. Only a failing test gets here.
template <typename Result>
void Abandon(std::future<Result> hanging) {
    static_cast<void>(new std::future<Result>(std::move(hanging)));
}
}  // namespace

TEST(DigestPool, DestroyedPoolEndsEveryQueuedJobOnceAsCancelled) {
    std::mutex mutex;
    std::vector<bool> calls;
    {
        BusyPool busy;
        for (int i = 0; i < 5; ++i)
            busy.Pool().Submit([&](bool cancelled) {
                std::lock_guard lock(mutex);
                calls.push_back(cancelled);
            });
        busy.Destroy();
        // The queued jobs are ended while the worker still holds its own: none of them ran on it.
        const auto until = std::chrono::steady_clock::now() + 5s;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (calls.size() == 5 || std::chrono::steady_clock::now() > until)
                    break;
            }
            std::this_thread::sleep_for(1ms);
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(calls, std::vector<bool>(5, true));
    }
    EXPECT_EQ(calls.size(), 5u) << "a job was called twice or once more after the pool ended";
}

TEST(DigestPool, BlockWaiterWakesWhenThePoolDropsItsBlocks) {
    TempDir dir;
    const std::string path = dir.Write("three.bin", std::string(3000000, 'q'));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    BusyPool busy;
    auto hashes = std::make_unique<BlockHashes>(busy.Pool(), fd, 3000000, Md5Method::Shared());
    auto next = std::async(std::launch::async, [waiter = hashes.get()] { return waiter->Next(); });
    EXPECT_FALSE(ReturnsWithin(next, 50ms)) << "the block came back before any worker was free";
    busy.Destroy();
    if (!ReturnsWithin(next, 5000ms)) {
        Abandon(std::move(next));
        static_cast<void>(hashes.release());
        FAIL() << "the waiter hangs on a block its pool dropped";
    }
    EXPECT_EQ(next.get(), std::nullopt) << "a dropped block counts as unread";
    hashes.reset();
    close(fd);
}

TEST(DigestPool, OrderedDigestsEndsWhenThePoolDroppedItsRows) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        // A GCC 12 false positive at -O3 (see base/Gcc12Restrict.h).
        DOVREX_GCC12_RESTRICT_OFF
        files.push_back(dir.Write("f" + std::to_string(i), std::string(100 + i, 'x')));
        DOVREX_GCC12_RESTRICT_ON
    }
    BusyPool busy;
    auto measured = std::make_unique<OrderedDigests>(
        RunContext{nullptr, &busy.Pool()}, static_cast<int>(files.size()),
        [&files](int row) { return std::optional(files[static_cast<std::size_t>(row)]); });
    // The first row is measured on the calling thread, the others wait in the pool's queue.
    EXPECT_EQ(measured->Size(0), "100");
    busy.Destroy();
    auto ended = std::async(std::launch::async, [owned = std::move(measured)]() mutable { owned.reset(); });
    if (!ReturnsWithin(ended, 5000ms)) {
        Abandon(std::move(ended));
        FAIL() << "the rows' owner waits for rows no worker will take";
    }
}
