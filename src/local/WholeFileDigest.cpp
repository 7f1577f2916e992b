/*
 * Computes a file's DVXN. Each block of up to kDigestBlockSize bytes is MD5-hashed to lowercase
 * hex, a chain hash folds those hexes in order, and the final hex is uppercased. DigestWholeFile
 * does this for one file, either directly with a thread-local buffer or through a one-file
 * WholeFileBatch when a lane run takes several blocks. WholeFileBatch::Read gathers several files'
 * blocks into one buffer, and Hash then computes every block hash in the lanes and the chains step
 * by step. ReplayDvxn later replays a stored outcome's progress and stop tests block by block, and
 * returns its DVXN or its fault.
 */
#include "local/WholeFileDigest.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "local/DigestIo.h"
#include "local/LaneBlocks.h"
#include "local/Md5Lanes.h"
#include "local/Md5Method.h"

DigestOutcome DigestWholeFile(const std::string& path, std::int64_t size, const Md5Method& md5,
                              bool measured) {
    DigestOutcome outcome;
    // With lanes, the blocks of even one file are hashed side by side.
    if (md5 && BlocksPerLaneRun() > 1) {
        WholeFileBatch batch(md5);
        batch.Read(path, size, measured, outcome);
        batch.Hash();
        return outcome;
    }
    // A failed open returns with opened still false, so ReplayDvxn later reports nothing and
    // returns only this fault.
    const Result<int, FileFault> opened = measured ? OpenMeasured(path) : OpenRegular(path);
    if (!opened) {
        outcome.fault = opened.Error();
        return outcome;
    }
    const FileHandle file(*opened);
    outcome.opened = true;
    // An empty file, or a negative size, still counts as opened and gets the fixed kEmptyFileDvxn
    // with no read and no hash.
    if (size <= 0) {
        outcome.dvxn = kEmptyFileDvxn;
        return outcome;
    }
    // One block buffer per worker thread, kept for its next file.
    thread_local std::unique_ptr<unsigned char[]> buffer;
    if (!buffer)
        buffer = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(kDigestBlockSize));
    // The chain is never longer than two hashes: kept in place, not in strings made per block.
    constexpr std::size_t kHex = Md5Method::kHexLength;
    char chain[2 * kHex];
    std::size_t chainLength = 0;
    for (std::int64_t offset = 0; offset < size; offset += kDigestBlockSize) {
        const auto length = static_cast<std::size_t>(std::min(kDigestBlockSize, size - offset));
        const ssize_t got = ReadBlockAt(file.Get(), buffer.get(), length, offset);
        if (got < 0) {
            outcome.readFailed = true;
            outcome.fault = {FileFaultCode::ReadFailed, errno};
            return outcome;
        }
        // Only the got bytes are hashed, while offset still advances by a full block. If the block
        // hash fails, chainLength is unchanged and the block leaves no hex.
        if (md5.LowerHexInto(buffer.get(), static_cast<std::size_t>(got), chain + chainLength))
            chainLength += kHex;
        // The chain so far plus this block's hex is rehashed in place into the first kHex
        // characters. For blocks h0, h1 and h2 this gives md5(md5(md5(h0)+h1)+h2). A failed hash
        // empties the chain, so the next block starts it afresh.
        if (chainLength > 0)
            chainLength = md5.LowerHexInto(chain, chainLength, chain) ? kHex : 0;
        ++outcome.blocks;
    }
    // If no hash succeeded, chainLength is 0 and dvxn stays empty, which ReplayDvxn reports as
    // NoProvider.
    outcome.dvxn = Uppercase(std::string(chain, chainLength));
    return outcome;
}

// The capacity is the larger of one lane run's blocks and kWholeFileBlocks, counted in whole
// blocks. For example, 8 blocks per run gives 8 * kDigestBlockSize bytes.
WholeFileBatch::WholeFileBatch(const Md5Method& md5)
    : m_md5(md5),
      m_capacity(static_cast<std::size_t>(std::max<std::int64_t>(BlocksPerLaneRun(), kWholeFileBlocks) *
                                          kDigestBlockSize)),
      m_buffer(LaneBuffer(m_capacity)) {}

bool WholeFileBatch::Fits(std::int64_t size) const {
    // Negative sizes never fit. The block lengths Read adds to m_used sum exactly to the size, so
    // this test matches what Read will use.
    return size >= 0 && m_used + static_cast<std::uint64_t>(size) <= m_capacity;
}

