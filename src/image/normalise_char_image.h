// normalise_char_image.h - the 52 x 52 grey image of a character.
#ifndef NOKARI_IMAGE_NORMALISE_CHAR_IMAGE_H
#define NOKARI_IMAGE_NORMALISE_CHAR_IMAGE_H

#include <cstdint>

#include "image/work_bitmap.h"

namespace nokari {

constexpr int kNormSize = 52;
constexpr int kNormPixels = kNormSize * kNormSize;

// Half-open box of the placed character in the NormImage.
struct NormBox {
    int32_t left;
    int32_t top;
    int32_t right;   // exclusive
    int32_t bottom;  // exclusive
};

// Process-wide scratch, rewritten by every call.
extern uint8_t normImage[kNormPixels];  // row-major, 0 background, 255 ink
extern int32_t rowMap[kNormSize];       // source row x 26 + fraction
extern int32_t columnMap[kNormSize];    // source column x 26 + fraction

// aspectTable[t] = largest v with v^3 <= 100000 x (10 + t), t = 0..99.
extern const uint8_t* const aspectTable;

// Clears `image`, trims `firstBox`, smooths the trimmed box in place, places
// the character by its centroid and the aspect table and samples it
// bilinearly into `image`. Answers the ShapeClass; -1 leaves `image` all 0 and
// `normBox` unwritten.
int32_t normaliseCharImage(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                           uint8_t* image);

// The same with every sampled grey read from its bit in the bitmap (the
// path normaliseCharImage takes when the sampled columns span more than 512
// pixels): the reference for its rows unpacked to bytes.
int32_t normaliseCharImageReference(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                                    uint8_t* image);

}  // namespace nokari

#endif
