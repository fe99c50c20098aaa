// squared_distance_rows_sse2.cpp - the SSE2 builds of the dictionaries' row
// passes.
#include "core/vector_lanes_sse2.h"
#include "core/vector_sums.h"
#include "result/squared_distance_rows_vector.h"

#include "result/squared_distance_rows.h"

namespace nokari {

void sequentialSquaredDistancesSse2(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                    int32_t first, int32_t n, Candidate* out) {
    sequentialSquaredDistancesV(x, rows, stride, count, first, n, out);
}

void blockedSquaredDistancesSse2(const float* x, const int16_t* table, int32_t width, int32_t count, float bound,
                                 Candidate* out, uint32_t* below) {
    blockedSquaredDistancesV(x, table, width, count, bound, out, below);
}

}  // namespace nokari
