// project_features.h - scalar reference of the 392 -> 96 projection.
#ifndef NOKARI_FEATURES_PROJECT_FEATURES_H
#define NOKARI_FEATURES_PROJECT_FEATURES_H

#include <cstdint>

namespace nokari {

// featureVector[i] = row i of `matrix` (392 floats each) . `transformed`, in
// the eight-lane order (49 blocks, no remainder). The `projectFeatures` entry
// of the plain operation table.
void projectFeaturesScalar(const float* matrix, const float* transformed, float* featureVector,
                           int32_t featureDim);

}  // namespace nokari

#endif
