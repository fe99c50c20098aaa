// pool_direction_plane_sse2.cpp - poolDirectionPlane in 8-lane SSE2
// registers: the spread and column sums of pool_direction_plane_vector.h,
// then the block sums and kernel samples with 16-bit products summed in
// pairs (pmaddwd), the same integer sums in another order, so the same 49
// samples as sampleBandColumns.
#if defined(__i386__) || defined(__x86_64__)

#include "core/vector_lanes_sse2.h"
#include "features/pool_direction_plane_vector.h"

#include "features/direction_feature.h"

namespace nokari {
namespace {

inline __m128i load16(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load32(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store32(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Blocks 4t .. 4t + 3 of a band (32-bit lanes) from its 16 column sums at c:
// the column pairs by pmaddwd, then pairs of pairs.
inline __m128i fourBlocks(const int16_t* c) {
    const __m128i ones = _mm_set1_epi16(1);
    const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(load16(c), ones));
    const __m128 b = _mm_castsi128_ps(_mm_madd_epi16(load16(c + 8), ones));
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

}  // namespace

void poolDirectionPlaneSse2(const int16_t* plane, int32_t* grid) {
    alignas(16) int16_t columns[kBlockGrid][kPlaneStride];
    bandColumnsV(plane, columns);

    // The block grid as 16-bit values (a block sum is at most 16 x 2046 =
    // 32736) inside a frame of two zero blocks, framed column c at c; 24
    // columns, so three whole vectors cover every column a sample reads.
    constexpr int32_t kFramed = kBlockGrid + 4;
    constexpr int32_t kRow = 24;
    alignas(16) int16_t framed[kFramed][kRow];
    const __m128i zero = _mm_setzero_si128();
    for (int32_t r = 0; r < kFramed; ++r) {
        for (int32_t v = 0; v < kRow; v += 8) _mm_store_si128(reinterpret_cast<__m128i*>(framed[r] + v), zero);
    }
    for (int32_t p = 0; p < kBlockGrid; ++p) {
        // Columns 0 .. 15, 16 .. 31, 32 .. 47 and 40 .. 55: blocks 0 .. 11,
        // then 10 .. 13 (of which block 12 is taken; columns past 51 hold
        // values nothing reads).
        const int16_t* c = columns[p];
        const __m128i low = _mm_packs_epi32(fourBlocks(c), fourBlocks(c + 16));        // blocks 0 .. 7
        const __m128i high = _mm_packs_epi32(fourBlocks(c + 32), fourBlocks(c + 40));  // 8 .. 11, 10 .. 13
        // Framed columns 0 .. 7: 0, 0, blocks 0 .. 5; 8 .. 15: blocks 6 .. 12
        // and 0; 16 .. 23 stay 0. Whole vectors, so the loads below take
        // them straight from these stores.
        __m128i middle = _mm_or_si128(_mm_srli_si128(low, 12), _mm_slli_si128(high, 4));
        middle = _mm_insert_epi16(middle, _mm_extract_epi16(high, 6), 6);
        middle = _mm_insert_epi16(middle, 0, 7);
        _mm_store_si128(reinterpret_cast<__m128i*>(framed[p + 2]), _mm_slli_si128(low, 4));
        _mm_store_si128(reinterpret_cast<__m128i*>(framed[p + 2] + 8), middle);
    }

    // A framed row's dot products with a kernel row k (weights w0 .. w4):
    // dot[n] = w0 F[2n] + w1 F[2n + 1] + w2 F[2n + 2] + w3 F[2n + 3] + w4 F[2n + 4]
    // for n < 8, from the pairs (F[2i], F[2i + 1]) weighed (w0, w1), (w2,
    // w3) and (w4, 0). Even rows are read by kernel rows 0/4 and 2, odd rows
    // by rows 1/3 only; the zero rows of the frame add nothing.
    alignas(16) int32_t outer[kFramed][8];   // kernel rows 0 and 4
    alignas(16) int32_t inner[kFramed][8];   // kernel rows 1 and 3
    alignas(16) int32_t centre[kFramed][8];  // kernel row 2
    const auto dots = [&framed](int32_t r, int16_t w0, int16_t w1, int16_t w2, int16_t w3, int16_t w4,
                                int32_t* out) {
        const __m128i first = _mm_setr_epi16(w0, w1, w0, w1, w0, w1, w0, w1);
        const __m128i second = _mm_setr_epi16(w2, w3, w2, w3, w2, w3, w2, w3);
        const __m128i last = _mm_setr_epi16(w4, 0, w4, 0, w4, 0, w4, 0);
        __m128i p01[3];
        __m128i p23[3];
        __m128i p4[3];
        for (int32_t v = 0; v < 3; ++v) {
            const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(framed[r] + 8 * v));
            p01[v] = _mm_madd_epi16(f, first);
            p23[v] = _mm_madd_epi16(f, second);
            p4[v] = _mm_madd_epi16(f, last);
        }
        // dot[4h .. 4h + 3] = p01[4h ..] + p23[4h + 1 ..] + p4[4h + 2 ..],
        // the shifted lanes put together from two registers.
        for (int32_t h = 0; h < 2; ++h) {
            const __m128i shifted23 = _mm_or_si128(_mm_srli_si128(p23[h], 4), _mm_slli_si128(p23[h + 1], 12));
            const __m128i shifted4 = _mm_or_si128(_mm_srli_si128(p4[h], 8), _mm_slli_si128(p4[h + 1], 8));
            store32(out + 4 * h, _mm_add_epi32(_mm_add_epi32(p01[h], shifted23), shifted4));
        }
    };
    for (int32_t r = 2; r < kBlockGrid + 2; ++r) {
        if (r % 2 == 0) {
            dots(r, 1, 6, 11, 6, 1, outer[r]);
            dots(r, 11, 71, 131, 71, 1, centre[r]);
        } else {
            dots(r, 6, 38, 71, 38, 1, inner[r]);
        }
    }
    // The frame's rows that the samples read: outer rows 0 and 16, inner
    // rows 1 and 15.
    for (int32_t v = 0; v < 8; v += 4) {
        store32(outer[0] + v, zero);
        store32(outer[kFramed - 1] + v, zero);
        store32(inner[1] + v, zero);
        store32(inner[kFramed - 2] + v, zero);
    }
    // Sample row m reads framed rows 2m .. 2m + 4: rows 2m and 2m + 4 are
    // even, 2m + 1 and 2m + 3 odd, 2m + 2 even.
    for (int32_t m = 0; m < kSampleGrid; ++m) {
        alignas(16) int32_t sums[8];
        for (int32_t h = 0; h < 8; h += 4) {
            __m128i s = _mm_add_epi32(load32(outer[2 * m] + h), load32(inner[2 * m + 1] + h));
            s = _mm_add_epi32(s, load32(centre[2 * m + 2] + h));
            s = _mm_add_epi32(s, load32(inner[2 * m + 3] + h));
            s = _mm_add_epi32(s, load32(outer[2 * m + 4] + h));
            store32(sums + h, s);
        }
        int32_t* g = grid + kSampleGrid * m;
        for (int32_t n = 0; n < kSampleGrid; ++n) g[n] += sums[n];
    }
}

}  // namespace nokari

#endif
