// direction_planes.h - eight gradient direction planes of the NormImage.
#ifndef NOKARI_FEATURES_DIRECTION_PLANES_H
#define NOKARI_FEATURES_DIRECTION_PLANES_H

#include <cstdint>

#include "image/normalise_char_image.h"

namespace nokari {

constexpr int kDirectionCount = 8;

// A plane row is 56 cells: a 0, the row's 52 cells, three 0s; eight 0s
// follow the last row. So the pooling reads a cell's neighbours, and whole
// 8-cell vectors, with no border test.
constexpr int kPlaneStride = 56;
constexpr int kPlaneCells = kNormSize * kPlaneStride + 8;

// Process-wide: plane k, cell (y, x) at directionPlanes[k][56 y + x + 1];
// every other entry is 0. The values lie in 0 .. 4 x 255 (a gradient
// component of grey bytes), so 16 bits hold them: half the memory the
// pooling reads.
extern int16_t directionPlanes[kDirectionCount][kPlaneCells];

// Clears every plane row outside `normBox`, or all planes when the box is
// empty; answers whether it has cells. Both builds of buildDirectionPlanes
// start with it and then write each of the box's rows in full.
bool clearPlanesOutsideBox(const NormBox& normBox);

// Clears all planes, then splits the 3 x 3 gradient of every pixel of
// `normBox` between the two enclosing directions (0 right, counter-clockwise).
void buildDirectionPlanes(const uint8_t* image, const NormBox& normBox);
#if defined(__i386__) || defined(__x86_64__)
// The same in AVX2 registers, the same planes; only for processors with AVX2
// (numeric/kernel_variants.h decides).
void buildDirectionPlanesAvx2(const uint8_t* image, const NormBox& normBox);
#endif

}  // namespace nokari

#endif
