// coarse_classify_vector.h - the kernels of the coarse classification over
// an 8-lane type (the flow that calls them is coarseClassifyWith).
//
// Included by classify_kernels_sse2.cpp and classify_kernels_avx2.cpp after
// core/vector_sums.h (which says how the lanes keep the reference's orders
// of addition).
#ifndef NOKARI_CLASSIFY_COARSE_CLASSIFY_VECTOR_H
#define NOKARI_CLASSIFY_COARSE_CLASSIFY_VECTOR_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "classify/classification_constants.h"
#include "classify/coarse_kernels.h"
#include "core/engine_state.h"

namespace {

using nokari::EngineState;
using nokari::kEndMarker;
using nokari::kClusterWalkLimit;
using nokari::kPrefilterWidth;

// makeScoreKeys, four scores at a time in SSE2 integer lanes (the same
// instructions in both variants): a key is the bits with the sign bit
// flipped for a positive score and all bits flipped for a negative one, -0
// made +0 first; the smallest and largest keys are kept as signed values
// with the top bit flipped.
bool scoreKeysV(const Candidate* list, int32_t count, uint32_t* keys, uint32_t* lowest, uint32_t* range) {
    static_assert(sizeof(Candidate) == 12 && offsetof(Candidate, score) == 8, "four scores in three loads");
    const __m128i sign = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    const __m128i magnitudeMask = _mm_set1_epi32(0x7FFFFFFF);
    const __m128i infinity = _mm_set1_epi32(0x7F800000);
    const __m128i smallestNormal = _mm_set1_epi32(0x00800000);
    const __m128i zero = _mm_setzero_si128();
    __m128i bad = zero;
    __m128i low = _mm_set1_epi32(INT32_MAX);
    __m128i high = _mm_set1_epi32(INT32_MIN);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // Floats 2, 5, 8 and 11 of the four entries.
        const char* p = reinterpret_cast<const char*>(list + i);
        const __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        const __m128 c = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
        const __m128 ab = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2));
        const __m128 cc = _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0));
        __m128i bits = _mm_castps_si128(_mm_shuffle_ps(ab, cc, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i magnitude = _mm_and_si128(bits, magnitudeMask);
        const __m128i isZero = _mm_cmpeq_epi32(magnitude, zero);
        const __m128i nan = _mm_cmpgt_epi32(magnitude, infinity);
        const __m128i subnormal = _mm_andnot_si128(isZero, _mm_cmpgt_epi32(smallestNormal, magnitude));
        bad = _mm_or_si128(bad, _mm_or_si128(nan, subnormal));
        bits = _mm_andnot_si128(isZero, bits);
        const __m128i key = _mm_xor_si128(bits, _mm_or_si128(_mm_srai_epi32(bits, 31), sign));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + i), key);
        const __m128i flipped = _mm_xor_si128(key, sign);
        const __m128i lower = _mm_cmpgt_epi32(low, flipped);
        low = _mm_or_si128(_mm_and_si128(lower, flipped), _mm_andnot_si128(lower, low));
        const __m128i higher = _mm_cmpgt_epi32(flipped, high);
        high = _mm_or_si128(_mm_and_si128(higher, flipped), _mm_andnot_si128(higher, high));
    }
    alignas(16) int32_t lows[4];
    alignas(16) int32_t highs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    uint32_t anyBad = static_cast<uint32_t>(_mm_movemask_epi8(bad));
    int32_t lo = lows[0];
    int32_t hi = highs[0];
    for (int l = 1; l < 4; ++l) {
        lo = lows[l] < lo ? lows[l] : lo;
        hi = highs[l] > hi ? highs[l] : hi;
    }
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &list[i].score, sizeof bits);
        const uint32_t magnitude = bits & 0x7FFFFFFFu;
        anyBad |= (magnitude > 0x7F800000u ? 1u : 0u) | (magnitude != 0 && magnitude < 0x00800000u ? 1u : 0u);
        bits = magnitude == 0 ? 0u : bits;
        const uint32_t key = bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u);
        keys[i] = key;
        const int32_t flipped = static_cast<int32_t>(key ^ 0x80000000u);
        lo = flipped < lo ? flipped : lo;
        hi = flipped > hi ? flipped : hi;
    }
    if (anyBad != 0) return false;
    *lowest = static_cast<uint32_t>(lo) ^ 0x80000000u;
    *range = (static_cast<uint32_t>(hi) ^ 0x80000000u) - *lowest;
    return true;
}

