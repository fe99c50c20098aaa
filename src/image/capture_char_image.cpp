// capture_char_image.cpp - copying the host's character box into the
// WorkBitmap.
#include "image/capture_char_image.h"

namespace nokari {

CharBox captureCharImage(const CharImageRequest& request, WorkBitmap& bitmap) {
    const int32_t h = request.bottom - request.top;
    const int32_t w = request.right - request.left;
    // Eight pixels at a time: bitmap byte b takes request pixels left + 8b
    // .. left + 8b + 7, which straddle two request bytes unless left is a
    // multiple of 8. No byte past (right - 1) / 8 is read (the host
    // guarantees only those), and the pixels of the last byte beyond the box
    // stay 0, as the zero-filled bitmap has them.
    const int32_t shift = request.left & 7;
    const int32_t lastSourceByte = w > 0 ? (request.right - 1) >> 3 : 0;
    const int32_t bytes = (w + 7) / 8;
    const uint32_t lastMask = (0xFF00u >> (w - 8 * (bytes - 1))) & 0xFFu;
    for (int32_t i = 0; i < h && w > 0; ++i) {
        const uint8_t* row = request.rows[request.top + i];
        uint8_t* out = bitmap.bits + i * bitmap.stride;
        for (int32_t b = 0; b < bytes; ++b) {
            const int32_t source = (request.left >> 3) + b;
            uint32_t v = static_cast<uint32_t>(row[source]) << shift;
            if (shift != 0 && source + 1 <= lastSourceByte) v |= static_cast<uint32_t>(row[source + 1]) >> (8 - shift);
            v &= 0xFFu;
            if (b == bytes - 1) v &= lastMask;
            out[b] = static_cast<uint8_t>(out[b] | v);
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
