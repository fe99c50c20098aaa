// squared_distance_rows.cpp - sequential squared distances of many rows.
#include "result/squared_distance_rows.h"

#include "core/engine_ops.h"
#include "core/squared_distance.h"

namespace nokari {

void sequentialSquaredDistancesScalar(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                      int32_t first, int32_t n, Candidate* out) {
    for (int32_t i = 0; i < count; ++i) {
        out[i].score = squaredDistanceSequential(x, rows + static_cast<long>(i) * stride, first, n);
    }
}

void sequentialSquaredDistances(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                int32_t first, int32_t n, Candidate* out) {
    const auto pass = engineOps.kernels != nullptr ? engineOps.kernels->sequentialSquaredDistances
                                                   : sequentialSquaredDistancesScalar;
    pass(x, rows, stride, count, first, n, out);
}

void blockedSquaredDistancesScalar(const float* x, const int16_t* table, int32_t width, int32_t count,
                                   float bound, Candidate* out, uint32_t* below) {
    // Row by row, walking each block's columns with a stride of eight (the
    // index of blockedRowIndex without its division per value).
    const int32_t whole = count - count % kRowBlock;
    for (int32_t i = 0; i < count; ++i) {
        const int16_t* m = table + blockedRowIndex(i, 0, width, count);
        const int32_t step = i < whole ? kRowBlock : 1;
        float total = 0.0f;
        for (int32_t v = 0; v < width; ++v) total = total + squaredDifference(x[v], m[static_cast<long>(v) * step]);
        out[i].score = total;
    }
    if (below == nullptr) return;
    for (int32_t k = 0; k < (count + 31) / 32; ++k) below[k] = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (out[i].score < bound) below[i / 32] |= 1u << (i % 32);
    }
}

void blockedSquaredDistances(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                             Candidate* out, uint32_t* below) {
    const auto pass =
        engineOps.kernels != nullptr ? engineOps.kernels->blockedSquaredDistances : blockedSquaredDistancesScalar;
    pass(x, table, width, count, bound, out, below);
}

}  // namespace nokari