// The 20-value partial distances of the gathered classes list[0 .. n), from
// the compact copy of the means' first values when the loader filled it.
void prefilterDistancesV(const EngineState& state, const float* x, Candidate* list, int32_t n) {
    const int dim = state.featureDim;
    const int16_t* means = state.classMeans;
    if (state.classMeanPrefixFilled) {
        static_assert(nokari::kMeanPrefixWidth == kPrefilterWidth, "the compact rows hold the partial distance");
        const int16_t* prefix = &state.classMeanPrefix[0][0];
        sequentialDistances(
            x, [list, prefix](int i) { return prefix + static_cast<long>(list[i].classIndex) * kPrefilterWidth; },
            kPrefilterWidth, n, 0, kPrefilterWidth, list);
    } else if (dim >= kPrefilterWidth) {
        sequentialDistances(
            x, [list, means, dim](int i) { return means + static_cast<long>(list[i].classIndex) * dim; }, dim, n,
            0, kPrefilterWidth, list);
    } else {
        for (int i = 0; i < n; ++i) {
            list[i].score = sequentialSquared(x, means + static_cast<long>(list[i].classIndex) * dim, 0,
                                              kPrefilterWidth);
        }
    }
}

// The eight partial distances of the G blocks at `blocks` (consecutive
// blocks of the cluster-ordered table, one class per lane), each class
// adding its values 0 .. 19 in order; the G chains are interleaved value by
// value.
// Eight means as floats, from the int16 tables or their float copies.
inline V::F loadMeans(const int16_t* p) { return V::loadI16(p); }
inline V::F loadMeans(const float* p) { return V::load(p); }

template <int G, class T>
__attribute__((always_inline)) inline void clusterBlockSums(const V::F* xv, const T (*blocks)[8], V::F* sums) {
    V::F s[G];
    for (int g = 0; g < G; ++g) s[g] = V::zero();
#pragma GCC unroll 20
    for (int v = 0; v < kPrefilterWidth; ++v) {
        for (int g = 0; g < G; ++g) {
            const V::F diff = V::sub(xv[v], loadMeans(blocks[g * kPrefilterWidth + v]));
            s[g] = V::add(s[g], V::mul(diff, diff));
        }
    }
    for (int g = 0; g < G; ++g) sums[g] = s[g];
}

// Appends the admitted classes of block b with their partial distances
// `lanes` to list[n ..], in slot order, and answers the new count. Every
// slot is written and only an admitted one kept (the next write lands on a
// slot not kept), which saves a branch per class; the place written past
// the last kept one is the marker's or another class's later.
inline int appendBlock(const EngineState& state, int b, unsigned admitted, const float* lanes, Candidate* list,
                       int n) {
    const uint16_t* classes = state.clusterBlockClasses[b];
#ifdef __AVX2__
    // When the admitted slots are the block's first ones (the usual case:
    // only the padding at a cluster's end is left out), the eight entries
    // are written whole as three vectors and the count moves past the
    // admitted ones; what lies behind them is overwritten later or is past
    // the marker. The distance fields are left holding class indices or
    // scores; nothing reads a gathered entry's distance before its
    // completion writes it.
    if ((admitted & (admitted + 1)) == 0 && n + 8 <= state.classCount) {
        static_assert(sizeof(Candidate) == 12 && offsetof(Candidate, score) == 8, "eight entries in three vectors");
        const __m256i index = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(classes)));
        const __m256i score = _mm256_castps_si256(_mm256_load_ps(lanes));
        // Dword 3e of the eight entries is the class of entry e, dword
        // 3e + 2 its score.
        const __m256i i0 = _mm256_permutevar8x32_epi32(index, _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2));
        const __m256i s0 = _mm256_permutevar8x32_epi32(score, _mm256_setr_epi32(0, 0, 0, 1, 1, 1, 2, 2));
        const __m256i i1 = _mm256_permutevar8x32_epi32(index, _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5));
        const __m256i s1 = _mm256_permutevar8x32_epi32(score, _mm256_setr_epi32(2, 3, 3, 3, 4, 4, 4, 5));
        const __m256i i2 = _mm256_permutevar8x32_epi32(index, _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7));
        const __m256i s2 = _mm256_permutevar8x32_epi32(score, _mm256_setr_epi32(5, 5, 6, 6, 6, 7, 7, 7));
        // Dwords 0..7: c0 - s0 c1 - s1 c2 -; 8..15: s2 c3 - s3 c4 - s4 c5;
        // 16..23: - s5 c6 - s6 c7 - s7 (blend bit set: the score).
        char* out = reinterpret_cast<char*>(list + n);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_blend_epi32(i0, s0, 0x24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_blend_epi32(i1, s1, 0x49));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm256_blend_epi32(i2, s2, 0x92));
        // admitted + 1 is a power of two: its trailing zeros count the
        // admitted slots.
        return n + __builtin_ctz(admitted + 1);
    }