void WholeFileBatch::Read(const std::string& path, std::int64_t size, bool measured, DigestOutcome& outcome) {
    const Result<int, FileFault> opened = measured ? OpenMeasured(path) : OpenRegular(path);
    if (!opened) {
        outcome.fault = opened.Error();
        return;
    }
    const FileHandle file(*opened);
    outcome.opened = true;
    if (size <= 0) {
        outcome.dvxn = kEmptyFileDvxn;
        return;
    }
    // entry marks where this file's blocks start, so that a failed read can roll back to that
    // point.
    const File entry{&outcome, m_blocks.size(), 0};
    const std::size_t usedBefore = m_used;
    for (std::int64_t offset = 0; offset < size; offset += kDigestBlockSize) {
        const auto length = static_cast<std::size_t>(std::min(kDigestBlockSize, size - offset));
        // Blocks are read straight into the shared buffer at m_used; Fits is not checked here, so
        // callers test it before calling Read.
        const ssize_t got = ReadBlockAt(file.Get(), m_buffer + m_used, length, offset);
        if (got < 0) {
            outcome.readFailed = true;
            outcome.fault = {FileFaultCode::ReadFailed, errno};
            m_blocks.resize(entry.firstBlock);  // nothing of this file is hashed
            m_used = usedBefore;
            return;
        }
        // The Md5Part keeps only the got bytes, but m_used advances by the requested length, so
        // each block keeps its full slot.
        m_blocks.push_back({m_buffer + m_used, static_cast<std::size_t>(got)});
        m_used += length;
        ++outcome.blocks;
    }
    // A file enters m_files only after all its blocks were read; Hash writes the DVXN through the
    // outcome pointer.
    m_files.push_back({entry.outcome, entry.firstBlock, m_blocks.size() - entry.firstBlock});
}

void WholeFileBatch::Hash() {
    constexpr std::size_t kHex = Md5Method::kHexLength;
    // Every block's hex, then the chains: step k hashes the chain so far and block k's hex, for
    // every file that has a block k.
    std::vector<char> hex(m_blocks.size() * kHex);
    Md5Lanes lanes(m_md5, PathForMessages(m_blocks.size()));
    Md5Lanes chainLanes(m_md5, PathForMessages(m_files.size()));
    // Longest first: the lanes then run out of work together, not one long block alone at the end.
    std::vector<std::size_t> order(m_blocks.size());
    for (std::size_t block = 0; block < order.size(); ++block)
        order[block] = block;
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_blocks[a].size > m_blocks[b].size; });
    for (const std::size_t block : order)
        lanes.Add(block, m_blocks[block].data, m_blocks[block].size);
    // Each result arrives with its block index, so it lands in that block's own slot whatever
    // order the lanes finish in. A null digest leaves that slot zero-filled.
    lanes.Run([&hex](std::size_t block, const unsigned char* digest) {
        if (digest != nullptr)
            Md5LowerHex(digest, hex.data() + block * kHex);
    });
    std::vector<char> chains(m_files.size() * kHex);
    // Step k needs the chain from step k-1, so each step is a separate lane run over the files
    // that have a block k. For files of 1 and 3 blocks, step 0 hashes both, steps 1 and 2 hash
    // only the second, and step 3 hashes none.
    for (std::size_t step = 0; step < static_cast<std::size_t>(kWholeFileBlocks); ++step) {
        for (std::size_t file = 0; file < m_files.size(); ++file) {
            const File& f = m_files[file];
            if (step >= f.blocks)
                continue;
            // At step 0 the chain part has length 0, so the first chain is the MD5 of block 0's
            // hex alone, just as in DigestWholeFile.
            const Md5Part parts[] = {{chains.data() + file * kHex, step == 0 ? 0 : kHex},
                                     {hex.data() + (f.firstBlock + step) * kHex, kHex}};
            chainLanes.Add(file, parts, 2);
        }
        chainLanes.Run([&chains](std::size_t file, const unsigned char* digest) {
            if (digest != nullptr)
                Md5LowerHex(digest, chains.data() + file * kHex);
        });
    }
    for (std::size_t file = 0; file < m_files.size(); ++file)
        m_files[file].outcome->dvxn = Uppercase(std::string(chains.data() + file * kHex, kHex));
    // Emptying the lists and m_used lets the same buffer take the next files.
    m_files.clear();
    m_blocks.clear();
    m_used = 0;
}

Result<std::string, FileFault> ReplayDvxn(const DigestOutcome& outcome, const std::string& size,
                                          DigestObserver* observer, const RunContext& context) {
    if (!outcome.opened)
        return MakeUnexpected(outcome.fault);
    // The size arrives as text and is parsed here; a non-number is reported as SizeNotANumber
    // before any progress is shown.
    const std::optional<std::int64_t> parsed = ParseSize(size);
    if (!parsed)
        return MakeUnexpected(FileFault{FileFaultCode::SizeNotANumber, 0});
    ReportDigestProgress(observer, 0);
    const std::int64_t total = *parsed;
    std::int64_t remaining = total;
    // Each pass stands for one block of the parsed size, so a size of 2.5 blocks gives three
    // passes. Reaching outcome.blocks while bytes remain means that block's read failed, and the
    // earlier blocks have already reported progress by then.
    for (std::int64_t block = 0; remaining > 0; ++block) {
        if (block == outcome.blocks)
            return MakeUnexpected(outcome.fault);  // this block's read failed
        // The stop test comes before each block's progress, so a stop leaves the last reported
        // block as the final one done.
        if (context.StopRequested())
            return MakeUnexpected(FileFault{FileFaultCode::Stopped, 0});
        remaining -= std::min(remaining, kDigestBlockSize);
        ReportBlockDone(observer, total, remaining);
    }
    ReportDigestProgress(observer, 100);
    // A full run with no DVXN, which happens when no hash could be made, is reported as
    // NoProvider.
    if (outcome.dvxn.empty())
        return MakeUnexpected(FileFault{FileFaultCode::NoProvider, 0});
    return outcome.dvxn;
}
