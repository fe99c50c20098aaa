// uneven_paper.cpp - paper levels in tiles, the rules that call them uneven,
// and the page divided by them.
#include "uneven_paper.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace nokari::page {

namespace {

// Where each pixel of a line of `length` pixels falls between the centres
// of `tiles` tiles: the tile before it and its weight towards the next, in
// 1/256 (0 before the first centre and from the last on).
struct Between {
    std::vector<int32_t> tile;
    std::vector<int32_t> weight;
};

Between between(int32_t length, int32_t tiles) {
    Between b;
    b.tile.resize(static_cast<size_t>(length));
    b.weight.resize(static_cast<size_t>(length));
    // Twice the coordinates, so that centres and pixel middles are whole.
    auto centre = [&](int32_t i) {
        return static_cast<int64_t>(i) * length / tiles + static_cast<int64_t>(i + 1) * length / tiles;
    };
    int32_t i = 0;
    for (int32_t p = 0; p < length; ++p) {
        const int64_t at = 2 * int64_t{p} + 1;
        while (i + 1 < tiles && centre(i + 1) <= at) ++i;
        const int64_t from = centre(i);
        if (i + 1 >= tiles || at <= from) {
            b.tile[static_cast<size_t>(p)] = i;
            b.weight[static_cast<size_t>(p)] = 0;
            continue;
        }
        const int64_t span = centre(i + 1) - from;
        b.tile[static_cast<size_t>(p)] = i;
        b.weight[static_cast<size_t>(p)] = static_cast<int32_t>((at - from) * 256 / span);
    }
    return b;
}

// The rules, in order: the first that decides answers. Each takes the spread
// and answers 1 (uneven), 0 (even) or -1 (no decision).
int32_t oneLevel(const PaperSpread& s) { return s.range < kPaperVaries ? 0 : -1; }
int32_t darkTile(const PaperSpread& s) { return s.darkest < kPaperDarkest ? 0 : -1; }
int32_t sharpEdge(const PaperSpread& s) {
    return s.step > kPaperMaxStep || s.range < kPaperStepsInRange * s.step ? 0 : -1;
}
int32_t gradualLight(const PaperSpread&) { return 1; }

struct PaperRule {
    const char* name;
    int32_t (*decide)(const PaperSpread& spread);
};

const PaperRule kPaperRules[] = {
    {"paper of one level", oneLevel},
    {"a tile too dark for paper", darkTile},
    {"levels jump between tiles", sharpEdge},
    {"paper darkens gradually", gradualLight},
};

}  // namespace

PaperLevels estimatePaper(const GreyView& grey) {
    PaperLevels paper;
    if (grey.width <= 0 || grey.height <= 0) return paper;
    const int32_t side = std::max(kMinPaperTile, std::min(grey.width, grey.height) / kPaperTilesAcross);
    paper.columns = std::max(1, (grey.width + side / 2) / side);
    paper.rows = std::max(1, (grey.height + side / 2) / side);
    paper.level.resize(static_cast<size_t>(paper.columns) * paper.rows);
    std::vector<std::array<int32_t, 256>> histograms(static_cast<size_t>(paper.columns));
    std::vector<int32_t> tileOf(static_cast<size_t>(grey.width));
    for (int32_t x = 0; x < grey.width; ++x) {
        tileOf[static_cast<size_t>(x)] = static_cast<int32_t>(int64_t{x} * paper.columns / grey.width);
    }
    for (int32_t j = 0; j < paper.rows; ++j) {
        for (auto& h : histograms) h.fill(0);
        const int32_t y0 = static_cast<int32_t>(int64_t{j} * grey.height / paper.rows);
        const int32_t y1 = static_cast<int32_t>(int64_t{j + 1} * grey.height / paper.rows);
        for (int32_t y = y0; y < y1; y += kPaperRowStep) {
            const uint8_t* row = grey.row(y);
            for (int32_t x = 0; x < grey.width; x += 2) ++histograms[static_cast<size_t>(tileOf[x])][row[x]];
        }
        for (int32_t i = 0; i < paper.columns; ++i) {
            const auto& h = histograms[static_cast<size_t>(i)];
            int64_t total = 0;
            for (int32_t count : h) total += count;
            // The darkest level with at most 100 - kPaperPercentile per cent
            // of the samples above it.
            const int64_t above = total * (100 - kPaperPercentile) / 100;
            int64_t seen = 0;
            int32_t v = 255;
            while (v > 0 && seen + h[static_cast<size_t>(v)] <= above) seen += h[static_cast<size_t>(v--)];
            paper.level[static_cast<size_t>(j) * paper.columns + i] = static_cast<uint8_t>(v);
        }
    }
    return paper;
}