#endif
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
        list[n].classIndex = classes[j];
        list[n].score = lanes[j];
        n += static_cast<int>((admitted >> j) & 1u);
    }
    return n;
}

// The walk and the partial distances in one pass over the cluster-ordered
// blocks (state.clusterBlocksFilled): the same classes in the same order as
// walkClusters followed by prefilterDistancesV, with the same bits, since
// a block holds exactly the classes the walk takes from its cluster's list
// below classCount, in list order, and only the ones bit 0 admits are kept.
// The loader made sure that no cluster can exhaust the list's room, so the
// capacity test of walkClusters never fires and is left out. *ranOut as
// there.
template <class T>
int32_t gatherBlocks(const EngineState& state, const T (*table)[8], const float* x, const Candidate* ranked,
                     bool bit0Set, Candidate* list, bool* ranOut) {
    V::F xv[kPrefilterWidth];
    for (int v = 0; v < kPrefilterWidth; ++v) xv[v] = V::set1(x[v]);
    const int flag = bit0Set ? 1 : 0;
    int n = 0;
    *ranOut = false;
    for (int r = 0; ranked[r].classIndex != kEndMarker; ++r) {
        const int cluster = ranked[r].classIndex;
        int b = state.clusterFirstBlock[cluster];
        const int end = b + state.clusterBlockCount[cluster];
        for (; b + 2 <= end; b += 2) {
            V::F sums[2];
            clusterBlockSums<2, T>(xv, table + static_cast<long>(b) * kPrefilterWidth, sums);
            alignas(32) float lanes[16];
            V::store(lanes, sums[0]);
            V::store(lanes + 8, sums[1]);
            n = appendBlock(state, b, state.clusterBlockAdmitted[b][flag], lanes, list, n);
            n = appendBlock(state, b + 1, state.clusterBlockAdmitted[b + 1][flag], lanes + 8, list, n);
        }
        if (b < end) {
            V::F sums[1];
            clusterBlockSums<1, T>(xv, table + static_cast<long>(b) * kPrefilterWidth, sums);
            alignas(32) float lanes[8];
            V::store(lanes, sums[0]);
            n = appendBlock(state, b, state.clusterBlockAdmitted[b][flag], lanes, list, n);
        }
        if (n >= kClusterWalkLimit) return n;
    }
    *ranOut = true;
    return n;
}

int32_t gatherClusterBlocksV(const EngineState& state, const float* x, const Candidate* ranked, bool bit0Set,
                             Candidate* list, bool* ranOut) {
    if (state.clusterFloatsFilled) return gatherBlocks(state, &state.clusterBlockMeansF[0][0], x, ranked, bit0Set, list, ranOut);
    return gatherBlocks(state, &state.clusterBlockMeans[0][0], x, ranked, bit0Set, list, ranOut);
}

// Four means as floats. Sign-extended to 32 bits with SSE2 only: each
// 16-bit value doubled into a 32-bit lane, then shifted down arithmetically.
inline __m128 lastFour(const int16_t* p) {
    const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(m, m), 16));
}
inline __m128 lastFour(const float* p) { return _mm_loadu_ps(p); }

