// feature_transform.h - square-root compression of the direction feature.
#ifndef NOKARI_FEATURES_FEATURE_TRANSFORM_H
#define NOKARI_FEATURES_FEATURE_TRANSFORM_H

#include <cstdint>

namespace nokari {

// transformed[i] = min(sqrtf(float(feature[i] >> 6)), 255), for 392 values.
void transformDirectionFeature(const int32_t* feature, float* transformed);

}  // namespace nokari

#endif
