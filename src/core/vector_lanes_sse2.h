// vector_lanes_sse2.h - the lane types of the stages' *_sse2.cpp files:
// `struct V`, the eight lanes of the reference's float sums as two 4-lane
// SSE2 registers (lanes 0-3 and 4-7), and `struct W`, 8 int16 lanes for the
// integer image stages.
#ifndef NOKARI_CORE_VECTOR_LANES_SSE2_H
#define NOKARI_CORE_VECTOR_LANES_SSE2_H

#include <emmintrin.h>

#include <cstdint>

namespace {

struct V {
    struct F {
        __m128 lo;  // lanes 0..3
        __m128 hi;  // lanes 4..7
    };
    static F zero() { return F{_mm_setzero_ps(), _mm_setzero_ps()}; }
    static F set1(float v) { return F{_mm_set1_ps(v), _mm_set1_ps(v)}; }
    static F load(const float* p) { return F{_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
    static void store(float* p, F v) {
        _mm_storeu_ps(p, v.lo);
        _mm_storeu_ps(p + 4, v.hi);
    }
    static F add(F a, F b) { return F{_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
    static F sub(F a, F b) { return F{_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
    static F mul(F a, F b) { return F{_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
    // Eight int16 as floats: each value v, offset to u = v + 32768, becomes
    // the low half of the float 2^23 + u (high half 0x4B00), from which
    // 2^23 + 32768 is taken; both steps are exact, so the result is
    // float(v), in fewer instructions than a sign extension and a
    // conversion.
    static F fromI16x8(__m128i v) {
        const __m128i u = _mm_xor_si128(v, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
        const __m128i high = _mm_set1_epi16(0x4B00);
        const __m128 offset = _mm_set1_ps(8421376.0f);  // 2^23 + 32768
        return F{_mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(u, high)), offset),
                 _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(u, high)), offset)};
    }
    static F loadI16(const int16_t* p) { return fromI16x8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))); }
    // Eight int8 as floats, the way fromI16x8 does it: v + 128 under the
    // high half 0x4B00, less 2^23 + 128.
    static F loadI8(const int8_t* p) {
        const __m128i u = _mm_xor_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                        _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i words = _mm_unpacklo_epi8(u, _mm_setzero_si128());
        const __m128i high = _mm_set1_epi16(0x4B00);
        const __m128 offset = _mm_set1_ps(8388736.0f);  // 2^23 + 128
        return F{_mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(words, high)), offset),
                 _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(words, high)), offset)};
    }
    // Sixteen int8 as floats, p[0 .. 7] in `first`, p[8 .. 15] in
    // `second`, as loadI8 makes them.
    static void loadI8Pair(const int8_t* p, F& first, F& second) {
        const __m128i u = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                                        _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i zero = _mm_setzero_si128();
        const __m128i high = _mm_set1_epi16(0x4B00);
        const __m128 offset = _mm_set1_ps(8388736.0f);  // 2^23 + 128
        const __m128i low = _mm_unpacklo_epi8(u, zero);
        const __m128i upper = _mm_unpackhi_epi8(u, zero);
        first = F{_mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(low, high)), offset),
                  _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(low, high)), offset)};
        second = F{_mm_sub_ps(_mm_castsi128_ps(_mm_unpacklo_epi16(upper, high)), offset),
                   _mm_sub_ps(_mm_castsi128_ps(_mm_unpackhi_epi16(upper, high)), offset)};
    }
    // Whether every lane of v[0 .. n) lies above the bound's (a NaN does not).
    static bool allAbove(const F* v, int n, F bound) {
        __m128 above = _mm_and_ps(_mm_cmpgt_ps(v[0].lo, bound.lo), _mm_cmpgt_ps(v[0].hi, bound.hi));
        for (int i = 1; i < n; ++i) {
            above = _mm_and_ps(above, _mm_and_ps(_mm_cmpgt_ps(v[i].lo, bound.lo), _mm_cmpgt_ps(v[i].hi, bound.hi)));
        }
        return _mm_movemask_ps(above) == 0xF;
    }
    // Bit l set when lane l lies below the bound's (a NaN does not).
    static unsigned belowMask(F v, F bound) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(v.lo, bound.lo))) |
               static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(v.hi, bound.hi))) << 4;
    }
    // ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)).
    static float combine(F v) {
        const __m128 pairs = _mm_add_ps(v.lo, v.hi);                   // s0+s4, s1+s5, s2+s6, s3+s7
        const __m128 quads = _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs));  // (s0+s4)+(s2+s6), (s1+s5)+(s3+s7)
        return _mm_cvtss_f32(_mm_add_ss(quads, _mm_shuffle_ps(quads, quads, 1)));
    }
    // combine(a), combine(b), combine(c), combine(d) as lanes 0 .. 3, the
    // same additions done for four sums at once: the pairs, then a 4 x 4
    // transpose so that ((s0+s4) + (s2+s6)) + ((s1+s5) + (s3+s7)) is
    // formed lane by lane.
    static __m128 combineFour(F a, F b, F c, F d) {
        const __m128 p0 = _mm_add_ps(a.lo, a.hi);
        const __m128 p1 = _mm_add_ps(b.lo, b.hi);
        const __m128 p2 = _mm_add_ps(c.lo, c.hi);
        const __m128 p3 = _mm_add_ps(d.lo, d.hi);
        const __m128 e01 = _mm_add_ps(_mm_unpacklo_ps(p0, p1), _mm_unpackhi_ps(p0, p1));
        const __m128 e23 = _mm_add_ps(_mm_unpacklo_ps(p2, p3), _mm_unpackhi_ps(p2, p3));
        return _mm_add_ps(_mm_movelh_ps(e01, e23), _mm_movehl_ps(e23, e01));
    }
    // Sums held at once with their operands in the registers (each F is
    // two of them).
    static constexpr int kAccumulators = 4;
};

// `struct W`: int16 lanes for the integer image stages, 8 to a register.
struct W {
    using I = __m128i;
    static constexpr int32_t kLanes = 8;
    static I zero() { return _mm_setzero_si128(); }
    static I set1(int16_t v) { return _mm_set1_epi16(v); }
    // 0, 1, .., 7.
    static I iota() { return _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7); }
    static I load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }
    static void store(int16_t* p, I v) { _mm_storeu_si128(reinterpret_cast<I*>(p), v); }
    // 8 bytes as 8 unsigned values.
    static I widen(const uint8_t* p) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const I*>(p)), _mm_setzero_si128());
    }
    static I add(I a, I b) { return _mm_add_epi16(a, b); }
    static I sub(I a, I b) { return _mm_sub_epi16(a, b); }
    // Exact for every value but -32768.
    static I abs(I a) { return _mm_max_epi16(a, _mm_sub_epi16(_mm_setzero_si128(), a)); }
    static I min(I a, I b) { return _mm_min_epi16(a, b); }
    static I max(I a, I b) { return _mm_max_epi16(a, b); }
    static I greater(I a, I b) { return _mm_cmpgt_epi16(a, b); }
    static I bitAnd(I a, I b) { return _mm_and_si128(a, b); }
    static I andNot(I a, I b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static I bitXor(I a, I b) { return _mm_xor_si128(a, b); }
};

}  // namespace

#endif