// The rest of the distance (positions 20 .. 95) of four rows of a
// dictionary of 96 values at once: positions 20 .. 91 as the nine blocks of
// the eight-lane sum, one register per row, the four rows' lanes combined
// as the reference does side by side, then positions 92 .. 95 added one by
// one, each row's four terms moved into one lane by a 4 x 4 transpose. The
// four chains are independent, so their additions overlap. rows[g] points
// at position 20 of its row (int16 means or their float copies); lane g of
// the answer is row g's rest.
template <class T>
__attribute__((always_inline)) inline __m128 restOf96(const float* x, const T* const* rows) {
    constexpr int G = 4;
    constexpr int kBlocks = (nokari::kFeatureDim - kPrefilterWidth) / 8;
    constexpr int kTail = kPrefilterWidth + 8 * kBlocks;
    static_assert(kBlocks == 9 && nokari::kFeatureDim - kTail == 4, "nine blocks and four left over");
    // The sums stay in registers: a chain through memory would wait on a
    // store at every addition.
    V::F acc[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) acc[g] = V::zero();
#pragma GCC unroll 9
    for (int b = 0; b < kBlocks; ++b) {
        const V::F xb = V::load(x + kPrefilterWidth + 8 * b);
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            const V::F diff = V::sub(xb, loadMeans(rows[g] + 8 * b));
            acc[g] = V::add(acc[g], V::mul(diff, diff));
        }
    }
    const __m128 xt = _mm_loadu_ps(x + kTail);
    __m128 t[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        const __m128 values = lastFour(rows[g] + 8 * kBlocks);
        const __m128 diff = _mm_sub_ps(xt, values);
        t[g] = _mm_mul_ps(diff, diff);
    }
    // t[p] now holds term p of the four rows.
    _MM_TRANSPOSE4_PS(t[0], t[1], t[2], t[3]);
    __m128 total = V::combineFour(acc[0], acc[1], acc[2], acc[3]);
#pragma GCC unroll 4
    for (int p = 0; p < 4; ++p) total = _mm_add_ps(total, t[p]);
    return total;
}

// Rows requested ahead: the pass waits on scattered rows as much as on
// its arithmetic.
constexpr int kCompletionAhead = 8;

// Requests the rest of a row of a 96-value dictionary (int16 or float).
template <class T>
inline void requestRest(const T* row) {
    const char* bytes = reinterpret_cast<const char*>(row);
    constexpr int kBytes = nokari::kMeanRestWidth * static_cast<int>(sizeof(T));
    for (int b = 0; b < kBytes; b += 64) _mm_prefetch(bytes + b, _MM_HINT_T0);
    _mm_prefetch(bytes + kBytes - 1, _MM_HINT_T0);
}

// Adds the rest of the distance of a 96-value dictionary to list[0 ..
// count), four rows at a time, rowOf(c) pointing at position 20 of class
// c's row; answers how many it completed (count rounded down to four).
template <class RowOf>
int completeFours(const float* x, Candidate* list, int32_t count, RowOf rowOf) {
    constexpr int G = 4;
    int i = 0;
    for (; i + G <= count; i += G) {
        for (int j = i + kCompletionAhead; j < i + kCompletionAhead + G && j < count; ++j) {
            requestRest(rowOf(list[j].classIndex));
        }
        decltype(rowOf(0)) rows[G];
        for (int g = 0; g < G; ++g) rows[g] = rowOf(list[i + g].classIndex);
        alignas(16) float rest[G];
        _mm_store_ps(rest, restOf96(x, rows));
        for (int g = 0; g < G; ++g) {
            const float total = list[i + g].score + rest[g];
            list[i + g].score = total;
            list[i + g].distance = total;
        }
    }
    return i;
}

