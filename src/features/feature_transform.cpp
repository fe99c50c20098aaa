// feature_transform.cpp - square-root compression of the direction feature.
#include "features/feature_transform.h"

#include <cmath>

#include "features/direction_feature.h"

namespace nokari {

void transformDirectionFeature(const int32_t* feature, float* transformed) {
    for (int32_t i = 0; i < kFeatureValues; ++i) {
        // feature[i] is never negative and at most 20987520, so the shifted
        // value is below 2^24 and converts to float exactly.
        const float s = static_cast<float>(feature[i] >> 6);
        const float r = std::sqrt(s);  // single precision, correctly rounded
        transformed[i] = r > 255.0f ? 255.0f : r;
    }
}

}  // namespace nokari
