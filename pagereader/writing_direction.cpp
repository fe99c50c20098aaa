// writing_direction.cpp - the gaps beside and below whole characters, and
// the rules that read the direction from them.
#include "writing_direction.h"

#include <algorithm>
#include <vector>

#include "connected_components.h"

namespace nokari::page {
namespace {

// Components of fewer pixels are specks: they set no typical size.
constexpr int64_t kDirectionMinPixels = 4;
// Too few whole characters to tell: horizontal, the reader's default.
constexpr int32_t kFewestCharacters = 6;
// The gap down the columns must be at most this share of the gap across
// them (and across the lines, the other way round).
constexpr double kGapShare = 0.5;

struct DirectionRule {
    const char* name;
    bool (*applies)(const DirectionLayout&);
    bool vertical;
    bool told;  // the gaps told the direction; else it is the default
};

const DirectionRule kDirectionRules[] = {
    {"too few characters to tell", [](const DirectionLayout& l) { return l.characters < kFewestCharacters; }, false,
     false},
    {"characters close along the rows", [](const DirectionLayout& l) { return l.across <= kGapShare * l.down; },
     false, true},
    {"characters close down the columns", [](const DirectionLayout& l) { return l.down <= kGapShare * l.across; },
     true, true},
    {"no clear direction", [](const DirectionLayout&) { return true; }, false, false},
};

// How far `b` lies past `a` along one axis (0 when they overlap), given
// that their extents on the other axis overlap by at least half the
// smaller one; -1 when they do not, or `b` does not reach past `a`'s middle
// and end (a piece inside a character, as the inside of 国, is none).
int32_t gapPast(int32_t aLow, int32_t aHigh, int32_t bLow, int32_t bHigh, int32_t aFrom, int32_t aTo, int32_t bFrom,
                int32_t bTo) {
    const int32_t overlap = std::min(aTo, bTo) - std::max(aFrom, bFrom);
    if (overlap * 2 < std::min(aTo - aFrom, bTo - bFrom)) return -1;
    if (bLow * 2 < aLow + aHigh || bHigh <= aHigh) return -1;
    return std::max(0, bLow - aHigh);
}

}  // namespace

DirectionLayout measureLayout(const InkImage& ink) {
    const std::vector<Component> components = findComponents(ink);
    std::vector<int32_t> all(components.size());
    for (size_t i = 0; i < components.size(); ++i) all[i] = static_cast<int32_t>(i);
    return measureLayout(components, all);
}

DirectionLayout measureLayout(const std::vector<Component>& components, const std::vector<int32_t>& members,
                              int64_t typical) {
    DirectionLayout out;
    if (typical <= 0) {
        std::vector<int32_t> extents;
        for (const int32_t m : members) {
            const Component& c = components[static_cast<size_t>(m)];
            if (c.pixelCount >= kDirectionMinPixels) extents.push_back(std::max(c.box.width(), c.box.height()));
        }
        if (extents.empty()) return out;
        typical = medianOf(std::move(extents));
    }
    std::vector<int32_t> whole;
    for (const int32_t m : members) {
        const Box& b = components[static_cast<size_t>(m)].box;
        if (std::min(b.width(), b.height()) >= kWholeShare * typical) whole.push_back(m);
    }
    out.characters = static_cast<int32_t>(whole.size());
    if (whole.empty()) return out;
    const size_t stride = std::max<size_t>(1, whole.size() / kMostDirectionSamples);
    std::vector<double> across;
    std::vector<double> down;
    for (size_t k = 0; k < whole.size(); k += stride) {
        const Box& a = components[static_cast<size_t>(whole[k])].box;
        int32_t right = -1;
        int32_t below = -1;
        for (const int32_t m : members) {
            const Component& other = components[static_cast<size_t>(m)];
            if (m == whole[k] || other.pixelCount < kDirectionMinPixels) continue;
            const Box& b = other.box;
            const int32_t h = gapPast(a.left, a.right, b.left, b.right, a.top, a.bottom, b.top, b.bottom);
            if (h >= 0 && (right < 0 || h < right)) right = h;
            const int32_t v = gapPast(a.top, a.bottom, b.top, b.bottom, a.left, a.right, b.left, b.right);
            if (v >= 0 && (below < 0 || v < below)) below = v;
        }
        across.push_back(right < 0 ? kNoNeighbourGap : static_cast<double>(right) / static_cast<double>(typical));
        down.push_back(below < 0 ? kNoNeighbourGap : static_cast<double>(below) / static_cast<double>(typical));
    }
    out.across = medianOf(std::move(across));
    out.down = medianOf(std::move(down));
    return out;
}

DirectionReading readDirection(const DirectionLayout& layout) {
    for (const DirectionRule& rule : kDirectionRules) {
        if (rule.applies(layout)) return DirectionReading{rule.vertical, rule.told};
    }
    return DirectionReading{};
}

bool layoutIsVertical(const DirectionLayout& layout) { return readDirection(layout).vertical; }

}  // namespace nokari::page