// Adds the rest of the distance to list[0 .. count): four rows at a time
// when the dictionary has 96 values (from the cluster-ordered copy when it
// is filled, as floats when those are), else one by one.
void completeDistancesV(const EngineState& state, const float* x, Candidate* list, int32_t count) {
    const int dim = state.featureDim;
    const int16_t* means = state.classMeans;
    const bool ordered = state.clusterOrderedRestFilled && dim == nokari::kFeatureDim;
    // Where the rest of class c's row starts.
    const auto restOf = [&](uint16_t c) {
        return ordered ? state.clusterOrderedRest[state.clusterOrderedRow[c]]
                       : means + static_cast<long>(c) * dim + kPrefilterWidth;
    };
    const auto requestRow = [&](int j) {
        const char* row = reinterpret_cast<const char*>(restOf(list[j].classIndex));
        const long bytes = static_cast<long>(dim - kPrefilterWidth) * 2;
        for (long b = 0; b < bytes; b += 64) _mm_prefetch(row + b, _MM_HINT_T0);
        _mm_prefetch(row + bytes - 1, _MM_HINT_T0);
    };
    int i = 0;
    if (dim == nokari::kFeatureDim && ordered && state.clusterFloatsFilled) {
        i = completeFours(x, list, count,
                          [&](uint16_t c) { return state.clusterOrderedRestF[state.clusterOrderedRow[c]]; });
    } else if (dim == nokari::kFeatureDim) {
        i = completeFours(x, list, count, restOf);
    }
    for (; i < count; ++i) {
        if (i + kCompletionAhead < count) requestRow(i + kCompletionAhead);
        // Positions 20 .. dim - 1, lanes counted from position 20.
        const float rest = eightLaneSquared(x + kPrefilterWidth, restOf(list[i].classIndex), 0, dim - kPrefilterWidth);
        const float total = list[i].score + rest;
        list[i].score = total;
        list[i].distance = total;
    }
}

// scored[r].score = the eight-lane distance over values 0 .. 19 of cluster
// centre r, from the blocked centres (eight clusters side by side, one per
// lane): s_l = (0 + t_l) + t_(l+8) for l < 8, combined as
// ((s0 + s4) + (s2 + s6)) + ((s1 + s5) + (s3 + s7)), then t16 .. t19 added
// one by one: the reference's additions, each in every lane at once.
// The centres are read from their blocked copy, which is valid with the
// cluster blocks; else one centre at a time.
void clusterDistancesV(const EngineState& state, const float* x, Candidate* scored) {
    constexpr int kDim = nokari::kClusterDim;
    static_assert(kDim == 20, "two blocks of eight and four left over");
    if (!state.clusterBlocksFilled || !state.classMeanPrefixFilled) {
        for (int r = 0; r < nokari::kClusterCount; ++r) {
            scored[r].classIndex = static_cast<uint16_t>(r);
            scored[r].distance = 0.0f;
            scored[r].score = eightLaneSquared(x, state.clusterCentres[r], 0, kDim);
        }
        return;
    }
    V::F xv[kDim];
    for (int v = 0; v < kDim; ++v) xv[v] = V::set1(x[v]);
    for (int b = 0; b < nokari::kClusterCount / 8; ++b) {
        const int16_t (*centres)[8] = state.clusterCentreBlocks[b];
        const auto term = [&](int v) {
            const V::F diff = V::sub(xv[v], V::loadI16(centres[v]));
            return V::mul(diff, diff);
        };
        V::F s[8];
#pragma GCC unroll 8
        for (int l = 0; l < 8; ++l) s[l] = V::add(V::add(V::zero(), term(l)), term(l + 8));
        V::F total = V::add(V::add(V::add(s[0], s[4]), V::add(s[2], s[6])), V::add(V::add(s[1], s[5]), V::add(s[3], s[7])));
#pragma GCC unroll 4
        for (int v = 16; v < kDim; ++v) total = V::add(total, term(v));
        alignas(32) float lanes[8];
        V::store(lanes, total);
        for (int j = 0; j < 8; ++j) {
            scored[8 * b + j].classIndex = static_cast<uint16_t>(8 * b + j);
            scored[8 * b + j].distance = 0.0f;
            scored[8 * b + j].score = lanes[j];
        }
    }
}

float fullDistanceV(const float* x, const int16_t* mean, int32_t dim) { return eightLaneSquared(x, mean, 0, dim); }

// The kernels of this variant, for coarseClassifyWith (coarse_kernels.h).
const nokari::CoarseKernels kCoarseKernelsV = {clusterDistancesV, prefilterDistancesV, gatherClusterBlocksV,
                                               completeDistancesV, fullDistanceV, scoreKeysV};

}  // namespace

#endif
