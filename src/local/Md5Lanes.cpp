/*
 * Collects MD5 jobs, each a tag and a list of byte parts, and hashes them all on Run, reporting
 * each digest with its tag through done. The OpenSSL path takes the jobs one by one in the order
 * added; the vector paths give each lane the next job as it frees up, so digests may come out in
 * another order. Each lane hashes its current part's whole blocks where they lie, and stages
 * blocks that span parts and the padded end in its own buffer. Run empties the batch, and the
 * parts' bytes must stay valid until it returns.
 */
#include "local/Md5Lanes.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "local/Md5Kernels.h"

namespace {
constexpr std::size_t kBlock = 64;

// A path the processor lacks is never run: it leaves OpenSSL.
Md5Path Runnable(Md5Path path) {
    // An unsupported path becomes OpenSSL, and the lane width follows the path actually used.
    return Md5PathSupported(path) ? path : Md5Path::OpenSsl;
}
}  // namespace

Md5Lanes::Md5Lanes(const Md5Method& md5, Md5Path path)
    : m_md5(md5), m_path(Runnable(path)), m_width(Md5PathLanes(m_path)) {}

void Md5Lanes::Add(std::size_t tag, const Md5Part* parts, std::size_t count) {
    // The job's full length is summed now, for the padding its last block needs.
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < count; ++i)
        length += parts[i].size;
    m_jobs.push_back({tag, m_parts.size(), count, length});
    // Only the part descriptions are copied; the bytes are read from part.data during Run.
    m_parts.insert(m_parts.end(), parts, parts + count);
}

void Md5Lanes::Add(std::size_t tag, const void* data, std::size_t size) {
    const Md5Part part{data, size};
    Add(tag, &part, 1);
}

void Md5Lanes::Run(const Done& done) {
    if (m_path == Md5Path::OpenSsl) {
        for (const Job& job : m_jobs) {
            unsigned char digest[16];
            const bool made = m_md5.DigestParts(m_parts.data() + job.firstPart, job.partCount, digest);
            // A failed digest reaches done as a null pointer.
            done(job.tag, made ? digest : nullptr);
        }
    } else {
        RunLanes(done);
    }
    // The batch is emptied after every Run, so the next one starts with no jobs.
    m_jobs.clear();
    m_parts.clear();
    m_nextJob = 0;
}

void Md5Lanes::RunLanes(const Done& done) {
    // Each lane takes a job in turn; with fewer jobs than lanes the rest start idle.
    for (int lane = 0; lane < m_width; ++lane)
        Start(lane);
    const unsigned char* blocks[kMaxWidth];
    for (;;) {
        // As many blocks as every busy lane has at hand; an idle lane hashes a busy one's bytes
        // into a state nobody reads.
        std::size_t count = std::numeric_limits<std::size_t>::max();
        int firstBusy = -1;
        for (int lane = 0; lane < m_width; ++lane) {
            if (!m_lanes[lane].busy)
                continue;
            const Blocks ready = Prepare(m_lanes[lane]);
            blocks[lane] = ready.first;
            // The kernel can take only as many blocks as the shortest busy lane has ready: a lane
            // with 10 blocks in place and one with 2 staged give 2.
            count = std::min(count, ready.count);
            if (firstBusy < 0)
                firstBusy = lane;
        }
        // No lane busy means every job has been reported.
        if (firstBusy < 0)
            return;
        for (int lane = 0; lane < m_width; ++lane)
            if (!m_lanes[lane].busy)
                blocks[lane] = blocks[firstBusy];
#if defined(__x86_64__)
        if (m_path == Md5Path::Avx512)
            Md5BlocksAvx512(m_state, blocks, count);
        else
            Md5BlocksAvx2(m_state, blocks, count);
#endif
        // Only busy lanes move on; an idle lane's hashed state is reset when it next starts a job.
        for (int lane = 0; lane < m_width; ++lane)
            if (m_lanes[lane].busy)
                Advance(lane, count, done);
    }
}

