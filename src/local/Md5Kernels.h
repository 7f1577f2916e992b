#pragma once

#include <cstddef>
#include <cstdint>

// The vector MD5 compressions behind Md5Lanes, x86-64 only, each built for its instruction set
// alone and called only when Md5PathSupported says the processor has it.
//
// state holds the four MD5 words of every lane, word by word: a of lanes 0..N-1, then b, c, d.
// blocks[lane] points at count 64-byte blocks, hashed in turn into that lane's state.
#if defined(__x86_64__)
void Md5BlocksAvx512(std::uint32_t* state, const unsigned char* const* blocks, std::size_t count);  // N = 16
void Md5BlocksAvx2(std::uint32_t* state, const unsigned char* const* blocks, std::size_t count);    // N = 8
#endif

// The state words a message starts from.
inline constexpr std::uint32_t kMd5Initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// A lane's MD5 out of a state laid out as the kernels take it (width lanes): 16 bytes to out.
inline void Md5LaneValue(const std::uint32_t* state, int width, int lane, unsigned char* out) {
    for (int word = 0; word < 4; ++word) {
        const std::uint32_t value = state[word * width + lane];
        for (int i = 0; i < 4; ++i)
            out[4 * word + i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// The function numbers the steps name, as truth tables of (b, c, d) for a three-input logic
// instruction: F = b ? c : d, G = d ? b : c, H = b ^ c ^ d, I = c ^ (b | ~d).
inline constexpr int kMd5F = 0xCA;
inline constexpr int kMd5G = 0xE4;
inline constexpr int kMd5H = 0x96;
inline constexpr int kMd5I = 0x39;
