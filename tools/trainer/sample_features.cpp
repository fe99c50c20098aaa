// sample_features.cpp - driving the engine's image and feature stages.
#include "sample_features.h"

#include <cstring>

#include "features/direction_feature.h"
#include "features/feature_transform.h"
#include "image/capture_char_image.h"
#include "image/normalise_char_image.h"
#include "image/work_bitmap.h"

namespace nokari::trainer {

// Packs a rendered glyph into a one-bit page and carries it through the engine's stages. makePage
// builds the bitmap, the row pointers and the request; engineFeatures works from that request
// alone, capturing the box into a square bitmap, normalising it and computing the features. The
// request points into the page's own row table, so the page must outlive its use, and a copied
// page would still refer to the original's rows.
PageSample makePage(const InkBitmap& ink, int margin, int leftShift) {
    PageSample p;
    p.width = ink.width + 2 * margin + leftShift;
    p.height = ink.height + 2 * margin;
    p.stride = (p.width + 7) / 8;
    p.bytes.assign(static_cast<size_t>(p.stride) * p.height, 0);
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.at(x, y)) {
                const int px = x + margin + leftShift, py = y + margin;
                // Column 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
                p.bytes[static_cast<size_t>(py) * p.stride + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
            }
    p.rows.resize(p.height);
    for (int y = 0; y < p.height; ++y) p.rows[y] = p.bytes.data() + static_cast<size_t>(y) * p.stride;
    CharImageRequest& r = p.request;
    r.engineType = 3;
    r.flags = 0;
    r.rows = p.rows.data();
    r.top = 0;
    r.bottom = p.height;
    // The shift columns lie outside the box, so its left margin stays the same for every shift.
    r.left = leftShift;
    r.right = p.width;
    r.extentA = p.width - leftShift;
    r.extentB = p.height;
    return p;
}

int32_t engineFeatures(const PageSample& page, float* transformed) {
    const CharImageRequest& r = page.request;
    // The square is one larger than the longer extent: a 30 by 44 box gives side 45 and a stride
    // of 6 bytes.
    int32_t side = r.extentA + 1 > r.extentB + 1 ? r.extentA + 1 : r.extentB + 1;
    side = static_cast<uint16_t>(side);
    if (side == 0) side = 1;
    const int32_t stride = (side + 7) / 8;
    std::vector<uint8_t> bits(static_cast<size_t>(side) * stride, 0);
    WorkBitmap bitmap{bits.data(), side, stride};
    const CharBox first = captureCharImage(r, bitmap);
    NormBox normBox{};
    const int32_t shape = normaliseCharImage(bitmap, first, normBox, normImage);
    if (shape == kShapeEmpty) return shape;
    int32_t feature[kFeatureValues];
    extractDirectionFeature(normImage, normBox, feature);
    transformDirectionFeature(feature, transformed);
    return shape;
}

}  // namespace nokari::trainer
