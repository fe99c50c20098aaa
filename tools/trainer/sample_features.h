// sample_features.h - a rendered sample through the engine's own stages.
//
// The sample is packed into a 1-bit page (rows of bytes, most significant
// bit leftmost) and handed to the engine's compiled capture, trimming,
// smoothing, normalisation, direction-feature and transform code, exactly as
// a recognition call would. The engine stages use process-wide scratch
// arrays: call this from one thread at a time per process.
#ifndef NOKARI_TRAINER_SAMPLE_FEATURES_H
#define NOKARI_TRAINER_SAMPLE_FEATURES_H

#include <cstdint>
#include <vector>

#include "glyph_renderer.h"
#include "nokari.h"

namespace nokari::trainer {

constexpr int kRawFeatures = 392;
constexpr int kProjected = 96;

// A page holding one character with a background margin, and the request
// that points at it.
struct PageSample {
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
    std::vector<const uint8_t*> rows;
    CharImageRequest request{};
};

// Packs `ink` with `margin` background pixels on every side, the box being
// the whole page; `leftShift` offsets the box within its first byte.
PageSample makePage(const InkBitmap& ink, int margin, int leftShift = 0);

// Runs the engine's preparation and feature stages. Answers the shape class
// (-1 empty, 0 normal, 1 wide, 2 tall) and, unless empty, fills
// `transformed` with the 392 transformed direction values.
int32_t engineFeatures(const PageSample& page, float* transformed);

}  // namespace nokari::trainer

#endif
