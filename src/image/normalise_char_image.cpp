// normalise_char_image.cpp - placing a captured character in the 52 x 52 grey
// image.
//
// The long side of the trimmed box spans all 52 positions; the short side
// spans 2 x (2600 / aspectTable[t]) positions, t being how much longer the long
// side is, in tenths of the short one. Each axis is mapped in two halves that
// meet at the ink's centroid, which lands on position 26. Source positions are
// kept in units of 1/26 pixel and sampled bilinearly from the 1-bit pixels.
#include "image/normalise_char_image.h"

#include <cstring>

#include "image/smooth_bitmap.h"
#include "image/trim_char_box.h"

namespace nokari {

uint8_t normImage[kNormPixels];
int32_t rowMap[kNormSize];
int32_t columnMap[kNormSize];

namespace {

constexpr int32_t kHalf = kNormSize / 2;  // 26: the centre and the sub-pixel unit

// Steps of one axis: source pixels per 26 map units below and above the
// centroid.
struct AxisSteps {
    int32_t low;
    int32_t high;
};

// Fills one map: entry 26 is the centroid; the low half walks back by
// `steps.low` per entry (never below 0), the high half forward by
// `steps.high`, held at the box's last line `last` so that the pixel after it
// gets weight 0.
void buildMap(int32_t* map, int32_t centroid, int32_t last, AxisSteps steps) {
    for (int32_t i = 0; i < kHalf; ++i) {
        const int32_t v = kHalf * centroid - (kHalf - i) * steps.low;
        map[i] = v > 0 ? v : 0;
    }
    for (int32_t i = kHalf; i < kNormSize; ++i) {
        const int32_t v = kHalf * centroid + (i - kHalf) * steps.high;
        const int32_t limit = kHalf * last;
        map[i] = v < limit ? v : limit;
    }
}

int32_t pixelGrey(const WorkBitmap& bitmap, int32_t x, int32_t y) {
    return workPixel(bitmap, x, y) ? 255 : 0;
}

}  // namespace

int32_t normaliseCharImage(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                           uint8_t* image) {
    std::memset(image, 0, kNormPixels);

    CharBox box;
    const int32_t shape = trimCharBox(bitmap, firstBox, box);
    if (shape == kShapeEmpty) return kShapeEmpty;
    smoothBitmap(bitmap, box);

    // 64-bit sums: a box may be up to 65535 pixels on a side.
    int64_t count = 0;
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
            if (!workPixel(bitmap, x, y)) continue;
            ++count;
            sumX += x;
            sumY += y;
        }
    }
    if (count == 0) return kShapeEmpty;  // only an ink-free box gets here
    const int32_t centroidX = static_cast<int32_t>(sumX / count);
    const int32_t centroidY = static_cast<int32_t>(sumY / count);

    const int32_t width = box.right + 1 - box.left;
    const int32_t height = box.bottom + 1 - box.top;
    const AxisSteps lowHighX = {centroidX - box.left, box.right + 1 - centroidX};
    const AxisSteps lowHighY = {centroidY - box.top, box.bottom + 1 - centroidY};
    NormBox placed;
    AxisSteps rowSteps;
    AxisSteps columnSteps;
    if (height >= width) {
        const int32_t t = 10 * (height - width) / width;
        const int32_t scale = aspectTable[t < 99 ? t : 99];
        const int32_t halfSpan = 2600 / scale;
        placed = NormBox{kHalf - halfSpan, 0, kHalf + halfSpan, kNormSize};
        columnSteps = {scale * lowHighX.low / 100, scale * lowHighX.high / 100};
        rowSteps = lowHighY;
    } else {
        const int32_t t = 10 * (width - height) / height;
        const int32_t scale = aspectTable[t < 99 ? t : 99];
        const int32_t halfSpan = 2600 / scale;
        placed = NormBox{0, kHalf - halfSpan, kNormSize, kHalf + halfSpan};
        rowSteps = {scale * lowHighY.low / 100, scale * lowHighY.high / 100};
        columnSteps = lowHighX;
    }
    buildMap(rowMap, centroidY, box.bottom, rowSteps);
    buildMap(columnMap, centroidX, box.right, columnSteps);

    for (int32_t k = placed.left; k < placed.right; ++k) {
        const int32_t ix = columnMap[k] / kHalf;
        const int32_t fx = columnMap[k] % kHalf;
        for (int32_t l = placed.top; l < placed.bottom; ++l) {
            const int32_t iy = rowMap[l] / kHalf;
            const int32_t fy = rowMap[l] % kHalf;
            // The pixels right of and below the box are read with weight 0;
            // outside the bitmap they read as background.
            const int32_t p00 = pixelGrey(bitmap, ix, iy);
            const int32_t p01 = pixelGrey(bitmap, ix + 1, iy);
            const int32_t p10 = pixelGrey(bitmap, ix, iy + 1);
            const int32_t p11 = pixelGrey(bitmap, ix + 1, iy + 1);
            const int32_t a = kHalf * p00 + (p10 - p00) * fy;
            const int32_t b = kHalf * p01 + (p11 - p01) * fy;
            const int32_t v = kHalf * a + (b - a) * fx;
            image[kNormSize * l + k] = static_cast<uint8_t>(v / (kHalf * kHalf));
        }
    }
    normBox = placed;
    return shape;
}

}  // namespace nokari