void Md5Lanes::Start(int lane) {
    Lane& l = m_lanes[lane];
    // A lane with no job left to take stays idle.
    l.busy = m_nextJob < m_jobs.size();
    if (!l.busy)
        return;
    l.job = m_nextJob++;
    l.part = m_jobs[l.job].firstPart;
    l.offset = 0;
    l.staged = 0;
    l.stagedDone = 0;
    l.last = false;
    // The lane's state words go back to the start values for its new message.
    for (int word = 0; word < 4; ++word)
        m_state[word * m_width + lane] = kMd5Initial[word];
}

Md5Lanes::Blocks Md5Lanes::Prepare(Lane& lane) {
    // Staged blocks not yet hashed are served first.
    if (lane.staged > lane.stagedDone)
        return {lane.staging + kBlock * static_cast<std::size_t>(lane.stagedDone),
                static_cast<std::size_t>(lane.staged - lane.stagedDone)};
    const Job& job = m_jobs[lane.job];
    const std::size_t end = job.firstPart + job.partCount;
    // Exhausted parts, and parts of size 0, are stepped over.
    while (lane.part < end && lane.offset == m_parts[lane.part].size) {
        ++lane.part;
        lane.offset = 0;
    }
    // Whole blocks are hashed where they lie.
    if (lane.part < end && m_parts[lane.part].size - lane.offset >= kBlock) {
        const Md5Part& part = m_parts[lane.part];
        return {static_cast<const unsigned char*>(part.data) + lane.offset,
                (part.size - lane.offset) / kBlock};
    }
    // A block that spans parts, or the message's end, is copied into the lane's own buffer.
    std::size_t got = 0;
    while (got < kBlock && lane.part < end) {
        const Md5Part& part = m_parts[lane.part];
        const std::size_t take = std::min(kBlock - got, part.size - lane.offset);
        if (take > 0)
            std::memcpy(lane.staging + got, static_cast<const unsigned char*>(part.data) + lane.offset, take);
        got += take;
        lane.offset += take;
        if (lane.offset == part.size) {
            ++lane.part;
            lane.offset = 0;
        }
    }
    lane.stagedDone = 0;
    // Fewer than 64 bytes gathered means the message ends here: a 64-byte message is hashed in
    // place, then comes back with 0 bytes and gets a padding block of its own.
    lane.last = got < kBlock;
    lane.staged = 1;
    if (lane.last) {
        // The padding: one bit, zeros, and the length in bits in the last 8 bytes (little-endian);
        // a second block when fewer than 8 bytes are left after the bit.
        lane.staging[got] = 0x80;
        // With 56 or more bytes the length no longer fits: for 60 bytes, 0x80 goes at 60, zeros to
        // 119 and the length at 120, in two blocks; for 55 bytes the length starts at 56 with no
        // zeros between.
        lane.staged = got < kBlock - 8 ? 1 : 2;
        const std::size_t lengthAt = kBlock * static_cast<std::size_t>(lane.staged) - 8;
        std::memset(lane.staging + got + 1, 0, lengthAt - got - 1);
        const std::uint64_t bits = job.length * 8;
        for (int i = 0; i < 8; ++i)
            lane.staging[lengthAt + static_cast<std::size_t>(i)] =
                static_cast<unsigned char>(bits >> (8 * i));
    }
    return {lane.staging, static_cast<std::size_t>(lane.staged)};
}

void Md5Lanes::Advance(int lane, std::size_t count, const Done& done) {
    Lane& l = m_lanes[lane];
    if (l.staged == 0) {
        // Blocks hashed in place only move the offset on: 2 blocks move it 128 bytes.
        l.offset += kBlock * count;
        return;
    }
    l.stagedDone += static_cast<int>(count);
    if (l.stagedDone < l.staged)
        return;
    // All staged blocks are hashed; a block that only spanned parts sends the lane back to reading
    // its parts.
    l.staged = 0;
    if (!l.last)
        return;
    unsigned char digest[16];
    Md5LaneValue(m_state, m_width, lane, digest);
    // The message's last block is hashed, so its digest goes out and the lane takes the next job.
    done(m_jobs[l.job].tag, digest);
    Start(lane);
}
