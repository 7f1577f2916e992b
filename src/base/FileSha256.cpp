/*
 * Hashes a file's bytes with OpenSSL's EVP digest interface, reading 64 KiB blocks until end of
 * file and turning the digest into lower-case hex. The descriptor and the digest context sit in
 * owning holders, so every early return closes the file and frees the context. Open and read
 * failures come back as the errno's words; digest failures come back as fixed phrases.
 */
#include "base/FileSha256.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <cerrno>
#include <memory>
#include <vector>

#include "base/SystemErrorText.h"

namespace {
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd;
};
struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
}  // namespace

Result<std::string, std::string> FileSha256(const std::string& path) {
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0)
        return MakeUnexpected(SystemErrorText(errno));
    const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return MakeUnexpected(std::string("SHA-256 is not available"));
    std::vector<unsigned char> block(1 << 16);
    for (;;) {
        const ssize_t got = ::read(file.fd, block.data(), block.size());
        if (got == 0)
            break;
        if (got < 0) {
            // A read cut short by a signal is tried again rather than failing the hash.
            if (errno == EINTR)
                continue;
            return MakeUnexpected(SystemErrorText(errno));
        }
        if (EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got)) != 1)
            return MakeUnexpected(std::string("SHA-256 failed"));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return MakeUnexpected(std::string("SHA-256 failed"));
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two digits, high half first: 0x3f gives "3f", so SHA-256's 32 bytes give
    // 64 characters.
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}
