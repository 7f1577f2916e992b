#include "local/LaneBlocks.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "local/Digest.h"
#include "local/DigestIo.h"
#include "local/Md5LaneStream.h"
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

namespace {
constexpr auto kBlock = static_cast<std::size_t>(kDigestBlockSize);
// A million bytes are 15,625 MD5 blocks: slices of 64 KiB, and a last one of 16,960 bytes, are
// whole MD5 blocks too. Sixteen slices stay in the processor's cache between read and hash.
constexpr std::size_t kSlice = 64 * 1024;

// Whole blocks, read a slice of each at a time and hashed as they come. False when a read failed
// or came back short (the file changed): the block-by-block way then tells what happened.
bool StreamRun(int fd, std::int64_t first, int count, std::vector<LaneBlockHash>& hashes,
               const StopToken* stop) {
    Md5LaneStream stream(ActiveMd5Path());
    unsigned char* slices = LaneBuffer(kSlice * static_cast<std::size_t>(count));
    const unsigned char* pointers[16];
    for (std::size_t at = 0; at < kBlock; at += kSlice) {
        // A run is sixteen blocks: a Stop waits for one slice of them, not for the whole run.
        if (stop != nullptr && stop->Requested())
            return false;
        const std::size_t length = std::min(kSlice, kBlock - at);
        for (int lane = 0; lane < stream.Width(); ++lane) {
            // Lanes past the run hash the first one's bytes into a state nobody reads.
            pointers[lane] = slices + kSlice * static_cast<std::size_t>(lane < count ? lane : 0);
            if (lane >= count)
                continue;
            const std::int64_t offset = (first + lane) * kDigestBlockSize + static_cast<std::int64_t>(at);
            if (ReadBlockAt(fd, slices + kSlice * static_cast<std::size_t>(lane), length, offset) !=
                static_cast<ssize_t>(length))
                return false;
        }
        stream.Feed(pointers, length);
    }
    unsigned char digests[16 * 16];
    stream.Finish(kBlock, digests);
    for (std::size_t lane = 0; lane < hashes.size(); ++lane) {
        hashes[lane].hex.resize(Md5Method::kHexLength);
        Md5LowerHex(digests + 16 * lane, hashes[lane].hex.data());
    }
    return true;
}
}  // namespace

Md5Path PathForMessages(std::size_t messages) {
    return messages < 3 ? Md5Path::OpenSsl : ActiveMd5Path();
}

std::vector<LaneBlockHash> HashBlockRun(int fd, std::int64_t size, std::int64_t first, int count,
                                        const Md5Method& md5, const StopToken* stop) {
    std::vector<LaneBlockHash> hashes(static_cast<std::size_t>(count));
    const bool wholeBlocks = (first + count) * kDigestBlockSize <= size;
    if (md5 && wholeBlocks && Md5LaneStream::Runs(PathForMessages(hashes.size())) &&
        count <= BlocksPerLaneRun() && StreamRun(fd, first, count, hashes, stop))
        return hashes;
    if (stop != nullptr && stop->Requested())
        return {};
    unsigned char* buffer = LaneBuffer(kBlock * static_cast<std::size_t>(count));
    Md5Lanes lanes(md5, PathForMessages(hashes.size()));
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
