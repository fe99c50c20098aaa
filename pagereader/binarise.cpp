// binarise.cpp - Otsu's threshold and the ink image.
#include "binarise.h"

#include "denoise.h"
#include "uneven_paper.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nokari::page {

int32_t otsuThreshold(const GreyView& grey) {
    // Four partial histograms: a page's ground is mostly one level, and
    // counting every pixel into one would make each increment wait on the
    // one before.
    std::array<std::array<int64_t, 256>, 4> partial{};
    for (int32_t y = 0; y < grey.height; ++y) {
        const uint8_t* row = grey.row(y);
        int32_t x = 0;
        for (; x + 4 <= grey.width; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
        for (; x < grey.width; ++x) ++partial[0][row[x]];
    }
    std::array<int64_t, 256> histogram{};
    for (int v = 0; v < 256; ++v) histogram[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    const int64_t total = int64_t{grey.width} * std::max(grey.height, 0);
    int levels = 0;
    for (int64_t count : histogram) levels += count > 0 ? 1 : 0;
    if (total == 0 || levels < 2) return -1;

    double sumAll = 0.0;
    for (int v = 0; v < 256; ++v) sumAll += static_cast<double>(v) * histogram[v];
    // Class "ink" holds levels 0..t-1; its weight and sum grow with t.
    double sumInk = 0.0;
    int64_t weightInk = 0;
    double bestVariance = -1.0;
    int32_t best = -1;
    for (int t = 1; t < 256; ++t) {
        weightInk += histogram[t - 1];
        sumInk += static_cast<double>(t - 1) * histogram[t - 1];
        const int64_t weightBack = total - weightInk;
        if (weightInk == 0 || weightBack == 0) continue;
        const double meanInk = sumInk / weightInk;
        const double meanBack = (sumAll - sumInk) / weightBack;
        const double diff = meanBack - meanInk;
        const double variance = static_cast<double>(weightInk) * weightBack * diff * diff;
        // Strictly greater keeps the lowest level of a plateau; the levels
        // between two histogram peaks all separate equally well, so take the
        // middle of the plateau for robustness against anti-aliasing.
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    if (best < 0) return -1;
    int32_t plateauEnd = best;
    while (plateauEnd + 1 < 256 && histogram[plateauEnd] == 0) ++plateauEnd;
    return (best + plateauEnd) / 2;
}

InkImage binarise(const GreyView& grey, int32_t threshold) {
    InkImage ink;
    ink.width = grey.width;
    ink.height = grey.height;
    ink.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
    for (int32_t y = 0; y < grey.height; ++y) {
        const uint8_t* row = grey.row(y);
        uint8_t* out = ink.pixels.data() + static_cast<size_t>(y) * grey.width;
        for (int32_t x = 0; x < grey.width; ++x) out[x] = static_cast<int32_t>(row[x]) < threshold ? 1 : 0;
    }
    return ink;
}

bool looksGrainy(const InkImage& ink) { return isGrainy(estimateNoise(ink)); }

InkImage majorityOf3x3(const InkImage& ink) {
    InkImage out;
    out.width = ink.width;
    out.height = ink.height;
    out.pixels.assign(ink.pixels.size(), 0);
    // Column sums of three rows, then sums of three columns.
    std::vector<int32_t> columns(static_cast<size_t>(ink.width) + 2, 0);
    for (int32_t y = 0; y < ink.height; ++y) {
        for (int32_t x = 0; x < ink.width; ++x) {
            int32_t sum = 0;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                const int32_t ny = y + dy;
                if (ny >= 0 && ny < ink.height) sum += ink.at(x, ny);
            }
            columns[static_cast<size_t>(x) + 1] = sum;
        }
        for (int32_t x = 0; x < ink.width; ++x) {
            const size_t c = static_cast<size_t>(x) + 1;
            const int32_t count = columns[c - 1] + columns[c] + columns[c + 1];
            out.pixels[static_cast<size_t>(y) * ink.width + x] = count >= 5 ? 1 : 0;
        }
    }
    return out;
}

GreyImage binomialBlur3x3(const GreyView& grey) {
    GreyImage out;
    out.width = grey.width;
    out.height = grey.height;
    out.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
    if (grey.width <= 0 || grey.height <= 0) return out;
    auto clampX = [&](int32_t x) { return x < 0 ? 0 : x >= grey.width ? grey.width - 1 : x; };
    auto clampY = [&](int32_t y) { return y < 0 ? 0 : y >= grey.height ? grey.height - 1 : y; };
    // Rows first (1 2 1), then columns of the row sums; three rows of sums
    // are held at a time.
    const size_t w = static_cast<size_t>(grey.width);
    std::vector<int32_t> sums(3 * w);
    auto rowSums = [&](int32_t y) {
        int32_t* row = &sums[static_cast<size_t>(y % 3) * w];
        for (int32_t x = 0; x < grey.width; ++x) {
            row[x] = grey.at(clampX(x - 1), y) + 2 * grey.at(x, y) + grey.at(clampX(x + 1), y);
        }
    };
    rowSums(0);
    if (grey.height > 1) rowSums(1);
    for (int32_t y = 0; y < grey.height; ++y) {
        if (y + 1 < grey.height && y >= 1) rowSums(y + 1);
        const int32_t* up = &sums[static_cast<size_t>(clampY(y - 1) % 3) * w];
        const int32_t* mid = &sums[static_cast<size_t>(y % 3) * w];
        const int32_t* down = &sums[static_cast<size_t>(clampY(y + 1) % 3) * w];
        for (int32_t x = 0; x < grey.width; ++x) {
            out.pixels[static_cast<size_t>(y) * grey.width + x] =
                static_cast<uint8_t>((up[x] + 2 * mid[x] + down[x] + 8) / 16);
        }
    }
    return out;
}

BinarisedPage binarisePage(const GreyView& grey, int32_t threshold) {
    BinarisedPage out;
    // Under Otsu's threshold, paper that darkens across the page is divided
    // out first (uneven_paper.h); a threshold given is one of the page's own
    // grey levels.
    GreyImage flat;
    GreyView page = grey;
    if (threshold < 0) {
        const PaperLevels paper = estimatePaper(grey);
        if (paperIsUneven(paperSpread(paper))) {
            flat = flattenPaper(grey, paper);
            page = flat;
        }
    }
    const int32_t first = threshold >= 0 ? threshold : otsuThreshold(page);
    if (first < 0 || (!flat.pixels.empty() && !flatPageHoldsInk(page, first))) return out;
    out.ink = binarise(page, first);
    out.threshold = first;
    const Cleanup cleanup = chooseCleanup(estimateNoise(out.ink), page);
    if (cleanup == Cleanup::kClearSpecks) clearSpecksAndPinholes(out.ink);
    if (cleanup != Cleanup::kSmoothGrain) return out;
    // Each image is freed before the next is made.
    out.ink = InkImage{};
    GreyImage smooth = binomialBlur3x3(page);
    flat = GreyImage{};
    const int32_t second = threshold >= 0 ? threshold : otsuThreshold(smooth);
    out.threshold = second >= 0 ? second : first;
    out.ink = binarise(smooth, out.threshold);
    smooth = GreyImage{};
    if (looksGrainy(out.ink)) out.ink = majorityOf3x3(out.ink);
    return out;
}

}  // namespace nokari::page
