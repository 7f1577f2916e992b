#include "local/Md5LaneStream.h"

#include <cstring>

#include "local/Md5Kernels.h"

namespace {
constexpr std::uint32_t kInitial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
}  // namespace

Md5LaneStream::Md5LaneStream(Md5Path path) : m_path(path), m_width(Md5PathLanes(path)) {
    for (int word = 0; word < 4; ++word)
        for (int lane = 0; lane < m_width; ++lane)
            m_state[word * m_width + lane] = kInitial[word];
}

void Md5LaneStream::Feed(const unsigned char* const* slices, std::size_t bytes) {
#if defined(__x86_64__)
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
    for (int lane = 0; lane < m_width; ++lane)
        blocks[lane] = padding;
    Feed(blocks, sizeof padding);
    for (int lane = 0; lane < m_width; ++lane)
        for (int word = 0; word < 4; ++word) {
            const std::uint32_t value = m_state[word * m_width + lane];
            for (int i = 0; i < 4; ++i)
                digests[16 * lane + 4 * word + i] = static_cast<unsigned char>(value >> (8 * i));
        }
}
