// inverted_regions.cpp - the gate on long runs, the dark boxes among the
// components, and the swap inside each.
#include "inverted_regions.h"

#include <algorithm>
#include <vector>

#include "connected_components.h"

namespace nokari::page {
namespace {

// Rows looked at for long runs: every kRowStep-th.
constexpr int32_t kRowStep = 4;

// Whether at least kDarkBoxRows rows (of those looked at, one in kRowStep)
// hold a run of kDarkBoxSide ink pixels.
bool hasLongRuns(const InkImage& ink) {
    int32_t rows = 0;
    for (int32_t y = 0; y < ink.height; y += kRowStep) {
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * ink.width;
        int32_t run = 0;
        for (int32_t x = 0; x < ink.width; ++x) {
            run = row[x] != 0 ? run + 1 : 0;
            if (run >= kDarkBoxSide) {
                if (++rows * kRowStep >= kDarkBoxRows) return true;
                break;
            }
        }
    }
    return false;
}

// The box's ink swapped with its ground.
InkImage swappedCrop(const InkImage& ink, const Box& box) {
    InkImage crop = cropInk(ink, box);
    for (uint8_t& p : crop.pixels) p = p != 0 ? 0 : 1;
    return crop;
}

// Pieces of the swapped box that keep off its edge: the characters.
int32_t piecesInside(const InkImage& crop) {
    int32_t count = 0;
    for (const Component& c : findComponents(crop)) {
        const Box& b = c.box;
        if (b.left > 0 && b.top > 0 && b.right < crop.width && b.bottom < crop.height && c.pixelCount >= 4) ++count;
    }
    return count;
}

}  // namespace

int32_t invertDarkRegions(InkImage* ink) {
    if (!hasLongRuns(*ink)) return 0;
    const std::vector<Component> components = findComponents(*ink);
    std::vector<int32_t> extents;
    for (const Component& c : components) {
        if (c.pixelCount >= 4) extents.push_back(std::max(c.box.width(), c.box.height()));
    }
    if (extents.empty()) return 0;
    const double side = std::max<double>(kDarkBoxSide, kDarkBoxSizes * medianOf(std::move(extents)));
    std::vector<Box> dark;
    for (const Component& c : components) {
        const Box& b = c.box;
        if (b.width() < side || b.height() < side) continue;
        if (static_cast<double>(c.pixelCount) < kDarkBoxFill * b.width() * b.height()) continue;
        dark.push_back(b);
    }
    int32_t swapped = 0;
    for (const Box& b : dark) {
        const InkImage crop = swappedCrop(*ink, b);
        if (piecesInside(crop) < kDarkBoxPieces) continue;
        for (int32_t y = 0; y < crop.height; ++y) {
            for (int32_t x = 0; x < crop.width; ++x) {
                ink->pixels[static_cast<size_t>(b.top + y) * ink->width + b.left + x] =
                    crop.pixels[static_cast<size_t>(y) * crop.width + x];
            }
        }
        ++swapped;
    }
    return swapped;
}

}  // namespace nokari::page
