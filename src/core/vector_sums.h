// vector_sums.h - the squared-distance sums of the vector kernels, written
// once over an 8-lane type.
//
// Included by the *_sse2.cpp and *_avx2.cpp files of the stages after one
// of core/vector_lanes_sse2.h or core/vector_lanes_avx2.h has defined
// `struct V` (8 float lanes as two SSE registers or one AVX register).
// Everything here has internal linkage: a function compiled for AVX2 must
// never be merged with a copy that runs on other processors, so the bodies
// call no inline function of the shared headers.
//
// How the reference orders map onto the lanes:
// - eight-lane sums: lane l of the vector is the reference's running sum s_l;
//   block b adds terms 8b .. 8b + 7 to lanes 0 .. 7; `V::combine` adds the
//   lanes as ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)); the n mod 8
//   remaining terms are added one by one in scalar code.
// - sequential sums: lane j holds the running sum of row j of a group of
//   eight, and positions are added in increasing order, so each row keeps
//   its own left-to-right order.
// Every difference, product and sum is a separate instruction (no FMA).
#ifndef NOKARI_CORE_VECTOR_SUMS_H
#define NOKARI_CORE_VECTOR_SUMS_H

#include <cstdint>

#include "core/candidate.h"

namespace {

using nokari::Candidate;

inline float squaredTerm(float x, int16_t m) {
    const float diff = x - static_cast<float>(m);
    return diff * diff;
}

// Sum over positions first .. first + n - 1 in eight-lane order, lanes
// counted from `first`.
inline float eightLaneSquared(const float* x, const int16_t* m, int first, int n) {
    const int blocks = n / 8;
    V::F acc = V::zero();
    for (int b = 0; b < blocks; ++b) {
        const int p = first + 8 * b;
        const V::F diff = V::sub(V::load(x + p), V::loadI16(m + p));
        acc = V::add(acc, V::mul(diff, diff));
    }
    float total = V::combine(acc);
    for (int i = blocks * 8; i < n; ++i) {
        const float t = squaredTerm(x[first + i], m[first + i]);
        total = total + t;
    }
    return total;
}

inline float sequentialSquared(const float* x, const int16_t* m, int first, int n) {
    float total = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = squaredTerm(x[first + i], m[first + i]);
        total = total + t;
    }
    return total;
}

// Transposes eight rows of eight int16 into eight columns of eight.
inline void transpose8x8(const __m128i r[8], __m128i c[8]) {
    const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]);
    const __m128i a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]);
    const __m128i a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]);
    const __m128i a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2);
    const __m128i b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3);
    const __m128i b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6);
    const __m128i b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7);
    const __m128i b7 = _mm_unpackhi_epi32(a5, a7);
    c[0] = _mm_unpacklo_epi64(b0, b4);
    c[1] = _mm_unpackhi_epi64(b0, b4);
    c[2] = _mm_unpacklo_epi64(b1, b5);
    c[3] = _mm_unpackhi_epi64(b1, b5);
    c[4] = _mm_unpacklo_epi64(b2, b6);
    c[5] = _mm_unpackhi_epi64(b2, b6);
    c[6] = _mm_unpacklo_epi64(b3, b7);
    c[7] = _mm_unpackhi_epi64(b3, b7);
}

// Adds to sums[g] the sequential squared terms over first .. first + n - 1
// of rows[8g .. 8g + 7], one class per lane, for g < G. The G groups' chains
// of additions are independent and interleaved position by position, so one
// group's additions run while another's wait; each class still adds its
// positions in increasing order. tail: 0 for no values after the last whole
// chunk or one value at a time, 8 for one more 8-value load per row, 4 for
// a 4-value load.
template <int G>
__attribute__((always_inline)) inline void sequentialGroups(const float* x, const int16_t* const* rows, int first,
                                                            int n, int chunks, int tail, V::F* out) {
    // The sums stay in registers: a chain through memory would wait on a
    // store at every addition.
    V::F sums[G];
    for (int g = 0; g < G; ++g) sums[g] = out[g];
    for (int c = 0; c < chunks; ++c) {
        __m128i columns[G][8];
        for (int g = 0; g < G; ++g) {
            __m128i r[8];
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) {
                r[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[8 * g + j] + 8 * c));
            }
            transpose8x8(r, columns[g]);
        }
