// squared_distance_rows_vector.h - the row passes of the user and second
// dictionaries over an 8-lane type (core/vector_sums.h says how the lanes
// keep the reference's order). Included by squared_distance_rows_sse2.cpp and
// squared_distance_rows_avx2.cpp.
#ifndef NOKARI_RESULT_SQUARED_DISTANCE_ROWS_VECTOR_H
#define NOKARI_RESULT_SQUARED_DISTANCE_ROWS_VECTOR_H

#include "core/vector_sums.h"

namespace {

// Adds to sums[g] the sequential squared terms over values from .. to - 1
// of the G blocks of eight rows at `blocks` (laid out as blockedRowIndex
// says: value v of the eight rows is one 8-value load; a block holds
// `width` values). The G chains of additions are independent and
// interleaved value by value; each class adds its values in increasing
// order.
template <int G>
__attribute__((always_inline)) inline void blockedGroups(const float* x, const int16_t* blocks, int width, int from,
                                                         int to, V::F* sums) {
    // The sums stay in registers: a chain through memory would wait on a
    // store at every addition.
    V::F s[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) s[g] = sums[g];
    const long blockValues = 8L * width;
    for (int v = from; v < to; ++v) {
        const V::F xv = V::set1(x[v]);
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g) {
            const V::F diff = V::sub(xv, V::loadI16(blocks + g * blockValues + 8 * v));
            s[g] = V::add(s[g], V::mul(diff, diff));
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) sums[g] = s[g];
}

// Values measured before each comparison of the four blocks' sums with the
// bound (those below the width). With the second dictionary's bound (its
// seventh nearest so far), about 95 % of the groups of 32 rows lie above
// it after two values, 26 % after one; with the user dictionary's (its
// acceptance threshold) about 11 %, 32 % and 54 % of the groups of sixteen
// templates after 32, 48 and 64 values and none before.
constexpr int kBoundChecks[] = {2, 32, 48, 64};

// out[i].score for every row of a blocked table of `count` rows of `width`
// values: four blocks (32 classes) at a time, then one, then the rows after
// the last whole block one by one. Four blocks whose 32 sums over their
// first values all lie above `bound` at one of kBoundChecks keep those
// sums. below as blockedSquaredDistancesScalar says.
void blockedSquaredDistancesV(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                              Candidate* out, uint32_t* below) {
    const int blocks = count / 8;
    const long blockValues = 8L * width;
    const V::F boundV = V::set1(bound);
    int b = 0;
    for (; b + 4 <= blocks; b += 4) {
        V::F sums[4] = {V::zero(), V::zero(), V::zero(), V::zero()};
        int done = 0;
        bool above = false;
        if (width <= kBoundChecks[1]) {
            // One check: the second dictionary's 20 values, written out so
            // that its two spans stay simple loops.
            done = width < kBoundChecks[0] ? width : kBoundChecks[0];
            blockedGroups<4>(x, table + b * blockValues, width, 0, done, sums);
            above = done < width && V::allAbove(sums, 4, boundV);
        } else {
            for (const int check : kBoundChecks) {
                if (check >= width) break;
                blockedGroups<4>(x, table + b * blockValues, width, done, check, sums);
                done = check;
                if (V::allAbove(sums, 4, boundV)) {
                    above = true;
                    break;
                }
            }
        }
        uint32_t near = 0;
        if (!above) {
            blockedGroups<4>(x, table + b * blockValues, width, done, width, sums);
            for (int g = 0; g < 4; ++g) near |= V::belowMask(sums[g], boundV) << (8 * g);
        }
        if (below != nullptr) below[b / 4] = near;
        alignas(32) float lanes[32];
        for (int g = 0; g < 4; ++g) V::store(lanes + 8 * g, sums[g]);
        Candidate* o = out + 8 * b;
        for (int j = 0; j < 32; ++j) o[j].score = lanes[j];
    }
    for (; b < blocks; ++b) {
        V::F sums[1] = {V::zero()};
        blockedGroups<1>(x, table + b * blockValues, width, 0, width, sums);
        alignas(32) float lanes[8];
        V::store(lanes, sums[0]);
        Candidate* o = out + 8 * b;
        for (int j = 0; j < 8; ++j) o[j].score = lanes[j];
    }
    for (int i = blocks * 8; i < count; ++i) {
        out[i].score = sequentialSquared(x, table + static_cast<long>(i) * width, 0, width);
    }
    if (below == nullptr) return;
    // The words after the groups of four blocks, from the scores.
    for (int k = blocks / 4; k < (count + 31) / 32; ++k) below[k] = 0;
    for (int i = (blocks / 4) * 32; i < count; ++i) {
        if (out[i].score < bound) below[i / 32] |= 1u << (i % 32);
    }
}

void sequentialSquaredDistancesV(const float* x, const int16_t* rows, int32_t stride, int32_t count, int32_t first,
                                 int32_t n, Candidate* out) {
    sequentialDistances(
        x, [rows, stride](int i) { return rows + static_cast<long>(i) * stride; }, stride, count, first, n, out);
}

}  // namespace

#endif
