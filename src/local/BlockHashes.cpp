#include "local/BlockHashes.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "local/Digest.h"
#include "local/DigestPool.h"
#include "local/LaneBlocks.h"

namespace {
enum class SlotState { Idle, Busy, Done };

// One run of consecutive blocks, read and hashed together by one worker.
struct Slot {
    SlotState state = SlotState::Idle;
    bool dropped = false;  // the pool ended before a worker took it
    std::vector<LaneBlockHash> hashes;
};
}  // namespace

struct BlockHashes::Shared {
    int fd = -1;
    std::int64_t size = 0;
    std::int64_t runBlocks = 1;
    std::int64_t blocks = 0;
    const Md5Method* md5 = nullptr;  // the owner's, kept until every job has finished with it
    const StopToken* stop = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    int inFlight = 0;
    bool cancelled = false;
};

BlockHashes::BlockHashes(DigestPool& pool, int fd, std::int64_t size, const Md5Method& md5,
                         const StopToken* stop)
    : m_pool(pool), m_md5(md5), m_shared(std::make_shared<Shared>()) {
    m_shared->stop = stop;
    m_blocks = (size + kDigestBlockSize - 1) / kDigestBlockSize;
    m_runBlocks = BlocksPerLaneRun();
    m_runs = (m_blocks + m_runBlocks - 1) / m_runBlocks;
    m_shared->fd = fd;
    m_shared->size = size;
    m_shared->runBlocks = m_runBlocks;
    m_shared->blocks = m_blocks;
    m_shared->md5 = &m_md5;
    // Two runs per worker keep every worker busy while the chain catches up. The buffers are the
    // workers' own, so a run waiting in the queue holds no memory.
    const auto window = static_cast<std::int64_t>(std::min(2 * pool.Threads(), 16));
    m_shared->slots.resize(static_cast<std::size_t>(std::min(window, m_runs)));
    for (std::size_t slot = 0; slot < m_shared->slots.size(); ++slot)
        Start(slot, static_cast<std::int64_t>(slot));
}

BlockHashes::~BlockHashes() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->cancelled = true;
    m_shared->changed.wait(lock, [this] { return m_shared->inFlight == 0; });
}

void BlockHashes::Start(std::size_t slot, std::int64_t run) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->slots[slot].state = SlotState::Busy;
        ++m_shared->inFlight;
    }
    m_pool.Submit([shared = m_shared, slot, run](bool dropped) {
        {
            std::lock_guard lock(shared->mutex);
            if (dropped || shared->cancelled) {
                // A run the pool dropped counts as unread: the digest ends, nobody waits on.
                shared->slots[slot].state = SlotState::Done;
                shared->slots[slot].dropped = dropped;
                --shared->inFlight;
                shared->changed.notify_all();
                return;
            }
        }
        // The slot is this job's alone until it is marked done.
        const std::int64_t first = run * shared->runBlocks;
        std::vector<LaneBlockHash> hashes =
            HashBlockRun(shared->fd, shared->size, first,
                         static_cast<int>(std::min(shared->runBlocks, shared->blocks - first)), *shared->md5,
                         shared->stop);
        std::lock_guard lock(shared->mutex);
        Slot& done = shared->slots[slot];
        done.state = SlotState::Done;
        done.hashes = std::move(hashes);
        --shared->inFlight;
        shared->changed.notify_all();
    });
}

std::optional<std::string> BlockHashes::Next() {
    if (m_next >= m_blocks)
        return std::nullopt;
    const std::int64_t run = m_next / m_runBlocks;
    const auto slot = static_cast<std::size_t>(run % static_cast<std::int64_t>(m_shared->slots.size()));
    const auto index = static_cast<std::size_t>(m_next % m_runBlocks);
    std::unique_lock lock(m_shared->mutex);
    Slot& s = m_shared->slots[slot];
    const StopToken* stop = m_shared->stop;
    WaitUntilReady(lock, m_shared->changed, [&s, stop] {
        return s.state == SlotState::Done || (stop != nullptr && stop->Requested());
    });
    if (s.state != SlotState::Done) {
        m_readError = 0;
        return std::nullopt;
    }
    if (s.dropped || index >= s.hashes.size() || s.hashes[index].readFailed) {
        m_readError = s.dropped || index >= s.hashes.size() ? 0 : s.hashes[index].readError;
        return std::nullopt;
    }
    std::string hash = std::move(s.hashes[index].hex);
    ++m_next;
    if (m_next % m_runBlocks != 0 && m_next < m_blocks)
        return hash;
    s.state = SlotState::Idle;
    s.hashes.clear();
    lock.unlock();
    const std::int64_t following = run + static_cast<std::int64_t>(m_shared->slots.size());
    if (following < m_runs)
        Start(slot, following);
    return hash;
}
