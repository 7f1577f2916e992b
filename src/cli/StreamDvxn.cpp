#include "cli/StreamDvxn.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "local/Digest.h"
#include "local/DigestIo.h"

namespace {
// Fills the buffer up to length unless the input ends first: a pipe hands over a block in
// pieces, and the chain must see the same blocks as for a file. Returns the bytes read, -1 on
// an error.
ssize_t ReadBlock(int fd, unsigned char* buffer, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::read(fd, buffer + got, length - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}
}  // namespace

StreamDvxnResult ComputeStreamDvxn(int fd) {
    StreamDvxnResult result;
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kDigestBlockSize);
    std::string chain;
    for (;;) {
        const ssize_t got = ReadBlock(fd, buffer.get(), kDigestBlockSize);
        if (got < 0) {
            result.error = errno;
            return result;
        }
        if (got == 0)
            break;
        result.size += got;
        ChainBlockHash(chain, Lowercase(Md5Hex(buffer.get(), static_cast<std::size_t>(got))));
        if (got < kDigestBlockSize)
            break;
    }
    result.dvxn = result.size == 0 ? std::string(kEmptyFileDvxn) : Uppercase(chain);
    return result;
}
