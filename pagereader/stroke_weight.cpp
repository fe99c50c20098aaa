// stroke_weight.cpp - the width of a page's strokes, the rules that keep
// its weight, and its ink made bolder.
#include "stroke_weight.h"

#include <algorithm>

namespace nokari::page {

StrokeWeight strokeWeightOf(const PagePieces& pieces, const std::vector<TextLine>& lines, bool vertical) {
    StrokeWeight weight;
    weight.whole = pieces.whole;
    std::vector<int64_t> thickness;
    for (const TextLine& line : lines) thickness.push_back(line.box.height());
    if (!thickness.empty()) weight.lineThickness = medianOf(std::move(thickness));
    const int64_t side = pieces.whole / kStrokePieceShare;
    int64_t pixels = 0;
    std::vector<uint8_t> box;
    for (const Component& c : pieces.components) {
        if (c.pixelCount < side * side) continue;
        pixels += c.pixelCount;
        if (!vertical) {
            weight.runs += static_cast<int64_t>(c.runs.size());
            continue;
        }
        // Vertical text: the page's rows are the oriented columns.
        const int32_t w = c.box.width();
        box.assign(static_cast<size_t>(w) * c.box.height(), 0);
        for (const InkRun& run : c.runs) {
            const auto row = box.begin() + static_cast<std::ptrdiff_t>(run.y - c.box.top) * w - c.box.left;
            std::fill(row + run.x0, row + run.x1, 1);
        }
        for (int32_t x = 0; x < w; ++x) {
            uint8_t above = 0;
            for (int32_t y = 0; y < c.box.height(); ++y) {
                const uint8_t ink = box[static_cast<size_t>(y) * w + x];
                if (ink != 0 && above == 0) ++weight.runs;
                above = ink;
            }
        }
    }
    if (weight.runs > 0) weight.meanWidth = static_cast<double>(pixels) / static_cast<double>(weight.runs);
    return weight;
}

namespace {

// A rule of kKeepWeightRules: true when the page keeps its weight.
struct KeepWeightRule {
    const char* name;
    bool (*keep)(const StrokeWeight& weight);
};

bool fewStrokes(const StrokeWeight& w) { return w.runs < kStrokeMinRuns || w.whole <= 0 || w.lineThickness <= 0; }
bool strokesNotThin(const StrokeWeight& w) {
    return w.meanWidth > kThinStrokeShare * static_cast<double>(w.whole);
}
bool charactersWhole(const StrokeWeight& w) {
    return static_cast<double>(w.whole) > kBrokenWholeShare * static_cast<double>(w.lineThickness);
}

// In the order they are tried; the first that holds names the reason.
const KeepWeightRule kKeepWeightRules[] = {
    {"few strokes", fewStrokes},
    {"strokes not thin", strokesNotThin},
    {"characters whole", charactersWhole},
};

}  // namespace

const char* keepWeightRule(const StrokeWeight& weight) {
    for (const KeepWeightRule& rule : kKeepWeightRules) {
        if (rule.keep(weight)) return rule.name;
    }
    return nullptr;
}

std::vector<const char*> keepWeightRuleNames() {
    std::vector<const char*> names;
    for (const KeepWeightRule& rule : kKeepWeightRules) names.push_back(rule.name);
    return names;
}

InkImage boldInk(const InkImage& ink) {
    InkImage out = ink;
    const int32_t w = ink.width;
    for (int32_t y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * w;
        uint8_t* to = out.pixels.data() + static_cast<size_t>(y) * w;
        uint8_t* below = y + 1 < ink.height ? to + w : nullptr;
        for (int32_t x = 0; x < w; ++x) {
            if (row[x] == 0) continue;
            if (x + 1 < w) to[x + 1] = 1;
            if (below != nullptr) {
                below[x] = 1;
                if (x + 1 < w) below[x + 1] = 1;
            }
        }
    }
    return out;
}

}  // namespace nokari::page
