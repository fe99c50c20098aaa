// Temporary stand-ins until the feature stages land; replaced file by file.
#include "features/direction_feature.h"
#include "features/direction_planes.h"
#include "features/feature_transform.h"
#include "features/project_features.h"

namespace nokari {
int32_t directionPlanes[kDirectionCount][kNormPixels];
int32_t spreadPlane[kNormPixels];
int32_t blockPlane[kBlockGrid * kBlockGrid];
const int32_t samplingKernel[5][5] = {};
void buildDirectionPlanes(const uint8_t*, const NormBox&) {}
void spreadDirectionPlane(const int32_t*) {}
void sumPlaneBlocks() {}
void sampleBlockGrid(int32_t*) {}
void extractDirectionFeature(const uint8_t*, const NormBox&, int32_t*) {}
void transformDirectionFeature(const int32_t*, float*) {}
void projectFeaturesScalar(const float*, const float*, float*, int32_t) {}
}  // namespace nokari
