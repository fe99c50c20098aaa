// capture_char_image.cpp - copying the host's character box into the
// WorkBitmap.
#include "image/capture_char_image.h"

namespace nokari {

CharBox captureCharImage(const CharImageRequest& request, WorkBitmap& bitmap) {
    const int32_t h = request.bottom - request.top;
    const int32_t w = request.right - request.left;
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* row = request.rows[request.top + i];
        for (int32_t j = 0; j < w; ++j) {
            const int32_t x = request.left + j;
            // Only set bits: the bitmap arrives zero-filled.
            if ((row[x >> 3] & bitMask[x & 7]) != 0) setWorkPixel(bitmap, j, i);
        }
    }
    CharBox box;
    box.left = 0;
    box.top = 0;
    box.right = w > 1 ? w - 1 : 0;
    box.bottom = h > 1 ? h - 1 : 0;
    return box;
}

}  // namespace nokari
