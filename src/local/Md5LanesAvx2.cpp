// Eight MD5 messages at once in the 32-bit lanes of AVX2 registers, for processors without
// AVX-512. As there, only these functions are built for the instruction set.
#include "local/Md5Kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define DOVREX_AVX2 __attribute__((target("avx2")))

namespace {
using V = __m256i;

DOVREX_AVX2 inline V Add(V x, V y) {
    return _mm256_add_epi32(x, y);
}

DOVREX_AVX2 inline V Xor(V x, V y) {
    return _mm256_xor_si256(x, y);
}

// No three-input logic here: each function in two or three instructions.
template <int Function>
DOVREX_AVX2 inline V Logic(V b, V c, V d) {
    if constexpr (Function == kMd5F)
        return Xor(d, _mm256_and_si256(b, Xor(c, d)));
    else if constexpr (Function == kMd5G)
        return Xor(c, _mm256_and_si256(d, Xor(b, c)));
    else if constexpr (Function == kMd5H)
        return Xor(Xor(b, c), d);
    else  // c ^ (b | ~d) = ~(c ^ (d & ~b))
        return Xor(Xor(c, _mm256_andnot_si256(b, d)), _mm256_set1_epi32(-1));
}

template <int Function, int Shift>
DOVREX_AVX2 inline void Step(V& a, V b, V c, V d, V word, std::uint32_t constant) {
    const V early = Add(a, Add(word, _mm256_set1_epi32(static_cast<int>(constant))));
    const V sum = Add(early, Logic<Function>(b, c, d));
    a = Add(b, _mm256_or_si256(_mm256_slli_epi32(sum, Shift), _mm256_srli_epi32(sum, 32 - Shift)));
}

// Eight rows of eight words (one half-block per lane) turned so that w[i] holds word i of
// every lane.
DOVREX_AVX2 inline void Transpose(const V* r, V* w) {
    V t[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    // u[4g + m]: in 128-bit part j, word 4j + m of lanes 4g..4g+3.
    V u[8];
    for (int g = 0; g < 8; g += 4) {
        u[g] = _mm256_unpacklo_epi64(t[g], t[g + 2]);
        u[g + 1] = _mm256_unpackhi_epi64(t[g], t[g + 2]);
        u[g + 2] = _mm256_unpacklo_epi64(t[g + 1], t[g + 3]);
        u[g + 3] = _mm256_unpackhi_epi64(t[g + 1], t[g + 3]);
    }
    for (int m = 0; m < 4; ++m) {
        w[m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x20);
        w[4 + m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x31);
    }
}

DOVREX_AVX2 inline void LoadWords(const unsigned char* const* blocks, std::size_t offset, V* w) {
    for (int half = 0; half < 2; ++half) {
        V r[8];
        for (int lane = 0; lane < 8; ++lane)
            r[lane] = _mm256_loadu_si256(reinterpret_cast<const V*>(blocks[lane] + offset + 32 * half));
        Transpose(r, w + 8 * half);
    }
}
}  // namespace

DOVREX_AVX2 void Md5BlocksAvx2(std::uint32_t* state, const unsigned char* const* blocks, std::size_t count) {
    V a = _mm256_loadu_si256(reinterpret_cast<const V*>(state));
    V b = _mm256_loadu_si256(reinterpret_cast<const V*>(state + 8));
    V c = _mm256_loadu_si256(reinterpret_cast<const V*>(state + 16));
    V d = _mm256_loadu_si256(reinterpret_cast<const V*>(state + 24));
    for (std::size_t n = 0; n < count; ++n) {
        V w[16];
        LoadWords(blocks, 64 * n, w);
#define STEP(function, a, b, c, d, word, shift, constant) \
    Step<function, shift>(a, b, c, d, w[word], constant);
#include "local/Md5Steps.inc"
#undef STEP
    }
    _mm256_storeu_si256(reinterpret_cast<V*>(state), a);
    _mm256_storeu_si256(reinterpret_cast<V*>(state + 8), b);
    _mm256_storeu_si256(reinterpret_cast<V*>(state + 16), c);
    _mm256_storeu_si256(reinterpret_cast<V*>(state + 24), d);
}
#endif
