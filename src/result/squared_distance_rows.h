// squared_distance_rows.h - sequential squared distances of many mean rows.
//
// The user and second dictionaries measure the feature vector against every
// one of their rows with a sequential sum. This entry does it for a whole
// table at once, through the kernel variant the operation table holds (the
// vector variants run eight rows side by side, one per lane, and give the
// same bits).
#ifndef NOKARI_RESULT_SQUARED_DISTANCE_ROWS_H
#define NOKARI_RESULT_SQUARED_DISTANCE_ROWS_H

#include <cstdint>

#include "core/candidate.h"

namespace nokari {

// out[i].score = squaredDistanceSequential(x, rows + i * stride, first, n)
// for i < count; nothing else of out[i] is written. Scalar reference.
void sequentialSquaredDistancesScalar(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                      int32_t first, int32_t n, Candidate* out);

// The same through the kernel table installed in engineOps (the scalar
// function before a load).
void sequentialSquaredDistances(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                int32_t first, int32_t n, Candidate* out);

// A table of rows in blocks of eight, for passes that measure every row over
// the same values: block b holds rows 8b .. 8b + 7 as `width` columns of
// eight, value v of row 8b + j at b * 8 * width + 8 * v + j, so that one
// 8-value load gives value v of eight rows (one per lane) with no transpose.
// The count mod 8 rows after the last whole block follow one row after
// another. The table takes as many values as the rows do.
constexpr int32_t kRowBlock = 8;

// Index in a blocked table of `count` rows of `width` values of value v of
// row `row`.
inline long blockedRowIndex(int32_t row, int32_t v, int32_t width, int32_t count) {
    const int32_t whole = count - count % kRowBlock;
    if (row >= whole) return static_cast<long>(row) * width + v;
    return static_cast<long>(row / kRowBlock) * kRowBlock * width + static_cast<long>(v) * kRowBlock + row % kRowBlock;
}

// out[i].score = the sequential squared distance over values 0 .. width - 1
// of row i of the blocked table, for i < count (the same bits as
// sequentialSquaredDistancesScalar over the rows laid out one after
// another); nothing else of out[i] is written. A row whose distance lies
// above `bound` may get instead its sum over its first values, which lies
// above `bound` as well: every term is a square, so a sequential sum never
// falls as terms are added (+infinity asks for every distance). Unless
// `below` is null, bit j of below[k] is set for row 32k + j when its score
// lies below `bound` and clear otherwise, for the (count + 31) / 32 words.
// Scalar reference: it measures every row whole.
void blockedSquaredDistancesScalar(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                                   Candidate* out, uint32_t* below);

// The same through the kernel table installed in engineOps.
void blockedSquaredDistances(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                             Candidate* out, uint32_t* below);

#if defined(__i386__) || defined(__x86_64__)
// The two passes with SSE2 and with AVX2 registers, eight rows side by side,
// the same bits; only for processors that have them (engine/kernel_tables.h
// decides).
void sequentialSquaredDistancesSse2(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                    int32_t first, int32_t n, Candidate* out);
void sequentialSquaredDistancesAvx2(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                    int32_t first, int32_t n, Candidate* out);
void blockedSquaredDistancesSse2(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                                 Candidate* out, uint32_t* below);
void blockedSquaredDistancesAvx2(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                                 Candidate* out, uint32_t* below);
#endif

}  // namespace nokari

#endif
