#include "local/BlockHashes.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "local/Digest.h"
#include "local/DigestIo.h"
#include "local/DigestPool.h"

namespace {
enum class SlotState { Idle, Busy, Done, Failed };

struct Slot {
    std::unique_ptr<unsigned char[]> buffer;
    SlotState state = SlotState::Idle;
    std::string hash;
    int readError = 0;  // errno of a failed read
};
}  // namespace

struct BlockHashes::Shared {
    int fd = -1;
    std::int64_t size = 0;
    const Md5Method* md5 = nullptr;  // the owner's, kept until every job has finished with it
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    int inFlight = 0;
    bool cancelled = false;
};

BlockHashes::BlockHashes(DigestPool& pool, int fd, std::int64_t size, const Md5Method& md5,
                         ProgressSink* sink)
    : m_pool(pool), m_sink(sink), m_md5(md5), m_shared(std::make_shared<Shared>()) {
    m_shared->fd = fd;
    m_shared->size = size;
    m_shared->md5 = &m_md5;
    m_blocks = (size + kDigestBlockSize - 1) / kDigestBlockSize;
    // Two blocks per worker keep every worker busy while the chain catches up; a megabyte each.
    const auto window = static_cast<std::int64_t>(std::min(2 * pool.Threads(), 16));
    m_shared->slots.resize(static_cast<std::size_t>(std::min(window, m_blocks)));
    for (std::size_t slot = 0; slot < m_shared->slots.size(); ++slot)
        Start(slot, static_cast<std::int64_t>(slot));
}

BlockHashes::~BlockHashes() {
    std::unique_lock lock(m_shared->mutex);
    m_shared->cancelled = true;
    m_shared->changed.wait(lock, [this] { return m_shared->inFlight == 0; });
}

void BlockHashes::Start(std::size_t slot, std::int64_t block) {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->slots[slot].state = SlotState::Busy;
        ++m_shared->inFlight;
    }
    m_pool.Submit([shared = m_shared, slot, block](bool dropped) {
        unsigned char* buffer = nullptr;
        {
            std::lock_guard lock(shared->mutex);
            if (dropped || shared->cancelled) {
                // A block the pool dropped counts as unread: the digest ends, nobody waits on.
                if (dropped) {
                    shared->slots[slot].state = SlotState::Failed;
                    shared->slots[slot].readError = 0;
                }
                --shared->inFlight;
                shared->changed.notify_all();
                return;
            }
            auto& own = shared->slots[slot].buffer;
            if (!own)
                own = std::make_unique_for_overwrite<unsigned char[]>(
                    static_cast<std::size_t>(kDigestBlockSize));
            buffer = own.get();
        }
        // The slot is this job's alone until it is marked done.
        const std::int64_t offset = block * kDigestBlockSize;
        const auto length = static_cast<std::size_t>(std::min(kDigestBlockSize, shared->size - offset));
        const ssize_t got = ReadBlockAt(shared->fd, buffer, length, offset);
        const int readError = got < 0 ? errno : 0;
        std::string hash;
        if (got >= 0)
            hash = shared->md5->LowerHex(buffer, static_cast<std::size_t>(got));
        std::lock_guard lock(shared->mutex);
        Slot& done = shared->slots[slot];
        done.state = got >= 0 ? SlotState::Done : SlotState::Failed;
        done.hash = std::move(hash);
        done.readError = readError;
        --shared->inFlight;
        shared->changed.notify_all();
    });
}

std::optional<std::string> BlockHashes::Next() {
    if (m_next >= m_blocks)
        return std::nullopt;
    const auto slot = static_cast<std::size_t>(m_next % static_cast<std::int64_t>(m_shared->slots.size()));
    std::unique_lock lock(m_shared->mutex);
    Slot& s = m_shared->slots[slot];
    WaitOfferingTurns(
        lock, m_shared->changed, [&s] { return s.state == SlotState::Done || s.state == SlotState::Failed; },
        m_sink);
    if (s.state == SlotState::Failed) {
        m_readError = s.readError;
        return std::nullopt;
    }
    std::string hash = std::move(s.hash);
    s.state = SlotState::Idle;
    lock.unlock();
    const std::int64_t following = m_next + static_cast<std::int64_t>(m_shared->slots.size());
    if (following < m_blocks)
        Start(slot, following);
    ++m_next;
    return hash;
}
