/*
 * Opens, measures and reads regular files for the digests, and reports their progress and chains
 * their block hashes. OpenRegular first measures the entry with fstatat, so a FIFO or device is
 * refused before any open, then OpenMeasured opens it relative to the folder FolderHandleCache
 * resolves and checks the type again on the descriptor itself. ReadBlockAt reads through the
 * function DigestRead supplies until a block is full or the file ends.
 */
#include "local/DigestIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "local/Digest.h"
#include "local/FolderHandleCache.h"

FileHandle::~FileHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<int, FileFault> OpenRegular(const std::string& path) {
    // Opening a FIFO would wait for a writer forever, and a device would be read as content.
    if (const Result<std::int64_t, FileFault> size = MeasureFileSize(path); !size)
        return MakeUnexpected(size.Error());
    return OpenMeasured(path);
}

Result<int, FileFault> OpenMeasured(const std::string& path) {
    const FolderAndName at = FolderHandleCache::Resolve(path);
    // O_NONBLOCK keeps the open from waiting should the entry have become a FIFO since it was
    // measured.
    const int fd = ::openat(at.folder, at.name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return MakeUnexpected(OpenFault(errno));
    // The entry may have been swapped between the two looks.
    struct stat st {};
    // The descriptor is closed before refusing, so no failure path leaks it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return MakeUnexpected(FileFault{FileFaultCode::NotRegular, 0});
    }
    return fd;
}

Result<std::int64_t, FileFault> MeasureFileSize(const std::string& path) {
    struct stat st {};
    const FolderAndName at = FolderHandleCache::Resolve(path);
    if (::fstatat(at.folder, at.name, &st, 0) != 0)
        return MakeUnexpected(StatFault(errno));
    if (!S_ISREG(st.st_mode))
        return MakeUnexpected(FileFault{FileFaultCode::NotRegular, 0});
    return static_cast<std::int64_t>(st.st_size);
}

std::optional<std::int64_t> ParseSize(const std::string& size) {
    // Eighteen digits at most: 999999999999999999 is below 2^63, so value * 10 + digit can never
    // overflow the int64.
    if (size.empty() || size.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : size) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

ssize_t ReadBlockAt(int fd, unsigned char* buffer, std::size_t length, std::int64_t offset) {
    const DigestReadFunction read = DigestRead();
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n =
            read(fd, buffer + done, length - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            // An interrupted read is simply retried, not reported as a failure.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // Zero means end of file: the count read so far is returned, shorter than length.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

void ReportDigestProgress(DigestObserver* observer, int percent) {
    if (observer != nullptr)
        observer->OnDigestProgress(percent);
}

void ReportBlockDone(DigestObserver* observer, std::int64_t total, std::int64_t remaining) {
    const std::int64_t totalMillions = total / kDigestBlockSize;
    // Integer division: with total 5 blocks and remaining 2, the report is 100 - 100 * 2 / 5 = 60.
    if (totalMillions < 1)
        return;
    const std::int64_t remainingMillions = remaining / kDigestBlockSize;
    ReportDigestProgress(observer, static_cast<int>(100 - 100 * remainingMillions / totalMillions));
}

std::string Lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void ChainBlockHash(std::string& chain, const std::string& blockHash) {
    chain += blockHash;
    // The chain stays empty only when both it and blockHash were empty; nothing is hashed then.
    if (!chain.empty())
        chain = Lowercase(Md5Hex(chain.data(), chain.size()));
}

std::string Uppercase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}
