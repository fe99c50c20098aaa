// record_values.h - conversions of single-precision values into the integer
// fields of the RecogResult, defined for every input (no undefined
// float-to-integer conversions).
#ifndef NOKARI_RESULT_RECORD_VALUES_H
#define NOKARI_RESULT_RECORD_VALUES_H

#include <cstdint>

namespace nokari {

// Highest score the record carries.
constexpr int16_t kScoreCap = 254;
// End marker of RecogResult.scores.
constexpr int16_t kScoreEnd = 0x7FFF;

// Truncation toward zero to int32 as the x86 truncating conversion does it:
// NaN and values outside the int32 range give INT32_MIN (0x80000000).
int32_t truncateToInt32(float x);

// The low 16 bits of `v` as int16 (two's complement).
int16_t lowHalf(int32_t v);

// A feature value as the record stores it: truncated toward zero to int32,
// low 16 bits kept.
int16_t recordFeature(float x);

// A score as the record stores it: 254 when above 254.0 or not a number,
// otherwise truncated toward zero (low 16 bits of the int32 truncation).
int16_t recordScore(float score);

}  // namespace nokari

#endif