PaperSpread paperSpread(const PaperLevels& paper) {
    PaperSpread s;
    if (paper.level.empty()) return s;
    int32_t lightest = 0;
    for (int32_t j = 0; j < paper.rows; ++j) {
        for (int32_t i = 0; i < paper.columns; ++i) {
            const int32_t v = paper.at(i, j);
            s.darkest = std::min(s.darkest, v);
            lightest = std::max(lightest, v);
            if (i > 0) s.step = std::max(s.step, std::abs(v - paper.at(i - 1, j)));
            if (j > 0) s.step = std::max(s.step, std::abs(v - paper.at(i, j - 1)));
        }
    }
    s.range = lightest - s.darkest;
    return s;
}

bool paperIsUneven(const PaperSpread& spread, const char** rule) {
    for (const PaperRule& r : kPaperRules) {
        const int32_t decision = r.decide(spread);
        if (decision < 0) continue;
        if (rule != nullptr) *rule = r.name;
        return decision != 0;
    }
    return false;
}

bool flatPageHoldsInk(const GreyView& flat, int32_t threshold) {
    int64_t dark = 0;
    int64_t darkSum = 0;
    int64_t light = 0;
    int64_t lightSum = 0;
    for (int32_t y = 0; y < flat.height; ++y) {
        const uint8_t* row = flat.row(y);
        for (int32_t x = 0; x < flat.width; ++x) {
            if (row[x] < threshold) {
                ++dark;
                darkSum += row[x];
            } else {
                ++light;
                lightSum += row[x];
            }
        }
    }
    if (dark == 0 || light == 0) return dark != 0;
    const double contrast = static_cast<double>(lightSum) / static_cast<double>(light) -
                            static_cast<double>(darkSum) / static_cast<double>(dark);
    return contrast >= kFlatInkContrast;
}

GreyImage flattenPaper(const GreyView& grey, const PaperLevels& paper) {
    GreyImage out;
    out.width = grey.width;
    out.height = grey.height;
    out.pixels.resize(static_cast<size_t>(std::max(grey.width, 0)) * std::max(grey.height, 0));
    if (out.pixels.empty() || paper.level.empty()) return out;
    const Between across = between(grey.width, paper.columns);
    const Between down = between(grey.height, paper.rows);
    std::vector<int32_t> column(static_cast<size_t>(paper.columns));  // levels on this row, in 1/256
    for (int32_t y = 0; y < grey.height; ++y) {
        const int32_t j = down.tile[static_cast<size_t>(y)];
        const int32_t wy = down.weight[static_cast<size_t>(y)];
        const int32_t j1 = std::min(j + 1, paper.rows - 1);
        for (int32_t i = 0; i < paper.columns; ++i) {
            const int32_t a = std::max<int32_t>(paper.at(i, j), 1);
            const int32_t b = std::max<int32_t>(paper.at(i, j1), 1);
            column[static_cast<size_t>(i)] = a * (256 - wy) + b * wy;
        }
        const uint8_t* in = grey.row(y);
        uint8_t* o = out.pixels.data() + static_cast<size_t>(y) * grey.width;
        for (int32_t x = 0; x < grey.width; ++x) {
            const int32_t i = across.tile[static_cast<size_t>(x)];
            const int32_t wx = across.weight[static_cast<size_t>(x)];
            const int32_t i1 = std::min(i + 1, paper.columns - 1);
            const int64_t level = (int64_t{column[static_cast<size_t>(i)]} * (256 - wx) +
                                   int64_t{column[static_cast<size_t>(i1)]} * wx) >> 8;  // in 1/256
            const int64_t v = (int64_t{in[x]} * 255 * 256 + level / 2) / level;
            o[x] = static_cast<uint8_t>(std::min<int64_t>(v, 255));
        }
    }
    return out;
}

}  // namespace nokari::page
