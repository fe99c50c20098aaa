// denoise.cpp - the noise estimate, the noise rules and the speck cleanup.
#include "denoise.h"

#include <algorithm>
#include <vector>

namespace nokari::page {

namespace {

// Ink pixels among the eight neighbours of (x, y), the page's outside blank.
int32_t inkAround(const InkImage& ink, int32_t x, int32_t y) {
    int32_t count = 0;
    for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
        if (ny < 0 || ny >= ink.height) continue;
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(ny) * ink.width;
        for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
            if (nx >= 0 && nx < ink.width && (nx != x || ny != y)) count += row[nx];
        }
    }
    return count;
}

// Whether the ring of pixels two away from (x, y) holds no ink.
bool blankRing(const InkImage& ink, int32_t x, int32_t y) {
    for (int32_t ny = y - 2; ny <= y + 2; ++ny) {
        if (ny < 0 || ny >= ink.height) continue;
        for (int32_t nx = x - 2; nx <= x + 2; ++nx) {
            const bool ring = ny == y - 2 || ny == y + 2 || nx == x - 2 || nx == x + 2;
            if (ring && nx >= 0 && nx < ink.width && ink.at(nx, ny) != 0) return false;
        }
    }
    return true;
}

bool speckledTwoLevelPage(const NoiseEstimate& noise, const GreyView& grey) {
    return noise.farLone >= kMinFarSpecks && noise.farLone * 100000 >= kFarSpecksPer100k * noise.area &&
           hasTwoLevels(grey);
}

bool grainyPage(const NoiseEstimate& noise, const GreyView&) { return isGrainy(noise); }

struct NoiseRule {
    const char* name;
    bool (*applies)(const NoiseEstimate& noise, const GreyView& grey);
    Cleanup cleanup;
};

// In the order they are tried. A 1-bit page is cleared pixel by pixel: a
// blur of two levels followed by a threshold thickens strokes and closes
// their counters. A grey page's grain is blurred away before the threshold.
const NoiseRule kNoiseRules[] = {
    {"speckled 1-bit page", speckledTwoLevelPage, Cleanup::kClearSpecks},
    {"grainy page", grainyPage, Cleanup::kSmoothGrain},
};

}  // namespace

NoiseEstimate estimateNoise(const InkImage& ink) {
    NoiseEstimate noise;
    noise.area = int64_t{ink.width} * ink.height;
    const int32_t w = ink.width;
    const std::vector<uint8_t> blank(static_cast<size_t>(std::max(w, 0)), 0);
    for (int32_t y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * w;
        const uint8_t* up = y > 0 ? row - w : blank.data();
        const uint8_t* down = y + 1 < ink.height ? row + w : blank.data();
        for (int32_t x = 0; x < w; ++x) {
            if (row[x] == 0) continue;
            ++noise.ink;
            // Most ink has ink beside, above or below it: seen without the
            // page's edges in the way.
            if (up[x] != 0 || down[x] != 0 || (x > 0 && row[x - 1] != 0) || (x + 1 < w && row[x + 1] != 0)) continue;
            if (inkAround(ink, x, y) != 0) continue;
            ++noise.lone;
            if (blankRing(ink, x, y)) ++noise.farLone;
        }
    }
    return noise;
}

bool isGrainy(const NoiseEstimate& noise) {
    return noise.lone >= kMinGrain && noise.lone * 100 >= kGrainShareOfInkPercent * noise.ink;
}

bool hasTwoLevels(const GreyView& grey) {
    if (grey.width <= 0 || grey.height <= 0) return true;
    const uint8_t first = grey.at(0, 0);
    int32_t second = -1;
    for (int32_t y = 0; y < grey.height; ++y) {
        const uint8_t* row = grey.row(y);
        for (int32_t x = 0; x < grey.width; ++x) {
            if (row[x] == first || row[x] == second) continue;
            if (second >= 0) return false;
            second = row[x];
        }
    }
    return true;
}

Cleanup chooseCleanup(const NoiseEstimate& noise, const GreyView& grey, const char** rule) {
    if (rule != nullptr) *rule = nullptr;
    if (noise.lone == 0) return Cleanup::kNone;
    for (const NoiseRule& r : kNoiseRules) {
        if (!r.applies(noise, grey)) continue;
        if (rule != nullptr) *rule = r.name;
        return r.cleanup;
    }
    return Cleanup::kNone;
}

int64_t clearSpecksAndPinholes(InkImage& ink) {
    // A lone pixel has no ink beside it, so clearing it changes no other
    // pixel's count; a pin hole's four neighbours are ink, so filling it
    // makes no background pixel a pin hole. Changing in place is safe.
    int64_t changed = 0;
    const int32_t w = ink.width;
    for (int32_t y = 0; y < ink.height; ++y) {
        uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x) {
            if (row[x] != 0) {
                if (inkAround(ink, x, y) == 0) {
                    row[x] = 0;
                    ++changed;
                }
                continue;
            }
            const bool hole = x > 0 && x + 1 < w && y > 0 && y + 1 < ink.height && row[x - 1] != 0 &&
                              row[x + 1] != 0 && row[x - w] != 0 && row[x + w] != 0;
            if (hole) {
                row[x] = 1;
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace nokari::page
