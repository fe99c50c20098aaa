// extract_direction_feature.cpp - the 392-value direction feature of a
// normalised character: eight planes, each pooled to a 7 x 7 grid.
#include "features/direction_feature.h"

#include <cstring>

#include "features/direction_planes.h"

namespace nokari {

void extractDirectionFeature(const uint8_t* image, const NormBox& normBox, int32_t* feature) {
    std::memset(feature, 0, kFeatureValues * sizeof(int32_t));
    buildDirectionPlanes(image, normBox);
    for (int32_t k = 0; k < kDirectionCount; ++k) {
        poolDirectionPlane(directionPlanes[k], feature + kSampleGrid * kSampleGrid * k);
    }
}

}  // namespace nokari
