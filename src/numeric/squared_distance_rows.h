// squared_distance_rows.h - sequential squared distances of many mean rows.
//
// The user and second dictionaries measure the feature vector against every
// one of their rows with a sequential sum. This entry does it for a whole
// table at once, through the kernel variant the operation table holds (the
// vector variants run eight rows side by side, one per lane, and give the
// same bits).
#ifndef NOKARI_NUMERIC_SQUARED_DISTANCE_ROWS_H
#define NOKARI_NUMERIC_SQUARED_DISTANCE_ROWS_H

#include <cstdint>

#include "classify/candidate.h"

namespace nokari {

// out[i].score = squaredDistanceSequential(x, rows + i * stride, first, n)
// for i < count; nothing else of out[i] is written. Scalar reference.
void sequentialSquaredDistancesScalar(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                      int32_t first, int32_t n, Candidate* out);

// The same through the variant installed in engineOps (the scalar one when
// the table holds none).
void sequentialSquaredDistances(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                int32_t first, int32_t n, Candidate* out);

}  // namespace nokari

#endif
