// smooth_bitmap.h - the one-pass in-place edge smoothing filter.
#ifndef NOKARI_IMAGE_SMOOTH_BITMAP_H
#define NOKARI_IMAGE_SMOOTH_BITMAP_H

#include "image/work_bitmap.h"

namespace nokari {

// Fills one-pixel notches, slots and gaps and erases one-pixel bumps inside
// `box`, scanning rows downward and columns rightward and writing each
// decision at once. Pixels outside the box count as background, so nothing
// outside it is read. `box` must lie inside the bitmap (a trimmed box does).
void smoothBitmap(WorkBitmap& bitmap, const CharBox& box);

// The same filter pixel by pixel, every neighbour read through the box test:
// the reference smoothBitmap must equal (and the pass it takes for boxes
// wider than its row buffers).
void smoothBitmapReference(WorkBitmap& bitmap, const CharBox& box);

}  // namespace nokari

#endif
