// extract_direction_feature.cpp - the 392-value direction feature of a
// normalised character: eight planes, each pooled to a 7 x 7 grid.
#include "features/direction_feature.h"

#include <cstring>

#include "engine/engine_ops.h"
#include "features/direction_planes.h"
#include "numeric/kernel_variants.h"

namespace nokari {

void extractDirectionFeature(const uint8_t* image, const NormBox& normBox, int32_t* feature) {
    std::memset(feature, 0, kFeatureValues * sizeof(int32_t));
    // The planes and the pooling of the variant whose numeric entries
    // engineOps holds, looked up once for the eight planes.
    const KernelVariantInfo& variant = installedKernelVariantInfo(engineOps);
    variant.buildDirectionPlanes(image, normBox);
    const auto pool = variant.poolDirectionPlane;
    for (int32_t k = 0; k < kDirectionCount; ++k) {
        pool(directionPlanes[k], feature + kSampleGrid * kSampleGrid * k);
    }
}

}  // namespace nokari
