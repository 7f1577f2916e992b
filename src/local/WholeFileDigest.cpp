#include "local/WholeFileDigest.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "local/DigestIo.h"
#include "local/Md5Method.h"

DigestOutcome DigestWholeFile(const std::string& path, std::int64_t size, const Md5Method& md5,
                              bool measured) {
    DigestOutcome outcome;
    const Result<int, FileFault> opened = measured ? OpenMeasured(path) : OpenRegular(path);
    if (!opened) {
        outcome.fault = opened.Error();
        return outcome;
    }
    const FileHandle file(*opened);
    outcome.opened = true;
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
        if (md5.LowerHexInto(buffer.get(), static_cast<std::size_t>(got), chain + chainLength))
            chainLength += kHex;
        if (chainLength > 0)
            chainLength = md5.LowerHexInto(chain, chainLength, chain) ? kHex : 0;
        ++outcome.blocks;
    }
    outcome.dvxn = Uppercase(std::string(chain, chainLength));
    return outcome;
}

Result<std::string, FileFault> ReplayDvxn(const DigestOutcome& outcome, const std::string& size,
                                          DigestObserver* observer, const RunContext& context) {
    if (!outcome.opened)
        return MakeUnexpected(outcome.fault);
    const std::optional<std::int64_t> parsed = ParseSize(size);
    if (!parsed)
        return MakeUnexpected(FileFault{FileFaultCode::SizeNotANumber, 0});
    ReportDigestProgress(observer, 0);
    const std::int64_t total = *parsed;
    std::int64_t remaining = total;
    for (std::int64_t block = 0; remaining > 0; ++block) {
        if (block == outcome.blocks)
            return MakeUnexpected(outcome.fault);  // this block's read failed
        if (context.StopRequested())
            return MakeUnexpected(FileFault{FileFaultCode::Stopped, 0});
        remaining -= std::min(remaining, kDigestBlockSize);
        ReportBlockDone(observer, total, remaining);
        // As while the digest ran: a Stop clicked at this block's percent ends it at the next.
        context.Yield();
        context.Yield();
        context.Yield();
    }
    ReportDigestProgress(observer, 100);
    if (outcome.dvxn.empty())
        return MakeUnexpected(FileFault{FileFaultCode::NoProvider, 0});
    return outcome.dvxn;
}
