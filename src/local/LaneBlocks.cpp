#include "local/LaneBlocks.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "local/Digest.h"
#include "local/DigestIo.h"
#include "local/Md5Lanes.h"

unsigned char* LaneBuffer(std::size_t bytes) {
    thread_local std::unique_ptr<unsigned char[]> buffer;
    thread_local std::size_t capacity = 0;
    if (capacity < bytes) {
        buffer.reset();
        buffer = std::make_unique_for_overwrite<unsigned char[]>(bytes);
        capacity = bytes;
    }
    return buffer.get();
}

int BlocksPerLaneRun() {
    return Md5PathLanes(ActiveMd5Path());
}

std::vector<LaneBlockHash> HashBlockRun(int fd, std::int64_t size, std::int64_t first, int count,
                                        const Md5Method& md5) {
    constexpr auto kBlock = static_cast<std::size_t>(kDigestBlockSize);
    unsigned char* buffer = LaneBuffer(kBlock * static_cast<std::size_t>(count));
    std::vector<LaneBlockHash> hashes(static_cast<std::size_t>(count));
    Md5Lanes lanes(md5);
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        const std::int64_t offset = (first + static_cast<std::int64_t>(i)) * kDigestBlockSize;
        const auto length = static_cast<std::size_t>(std::min(kDigestBlockSize, size - offset));
        const ssize_t got = ReadBlockAt(fd, buffer + i * kBlock, length, offset);
        if (got < 0) {
            hashes[i].readFailed = true;
            hashes[i].readError = errno;
            hashes.resize(i + 1);
            break;
        }
        // Without a method nothing is hashed, on any path: the digest then has no value.
        if (md5)
            lanes.Add(i, buffer + i * kBlock, static_cast<std::size_t>(got));
    }
    lanes.Run([&hashes](std::size_t block, const unsigned char* digest) {
        if (digest == nullptr)
            return;
        hashes[block].hex.resize(Md5Method::kHexLength);
        Md5LowerHex(digest, hashes[block].hex.data());
    });
    return hashes;
}
