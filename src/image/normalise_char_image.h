// normalise_char_image.h - the 52 x 52 grey image of a character.
#ifndef NOKARI_IMAGE_NORMALISE_CHAR_IMAGE_H
#define NOKARI_IMAGE_NORMALISE_CHAR_IMAGE_H

#include <cstdint>

#include "core/scratch_arrays.h"
#include "image/work_bitmap.h"

namespace nokari {

// Half-open box of the placed character in the NormImage.
struct NormBox {
    int32_t left;
    int32_t top;
    int32_t right;   // exclusive
    int32_t bottom;  // exclusive
};

// The grey sampled between four pixels (q00 q01 in the upper row, q10 q11
// in the lower, each 0 or 1) at fractions fy and fx (0 .. 25) of 26: the
// bilinear value of the greys 0 and 255, rounded down,
//   v = 26 a + (b - a) fx,  a = 26 g00 + (g10 - g00) fy,  b likewise,
//   grey = v / 676  (g = 255 q).
// As v = 255 w with w = 26 A + (B - A) fx in 0 .. 676 (A, B the same sums
// of the q), grey = 255 w / 676, which (w x 49443) >> 17 gives exactly for
// every such w; all in 16-bit lanes, so the sampling row vectorises.
inline uint8_t bilinearGrey(int16_t q00, int16_t q01, int16_t q10, int16_t q11, int16_t fy, int16_t fx) {
    const int16_t a = static_cast<int16_t>(26 * q00 + (q10 - q00) * fy);
    const int16_t b = static_cast<int16_t>(26 * q01 + (q11 - q01) * fy);
    const uint16_t w = static_cast<uint16_t>(26 * a + (b - a) * fx);
    return static_cast<uint8_t>((static_cast<uint32_t>(w) * 49443u) >> 17);
}

// aspectTable[t] = largest v with v^3 <= 100000 x (10 + t), t = 0..99.
extern const uint8_t* const aspectTable;

// Clears `image`, trims `firstBox`, smooths the trimmed box in place, places
// the character by its centroid and the aspect table and samples it
// bilinearly into `image`. Answers the ShapeClass; -1 leaves `image` all 0 and
// `normBox` unwritten.
int32_t normaliseCharImage(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                           uint8_t* image);

// The same with every sampled grey read from its bit in the bitmap and the
// four corners of each pixel weighted by bilinearGrey: the reference for
// normaliseCharImage's rows summed across (from pair codes or, for sampled
// columns more than 512 pixels apart, bit by bit) before down.
int32_t normaliseCharImageReference(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                                    uint8_t* image);

}  // namespace nokari

#endif
