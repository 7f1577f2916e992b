#include "local/WholeFileDigest.h"

#include <algorithm>
#include <memory>

#include "local/DigestIo.h"

DigestOutcome DigestWholeFile(const std::string& path, std::int64_t size, const Md5Method& md5) {
    DigestOutcome outcome;
    const FileHandle file(OpenRegular(path));
    if (file.Get() < 0)
        return outcome;
    outcome.opened = true;
    if (size <= 0)
        return outcome;
    // One block buffer per worker thread, kept for its next file.
    thread_local std::unique_ptr<unsigned char[]> buffer;
    if (!buffer)
        buffer = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(kDigestBlockSize));
    std::string chain;
    for (std::int64_t offset = 0; offset < size; offset += kDigestBlockSize) {
        const auto length = static_cast<std::size_t>(std::min(kDigestBlockSize, size - offset));
        const ssize_t got = ReadBlockAt(file.Get(), buffer.get(), length, offset);
        if (got < 0) {
            outcome.readFailed = true;
            return outcome;
        }
        chain += md5.LowerHex(buffer.get(), static_cast<std::size_t>(got));
        if (!chain.empty())
            chain = md5.LowerHex(chain.data(), chain.size());
        ++outcome.blocks;
    }
    outcome.dvxn = Uppercase(chain);
    return outcome;
}

std::string ReplayDvxn(const DigestOutcome& outcome, const std::string& size, DigestObserver* observer,
                       const RunContext& context) {
    if (!outcome.opened)
        return {};
    ReportDigestProgress(observer, 0);
    const std::int64_t total = ParseSize(size);
    std::int64_t remaining = total;
    for (std::int64_t block = 0; remaining > 0; ++block) {
        if (block == outcome.blocks)
            return {};  // this block's read failed
        if (context.StopRequested())
            return {};
        remaining -= std::min(remaining, kDigestBlockSize);
        ReportBlockDone(observer, total, remaining);
        // As while the digest ran: a Stop clicked at this block's percent ends it at the next.
        context.Yield();
        context.Yield();
        context.Yield();
    }
    ReportDigestProgress(observer, 100);
    return outcome.dvxn;
}
