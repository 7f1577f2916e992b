#include "local/Digest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "shell/EventPump.h"
#include "shell/StopFlag.h"

namespace {

// The MD5 method, fetched on first need and kept for the life of the process.
EVP_MD* g_md5 = nullptr;

bool AcquireProvider() {
    if (g_md5 == nullptr)
        g_md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return g_md5 != nullptr;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

class FileHandle {
public:
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Opens a regular file only: opening a FIFO would wait for a writer forever, and a device
// would be read as if it were content.
int OpenRegular(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The entry may have been swapped between the two looks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// FileSize64's decimal text; anything else counts as no bytes.
std::int64_t ParseSize(const std::string& size) {
    if (size.empty() || size.size() > 18)
        return 0;
    std::int64_t value = 0;
    for (const char c : size) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Fills the buffer up to length bytes; fewer only at the end of the file. -1 on a read error.
ssize_t ReadBlock(int fd, unsigned char* buffer, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, buffer + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

std::string Lowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string Uppercase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

void Report(DigestObserver* observer, int percent) {
    if (observer != nullptr)
        observer->OnDigestProgress(percent);
}

}  // namespace

std::int64_t FileSize64(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

std::string ComputeDvxn(const std::string& path, const std::string& size, DigestObserver* observer) {
    const FileHandle file(OpenRegular(path));
    if (file.Get() < 0)
        return {};
    ::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Report(observer, 0);

    const std::int64_t total = ParseSize(size);
    std::int64_t remaining = total;
    const bool acquired = remaining > 0 && AcquireProvider();
    // One block buffer whatever the file's size.
    const auto bufferSize = static_cast<std::size_t>(std::min(total, kDigestBlockSize));
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(bufferSize);
    std::string chain;
    while (remaining > 0) {
        const auto block = std::min(remaining, kDigestBlockSize);
        std::string blockHash;
        const ssize_t got = ReadBlock(file.Get(), buffer.get(), static_cast<std::size_t>(block));
        if (got >= 0) {
            PumpEvents();
            if (acquired)
                blockHash = Md5Hex(buffer.get(), static_cast<std::size_t>(got));
            PumpEvents();
        }
        if (StopRequested())
            return {};
        chain += Lowercase(blockHash);
        if (!chain.empty())
            chain = Lowercase(Md5Hex(chain.data(), chain.size()));
        remaining -= block;
        const std::int64_t totalMillions = total / kDigestBlockSize;
        if (totalMillions >= 1) {
            const std::int64_t remainingMillions = remaining / kDigestBlockSize;
            Report(observer, static_cast<int>(100 - 100 * remainingMillions / totalMillions));
        }
        PumpEvents();
        PumpEvents();
        PumpEvents();
    }
    Report(observer, 100);
    return Uppercase(chain);
}

std::string Md5Hex(const void* data, std::size_t length) {
    if (!AcquireProvider())
        return {};
    const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex2(context.get(), g_md5, nullptr) != 1)
        return {};
    PumpEvents();
    if (EVP_DigestUpdate(context.get(), data, length) != 1)
        return {};
    PumpEvents();
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int valueLength = 0;
    if (EVP_DigestFinal_ex(context.get(), value, &valueLength) != 1)
        return {};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * valueLength);
    for (unsigned int i = 0; i < valueLength; ++i) {
        text.push_back(kHex[value[i] >> 4]);
        text.push_back(kHex[value[i] & 0x0F]);
    }
    PumpEvents();
    return text;
}

bool DigestProviderAcquired() {
    return g_md5 != nullptr;
}

void ReleaseDigestProvider() {
    EVP_MD_free(g_md5);
    g_md5 = nullptr;
}
