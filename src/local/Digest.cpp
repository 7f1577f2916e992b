#include "local/Digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "local/BlockHashes.h"
#include "local/DigestIo.h"
#include "local/DigestPool.h"
#include "local/LaneBlocks.h"
#include "local/Md5Method.h"

namespace {

std::atomic<DigestReadFunction> g_read{nullptr};

// Reads and hashes on this thread as many blocks at once as the MD5 lanes take, and hands them
// out one by one.
class SequentialBlocks {
public:
    SequentialBlocks(int fd, std::int64_t total, bool hash)
        : m_fd(fd),
          m_total(total),
          m_md5(hash ? Md5Method::Shared() : Md5Method()),
          m_runBlocks(BlocksPerLaneRun()) {}

    // The block's MD5 in lowercase hex (empty without a provider); nullopt when the read failed.
    std::optional<std::string> Next(std::int64_t offset) {
        if (m_at == m_run.size()) {
            const std::int64_t block = offset / kDigestBlockSize;
            const std::int64_t blocks = (m_total + kDigestBlockSize - 1) / kDigestBlockSize;
            m_run = HashBlockRun(m_fd, m_total, block,
                                 static_cast<int>(std::min(m_runBlocks, blocks - block)), m_md5);
            m_at = 0;
        }
        LaneBlockHash& hash = m_run[m_at++];
        if (hash.readFailed) {
            m_readError = hash.readError;
            return std::nullopt;
        }
        return std::move(hash.hex);
    }
    int ReadError() const { return m_readError; }

private:
    int m_fd;
    std::int64_t m_total;
    int m_readError = 0;
    Md5Method m_md5;  // empty: the blocks are read, not hashed
    std::int64_t m_runBlocks;
    std::vector<LaneBlockHash> m_run;
    std::size_t m_at = 0;
};

}  // namespace

void SetDigestRead(DigestReadFunction read) {
    g_read.store(read);
}

DigestReadFunction DigestRead() {
    const DigestReadFunction read = g_read.load();
    return read != nullptr ? read : &::pread;
}

Result<std::string, FileFault> DigestFile(const std::string& path, const std::string& size,
                                          DigestObserver* observer, const RunContext& context) {
    const Result<int, FileFault> opened = OpenRegular(path);
    if (!opened)
        return MakeUnexpected(opened.Error());
    const FileHandle file(*opened);
    const std::optional<std::int64_t> parsed = ParseSize(size);
    if (!parsed)
        return MakeUnexpected(FileFault{FileFaultCode::SizeNotANumber, 0});
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    ReportDigestProgress(observer, 0);

    const std::int64_t total = *parsed;
    std::int64_t remaining = total;
    const bool acquired = remaining > 0 && Md5Method::Shared();
    // A file of more than one block is hashed on the workers, a few blocks ahead of the chain;
    // one block whatever the file's size on this thread otherwise.
    DigestPool* pool = acquired && total > kDigestBlockSize ? context.pool : nullptr;
    std::optional<BlockHashes> parallel;
    std::optional<SequentialBlocks> sequential;
    if (pool != nullptr)
        parallel.emplace(*pool, file.Get(), total, Md5Method::Shared(), context.stop);
    else if (remaining > 0)
        sequential.emplace(file.Get(), total, acquired);

    std::string chain;
    while (remaining > 0) {
        const auto block = std::min(remaining, kDigestBlockSize);
        // A block that cannot be read leaves the file unmeasured: hashing around it would
        // report a failing disk as a changed file, or as an unchanged one.
        const std::optional<std::string> blockHash =
            parallel ? parallel->Next() : sequential->Next(total - remaining);
        if (!blockHash && context.StopRequested())
            return MakeUnexpected(FileFault{FileFaultCode::Stopped, 0});
        if (!blockHash)
            return MakeUnexpected(FileFault{FileFaultCode::ReadFailed,
                                            parallel ? parallel->ReadError() : sequential->ReadError()});
        if (context.StopRequested())
            return MakeUnexpected(FileFault{FileFaultCode::Stopped, 0});
        ChainBlockHash(chain, *blockHash);
        remaining -= block;
        ReportBlockDone(observer, total, remaining);
    }
    ReportDigestProgress(observer, 100);
    // An empty file is measured as such: it exists, and no provider is needed for its value.
    if (total == 0)
        return std::string(kEmptyFileDvxn);
    if (chain.empty())
        return MakeUnexpected(FileFault{FileFaultCode::NoProvider, 0});
    return Uppercase(chain);
}

std::string ComputeDvxn(const std::string& path, const std::string& size, DigestObserver* observer,
                        const RunContext& context) {
    Result<std::string, FileFault> dvxn = DigestFile(path, size, observer, context);
    return dvxn ? std::move(*dvxn) : std::string();
}

std::string Md5Hex(const void* data, std::size_t length) {
    const Md5Method md5 = Md5Method::Shared();
    if (!md5)
        return {};
    return Uppercase(md5.LowerHex(data, length));
}

bool DigestProviderAcquired() {
    return Md5Method::Acquired();
}

void ReleaseDigestProvider() {
    Md5Method::ReleaseShared();
}
