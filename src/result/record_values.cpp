// record_values.cpp - float to record-integer conversions.
#include "result/record_values.h"

namespace nokari {

int32_t truncateToInt32(float x) {
    // 2^31 is exactly representable; -2^31 itself converts without overflow.
    if (!(x >= -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(x);
}

int16_t lowHalf(int32_t v) {
    const uint16_t u = static_cast<uint16_t>(static_cast<uint32_t>(v));
    return u >= 0x8000u ? static_cast<int16_t>(static_cast<int32_t>(u) - 0x10000)
                        : static_cast<int16_t>(u);
}

int16_t recordFeature(float x) { return lowHalf(truncateToInt32(x)); }

int16_t recordScore(float score) {
    // Compare before converting: NaN fails the comparison and counts as above.
    if (!(score <= 254.0f)) return kScoreCap;
    return lowHalf(truncateToInt32(score));
}

}  // namespace nokari
