// trim_char_box.h - trimming a box to its ink and sorting it by shape.
#ifndef NOKARI_IMAGE_TRIM_CHAR_BOX_H
#define NOKARI_IMAGE_TRIM_CHAR_BOX_H

#include "image/work_bitmap.h"

namespace nokari {

// Shrinks `in` to the ink inside it (edges in the order left, right, top,
// bottom) into `out` and answers the ShapeClass: -1 for a box one column wide
// or one row high (out = in), else 1 wide, 2 tall or 0 normal. Reads only.
int32_t trimCharBox(const WorkBitmap& bitmap, const CharBox& in, CharBox& out);

// The same, testing every column and row pixel by pixel (the path
// trimCharBox takes for boxes wider than 2048 pixels or not inside the
// bitmap): the reference for its column and row tests.
int32_t trimCharBoxReference(const WorkBitmap& bitmap, const CharBox& in, CharBox& out);

// The shape class of a trimmed box of W x H pixels.
int32_t shapeClassOf(int32_t width, int32_t height);

}  // namespace nokari

#endif
