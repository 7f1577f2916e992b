// Sixteen MD5 messages at once in the 32-bit lanes of AVX-512 registers. Only the functions
// here are built for AVX-512 (a target attribute, not a flag for the file), so nothing shared
// with the rest of the program can come out of this file with instructions the processor lacks.
#include "local/Md5Kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

// GCC 12's unmasked AVX-512 intrinsics pass an undefined register as their unused mask source.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define DOVREX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl")))

namespace {
using V = __m512i;

DOVREX_AVX512 inline V Add(V x, V y) {
    return _mm512_add_epi32(x, y);
}

// One step: a = b + rotate(a + f(b, c, d) + word + constant). The sum that does not wait for
// the step before is formed first; rotate and three-input logic are one instruction each.
template <int Function, int Shift>
DOVREX_AVX512 inline void Step(V& a, V b, V c, V d, V word, std::uint32_t constant) {
    const V early = Add(a, Add(word, _mm512_set1_epi32(static_cast<int>(constant))));
    a = Add(b, _mm512_rol_epi32(Add(early, _mm512_ternarylogic_epi32(b, c, d, Function)), Shift));
}

// The n-th block of every lane, turned so that register i holds word i of all sixteen lanes:
// a 16 x 16 transpose of 32-bit words in four rounds of shuffles.
DOVREX_AVX512 inline void LoadWords(const unsigned char* const* blocks, std::size_t offset, V* w) {
    V t[16];
    for (int i = 0; i < 16; i += 2) {
        const V r0 = _mm512_loadu_si512(blocks[i] + offset);
        const V r1 = _mm512_loadu_si512(blocks[i + 1] + offset);
        t[i] = _mm512_unpacklo_epi32(r0, r1);
        t[i + 1] = _mm512_unpackhi_epi32(r0, r1);
    }
    // u[4g + m]: in 128-bit part j, word 4j + m of lanes 4g..4g+3.
    V u[16];
    for (int g = 0; g < 16; g += 4) {
        u[g] = _mm512_unpacklo_epi64(t[g], t[g + 2]);
        u[g + 1] = _mm512_unpackhi_epi64(t[g], t[g + 2]);
        u[g + 2] = _mm512_unpacklo_epi64(t[g + 1], t[g + 3]);
        u[g + 3] = _mm512_unpackhi_epi64(t[g + 1], t[g + 3]);
    }
    for (int m = 0; m < 4; ++m) {
        const V even01 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0x88);
        const V odd01 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0xDD);
        const V even23 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0x88);
        const V odd23 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0xDD);
        w[m] = _mm512_shuffle_i32x4(even01, even23, 0x88);
        w[8 + m] = _mm512_shuffle_i32x4(even01, even23, 0xDD);
        w[4 + m] = _mm512_shuffle_i32x4(odd01, odd23, 0x88);
        w[12 + m] = _mm512_shuffle_i32x4(odd01, odd23, 0xDD);
    }
}
}  // namespace

DOVREX_AVX512 void Md5BlocksAvx512(std::uint32_t* state, const unsigned char* const* blocks,
                                   std::size_t count) {
    V a = _mm512_loadu_si512(state);
    V b = _mm512_loadu_si512(state + 16);
    V c = _mm512_loadu_si512(state + 32);
    V d = _mm512_loadu_si512(state + 48);
    for (std::size_t n = 0; n < count; ++n) {
        V w[16];
        LoadWords(blocks, 64 * n, w);
#define STEP(function, a, b, c, d, word, shift, constant) \
    Step<function, shift>(a, b, c, d, w[word], constant);
#include "local/Md5Steps.inc"
#undef STEP
    }
    _mm512_storeu_si512(state, a);
    _mm512_storeu_si512(state + 16, b);
    _mm512_storeu_si512(state + 32, c);
    _mm512_storeu_si512(state + 48, d);
}
#endif