#pragma GCC unroll 8
        for (int d = 0; d < 8; ++d) {
            const V::F xd = V::set1(x[first + 8 * c + d]);
            for (int g = 0; g < G; ++g) {
                const V::F diff = V::sub(xd, V::fromI16x8(columns[g][d]));
                sums[g] = V::add(sums[g], V::mul(diff, diff));
            }
        }
    }
    const int left = n - 8 * chunks;
    if (tail != 0) {
        __m128i columns[G][8];
        for (int g = 0; g < G; ++g) {
            __m128i r[8];
#pragma GCC unroll 8
            for (int j = 0; j < 8; ++j) {
                const __m128i* q = reinterpret_cast<const __m128i*>(rows[8 * g + j] + 8 * chunks);
                r[j] = tail == 8 ? _mm_loadu_si128(q) : _mm_loadl_epi64(q);
            }
            transpose8x8(r, columns[g]);
        }
        for (int d = 0; d < left; ++d) {
            const V::F xd = V::set1(x[first + 8 * chunks + d]);
            for (int g = 0; g < G; ++g) {
                const V::F diff = V::sub(xd, V::fromI16x8(columns[g][d]));
                sums[g] = V::add(sums[g], V::mul(diff, diff));
            }
        }
        for (int g = 0; g < G; ++g) out[g] = sums[g];
        return;
    }
    // Gathered one value per class, so nothing past the row is read.
    for (int d = chunks * 8; d < n; ++d) {
        const V::F xd = V::set1(x[first + d]);
        for (int g = 0; g < G; ++g) {
            alignas(16) int16_t column[8];
            for (int j = 0; j < 8; ++j) column[j] = rows[8 * g + j][d];
            const V::F m = V::fromI16x8(_mm_load_si128(reinterpret_cast<const __m128i*>(column)));
            const V::F diff = V::sub(xd, m);
            sums[g] = V::add(sums[g], V::mul(diff, diff));
        }
    }
    for (int g = 0; g < G; ++g) out[g] = sums[g];
}

// out[i].score = sequential squared distance over first .. first + n - 1 of
// row rowOf(i), for i < count; every row holds `rowLength` values. Sixteen
// classes at a time (two groups of eight, one class per lane), then eight;
// the left-over classes one by one.
template <class RowOf>
void sequentialDistances(const float* x, RowOf rowOf, int rowLength, int count, int first, int n,
                         Candidate* out) {
    const int chunks = n / 8;
    // Positions after the last whole chunk come from one more 8-value load
    // per row when the row is long enough, from a 4-value load when at most
    // four are left and they fit, else one value at a time.
    const bool wholeTail = n % 8 != 0 && first + (chunks + 1) * 8 <= rowLength;
    const bool halfTail = !wholeTail && n % 8 != 0 && n % 8 <= 4 && first + chunks * 8 + 4 <= rowLength;
    const int tail = wholeTail ? 8 : halfTail ? 4 : 0;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const int16_t* rows[16];
        for (int j = 0; j < 16; ++j) rows[j] = rowOf(i + j) + first;
        // The rows two steps ahead: the passes are bound by memory as much
        // as by arithmetic.
        const int ahead = i + 48 <= count ? i + 48 : count;
        for (int j = i + 32; j < ahead; ++j) {
            _mm_prefetch(reinterpret_cast<const char*>(rowOf(j) + first), _MM_HINT_T0);
        }
        V::F sums[2] = {V::zero(), V::zero()};
        sequentialGroups<2>(x, rows, first, n, chunks, tail, sums);
        alignas(32) float lanes[16];
        V::store(lanes, sums[0]);
        V::store(lanes + 8, sums[1]);
        for (int j = 0; j < 16; ++j) out[i + j].score = lanes[j];
    }
    for (; i + 8 <= count; i += 8) {
        const int16_t* rows[8];
        for (int j = 0; j < 8; ++j) rows[j] = rowOf(i + j) + first;
        V::F sums[1] = {V::zero()};
        sequentialGroups<1>(x, rows, first, n, chunks, tail, sums);
        alignas(32) float lanes[8];
        V::store(lanes, sums[0]);
        for (int j = 0; j < 8; ++j) out[i + j].score = lanes[j];
    }
    for (; i < count; ++i) out[i].score = sequentialSquared(x, rowOf(i), first, n);
}

}  // namespace

#endif
