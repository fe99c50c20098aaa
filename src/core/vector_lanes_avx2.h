// vector_lanes_avx2.h - the lane types of the stages' *_avx2.cpp files:
// `struct V`, the eight lanes of the reference's float sums as one 8-lane
// AVX register, and `struct W`, 16 int16 lanes for the integer image
// stages. Built with -mavx2 only (no FMA): products and sums stay separate
// instructions.
#ifndef NOKARI_CORE_VECTOR_LANES_AVX2_H
#define NOKARI_CORE_VECTOR_LANES_AVX2_H

#include <immintrin.h>

#include <cstdint>

namespace {

struct V {
    using F = __m256;
    static F zero() { return _mm256_setzero_ps(); }
    static F set1(float v) { return _mm256_set1_ps(v); }
    static F load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F add(F a, F b) { return _mm256_add_ps(a, b); }
    static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F fromI16x8(__m128i v) { return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(v)); }
    static F loadI16(const int16_t* p) { return fromI16x8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
    static F loadI8(const int8_t* p) {
        return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }
    // Sixteen int8 as floats, p[0 .. 7] in `first`, p[8 .. 15] in `second`.
    static void loadI8Pair(const int8_t* p, F& first, F& second) {
        first = loadI8(p);
        second = loadI8(p + 8);
    }
    // Whether every lane of v[0 .. n) lies above the bound's (a NaN does not).
    static bool allAbove(const F* v, int n, F bound) {
        F above = _mm256_cmp_ps(v[0], bound, _CMP_GT_OQ);
        for (int i = 1; i < n; ++i) above = _mm256_and_ps(above, _mm256_cmp_ps(v[i], bound, _CMP_GT_OQ));
        return _mm256_movemask_ps(above) == 0xFF;
    }
    // Bit l set when lane l lies below the bound's (a NaN does not).
    static unsigned belowMask(F v, F bound) {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, bound, _CMP_LT_OQ)));
    }
    // ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)).
    static float combine(F v) {
        const __m128 pairs = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
        const __m128 quads = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));
        return _mm_cvtss_f32(_mm_add_ss(quads, _mm_shuffle_ps(quads, quads, 1)));
    }
    // combine(a), combine(b), combine(c), combine(d) as lanes 0 .. 3, the
    // same additions done for four sums at once: the pairs, then a 4 x 4
    // transpose so that ((s0+s4) + (s2+s6)) + ((s1+s5) + (s3+s7)) is
    // formed lane by lane.
    static __m128 combineFour(F a, F b, F c, F d) {
        const __m128 p0 = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
        const __m128 p1 = _mm_add_ps(_mm256_castps256_ps128(b), _mm256_extractf128_ps(b, 1));
        const __m128 p2 = _mm_add_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
        const __m128 p3 = _mm_add_ps(_mm256_castps256_ps128(d), _mm256_extractf128_ps(d, 1));
        const __m128 e01 = _mm_add_ps(_mm_unpacklo_ps(p0, p1), _mm_unpackhi_ps(p0, p1));
        const __m128 e23 = _mm_add_ps(_mm_unpacklo_ps(p2, p3), _mm_unpackhi_ps(p2, p3));
        return _mm_add_ps(_mm_movelh_ps(e01, e23), _mm_movehl_ps(e23, e01));
    }
    // Sums held at once with their operands in the 16 registers.
    static constexpr int kAccumulators = 8;
};

// `struct W`: int16 lanes for the integer image stages, 16 to a register.
struct W {
    using I = __m256i;
    static constexpr int32_t kLanes = 16;
    static I zero() { return _mm256_setzero_si256(); }
    static I set1(int16_t v) { return _mm256_set1_epi16(v); }
    // 0, 1, .., 15.
    static I iota() { return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
    static I load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }
    static void store(int16_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<I*>(p), v); }
    // 16 bytes as 16 unsigned values.
    static I widen(const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static I add(I a, I b) { return _mm256_add_epi16(a, b); }
    static I sub(I a, I b) { return _mm256_sub_epi16(a, b); }
    static I abs(I a) { return _mm256_abs_epi16(a); }
    static I min(I a, I b) { return _mm256_min_epi16(a, b); }
    static I max(I a, I b) { return _mm256_max_epi16(a, b); }
    static I greater(I a, I b) { return _mm256_cmpgt_epi16(a, b); }
    static I bitAnd(I a, I b) { return _mm256_and_si256(a, b); }
    static I andNot(I a, I b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static I bitXor(I a, I b) { return _mm256_xor_si256(a, b); }
};

}  // namespace

#endif
