// capture_char_image.h - copy of the host's box into the WorkBitmap.
#ifndef NOKARI_IMAGE_CAPTURE_CHAR_IMAGE_H
#define NOKARI_IMAGE_CAPTURE_CHAR_IMAGE_H

#include "image/work_bitmap.h"
#include "nokari.h"

namespace nokari {

// Copies the request's box into the top-left corner of the zero-filled
// bitmap (request pixel (left + j, top + i) becomes pixel (j, i)) and answers
// the first CharBox {0, 0, max(w - 1, 0), max(h - 1, 0)}. The caller has
// checked that the box fits the bitmap.
CharBox captureCharImage(const CharImageRequest& request, WorkBitmap& bitmap);

}  // namespace nokari

#endif
