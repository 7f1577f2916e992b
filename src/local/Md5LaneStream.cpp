/*
 * Hashes one message per vector lane, all of the same length, with the MD5 kernel of the chosen
 * path. The states sit word by word, a of every lane first; Feed adds whole blocks of each lane's
 * message and Finish adds one shared padding block, then writes out the digests. Calls go
 * construction, any number of Feeds, one Finish.
 */
#include "local/Md5LaneStream.h"

#include "local/Md5Kernels.h"

// Word w of lane l is at w * width + l: with 8 lanes, lane 3's b word is at index 11.
Md5LaneStream::Md5LaneStream(Md5Path path) : m_path(path), m_width(Md5PathLanes(path)) {
    for (int word = 0; word < 4; ++word)
        for (int lane = 0; lane < m_width; ++lane)
            m_state[word * m_width + lane] = kMd5Initial[word];
}

void Md5LaneStream::Feed(const unsigned char* const* slices, std::size_t bytes) {
#if defined(__x86_64__)
    // bytes / 64 blocks go to the kernel; any bytes beyond a whole block are not hashed.
    if (m_path == Md5Path::Avx512)
        Md5BlocksAvx512(m_state, slices, bytes / 64);
    else if (m_path == Md5Path::Avx2)
        Md5BlocksAvx2(m_state, slices, bytes / 64);
#else
    static_cast<void>(slices);
    static_cast<void>(bytes);
#endif
}

void Md5LaneStream::Finish(std::uint64_t length, unsigned char* digests) {
    // The length is whole blocks: the padding is one block, the same in every lane.
    alignas(64) unsigned char padding[64] = {0x80};
    const std::uint64_t bits = length * 8;
    for (int i = 0; i < 8; ++i)
        padding[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
    const unsigned char* blocks[16];
    // Every lane hashes the same block, since every message has the same length.
    for (int lane = 0; lane < m_width; ++lane)
        blocks[lane] = padding;
    Feed(blocks, sizeof padding);
    for (int lane = 0; lane < m_width; ++lane)
        Md5LaneValue(m_state, m_width, lane, digests + 16 * lane);
}
