// direction_regions.cpp - the recursive cut into regions, each region's
// direction, and their reading order.
#include "direction_regions.h"

#include <algorithm>
#include <utility>

#include "connected_components.h"
#include "pieces.h"
#include "writing_direction.h"

namespace nokari::page {
namespace {

using Members = std::vector<int32_t>;
using Runs = std::vector<std::pair<int32_t, int32_t>>;

// An opening between regions is at least this many times the lower
// quartile of the blank runs the same way.
constexpr double kStandOut = 1.5;
// Components of fewer pixels are specks (as writing_direction.cpp counts).
constexpr int64_t kRegionMinPixels = 4;
// The deepest nesting of cuts followed; each cut leaves fewer components in
// every part, so this only bounds pathological pages.
constexpr int kMaxRegionDepth = 16;
// A region of too few characters for the gaps to tell (a short heading, a
// sidebar of two short columns) tells by its bands of ink when it holds at
// least this many whole characters: the characters of a line stand apart
// across it, each a band of columns, while its few lines make as few bands
// of rows (and the other way round for columns); one way must show
// kBandShare times the bands of the other.
constexpr int32_t kFewestShapeCharacters = 2;
constexpr int32_t kBandShare = 2;

struct RegionRule {
    const char* name;
    bool (*applies)(const RegionMeasure&);
    RegionVerdict verdict;
};

const RegionRule kRegionRules[] = {
    {"the gaps tell lines", [](const RegionMeasure& m) { return m.reading.told && !m.reading.vertical; },
     RegionVerdict::kHorizontal},
    {"the gaps tell columns", [](const RegionMeasure& m) { return m.reading.told && m.reading.vertical; },
     RegionVerdict::kVertical},
    {"lines by their bands",
     [](const RegionMeasure& m) {
         return m.layout.characters >= kFewestShapeCharacters && m.columns >= kBandShare * m.rows;
     },
     RegionVerdict::kHorizontal},
    {"columns by their bands",
     [](const RegionMeasure& m) {
         return m.layout.characters >= kFewestShapeCharacters && m.rows >= kBandShare * m.columns;
     },
     RegionVerdict::kVertical},
    {"cannot tell: the page's direction", [](const RegionMeasure&) { return true; }, RegionVerdict::kPage},
};

// Blank runs of at least `minimum` pixels between the members' boxes along
// one axis (x when `alongX`); the region's edges are no runs.
Runs blankRuns(const std::vector<Component>& components, const Members& members, bool alongX, int64_t minimum) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    spans.reserve(members.size());
    for (const int32_t m : members) {
        const Box& b = components[static_cast<size_t>(m)].box;
        spans.push_back(alongX ? std::make_pair(b.left, b.right) : std::make_pair(b.top, b.bottom));
    }
    std::sort(spans.begin(), spans.end());
    Runs runs;
    int32_t reach = spans.empty() ? 0 : spans.front().second;
    for (size_t i = 1; i < spans.size(); ++i) {
        if (int64_t{spans[i].first} - reach >= minimum) runs.push_back({reach, spans[i].first});
        reach = std::max(reach, spans[i].second);
    }
    return runs;
}

int32_t bands(const std::vector<Component>& components, const Members& members, bool alongX) {
    return members.empty() ? 0 : static_cast<int32_t>(blankRuns(components, members, alongX, 1).size()) + 1;
}

struct Node {
    Box cell;
    Members members;
    bool acrossCut = false;  // parts stacked top to bottom; else side by side (when parts)
    std::vector<Node> parts;
    // A region (no parts):
    RegionVerdict verdict = RegionVerdict::kPage;
    int32_t characters = 0;
};

class RegionCutter {
public:
    RegionCutter(const std::vector<Component>& components, int64_t typical)
        : components_(components), typical_(typical) {}

    void cut(Node& node, int depth) const {
        if (depth < kMaxRegionDepth && node.members.size() >= 2) {
            const Runs gaps = openings(node.members, false, kRegionGapSizes);
            const Runs gutters = openings(node.members, true, kRegionGutterSizes);
            // The wider opening (in its own minimum) first.
            const double gapWidth = widest(gaps) / kRegionGapSizes;
            const double gutterWidth = widest(gutters) / kRegionGutterSizes;
            const bool acrossFirst = gapWidth >= gutterWidth;
            for (const bool across : {acrossFirst, !acrossFirst}) {
                if (split(node, across ? gaps : gutters, across)) {
                    for (Node& part : node.parts) cut(part, depth + 1);
                    return;
                }
            }
        }
    }

    // Reads the direction of every region under `node`.
    void measure(Node& node) const {
        for (Node& part : node.parts) measure(part);
        if (!node.parts.empty()) return;
        RegionMeasure m;
        m.layout = measureLayout(components_, node.members, typical_);
        m.reading = readDirection(m.layout);
        m.rows = bands(components_, node.members, false);
        m.columns = bands(components_, node.members, true);
        node.verdict = regionVerdict(m);
        node.characters = m.layout.characters;
    }

private:
    // The blank runs along one axis at least `sizes` typical sizes wide and
    // kStandOut times the lower quartile of all its blank runs: wider than
    // the spacing of the lines or columns inside a block, which a page whose
    // characters break into fragments (a blurred scan) may show at two of
    // its typical sizes. (The quartile, as a block's spacing recurs: a few
    // wide openings between blocks do not raise it.)
    Runs openings(const Members& members, bool alongX, double sizes) const {
        const Runs all = blankRuns(components_, members, alongX, 1);
        if (all.empty()) return all;
        std::vector<int32_t> widths;
        for (const auto& r : all) widths.push_back(r.second - r.first);
        const auto quartile = widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 4);
        std::nth_element(widths.begin(), quartile, widths.end());
        const double least = std::max(sizes * static_cast<double>(typical_), kStandOut * static_cast<double>(*quartile));
        Runs out;
        for (const auto& r : all) {
            if (r.second - r.first >= least) out.push_back(r);
        }
        return out;
    }

    static double widest(const Runs& runs) {
        int32_t most = 0;
        for (const auto& r : runs) most = std::max(most, r.second - r.first);
        return most;
    }

    // Splits the node at `runs` (across the page when `across`) when every
    // part holds two bands or more the other way.
    bool split(Node& node, const Runs& runs, bool across) const {
        if (runs.empty()) return false;
        std::vector<Node> parts(runs.size() + 1);
        for (size_t p = 0; p < parts.size(); ++p) {
            Box cell = node.cell;
            const int32_t low = p == 0 ? (across ? cell.top : cell.left) : (runs[p - 1].first + runs[p - 1].second) / 2;
            const int32_t high =
                p == runs.size() ? (across ? cell.bottom : cell.right) : (runs[p].first + runs[p].second) / 2;
            if (across) {
                cell.top = low;
                cell.bottom = high;
            } else {
                cell.left = low;
                cell.right = high;
            }
            parts[p].cell = cell;
        }
        for (const int32_t m : node.members) {
            const Box& b = components_[static_cast<size_t>(m)].box;
            const int32_t start = across ? b.top : b.left;
            size_t part = 0;
            while (part < runs.size() && runs[part].second <= start) ++part;
            parts[part].members.push_back(m);
        }
        for (const Node& part : parts) {
            if (bands(components_, part.members, across) < 2) return false;
        }
        node.acrossCut = across;
        node.parts = std::move(parts);
        return true;
    }

    const std::vector<Component>& components_;
    int64_t typical_;
};

bool isLineWork(const Component& c, int64_t typical) {
    const int64_t longer = std::max(c.box.width(), c.box.height());
    const int64_t shorter = std::min(c.box.width(), c.box.height());
    if (static_cast<double>(longer) < kLineWorkSizes * static_cast<double>(typical)) return false;
    const double area = static_cast<double>(c.box.width()) * c.box.height();
    return shorter * 4 < typical || static_cast<double>(c.pixelCount) < kLineWorkFill * area;
}

// Whole characters of the told regions under `node`: in columns, in lines.
void toldCharacters(const Node& node, int64_t* columns, int64_t* lines) {
    if (node.parts.empty()) {
        if (node.verdict == RegionVerdict::kVertical) *columns += node.characters;
        if (node.verdict == RegionVerdict::kHorizontal) *lines += node.characters;
        return;
    }
    for (const Node& part : node.parts) toldCharacters(part, columns, lines);
}

void collect(const Node& node, bool pageVertical, std::vector<DirectionRegion>* out) {
    if (node.parts.empty()) {
        DirectionRegion region;
        region.box = node.cell;
        region.vertical = node.verdict == RegionVerdict::kPage ? pageVertical : node.verdict == RegionVerdict::kVertical;
        region.characters = node.characters;
        out->push_back(region);
        return;
    }
    bool rightToLeft = false;
    if (!node.acrossCut) {
        int64_t columns = 0;
        int64_t lines = 0;
        toldCharacters(node, &columns, &lines);
        rightToLeft = columns == lines ? pageVertical : columns > lines;
    }
    if (rightToLeft) {
        for (auto part = node.parts.rbegin(); part != node.parts.rend(); ++part) collect(*part, pageVertical, out);
    } else {
        for (const Node& part : node.parts) collect(part, pageVertical, out);
    }
}

}  // namespace

RegionVerdict regionVerdict(const RegionMeasure& m) {
    for (const RegionRule& rule : kRegionRules) {
        if (rule.applies(m)) return rule.verdict;
    }
    return RegionVerdict::kPage;
}

DirectionRegions findDirectionRegions(const InkImage& ink) {
    DirectionRegions out;
    const std::vector<Component> components = findComponents(ink);
    Members all(components.size());
    for (size_t i = 0; i < components.size(); ++i) all[i] = static_cast<int32_t>(i);
    out.vertical = layoutIsVertical(measureLayout(components, all));

    const int64_t typical = typicalExtent(components);
    if (typical <= 0) return out;
    Node root;
    root.cell = Box{0, 0, ink.width, ink.height};
    for (size_t i = 0; i < components.size(); ++i) {
        const Component& c = components[i];
        if (c.pixelCount < kRegionMinPixels || isDustSized(c, typical) || isLineWork(c, typical)) continue;
        root.members.push_back(static_cast<int32_t>(i));
    }
    const RegionCutter cutter(components, typical);
    cutter.cut(root, 0);
    // One region: nothing to mix.
    if (root.parts.empty()) return out;
    cutter.measure(root);
    int64_t columns = 0;
    int64_t lines = 0;
    toldCharacters(root, &columns, &lines);
    bool toldVertical = false;
    bool toldHorizontal = false;
    std::vector<const Node*> stack{&root};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        for (const Node& part : node->parts) stack.push_back(&part);
        if (node->parts.empty()) {
            toldVertical |= node->verdict == RegionVerdict::kVertical;
            toldHorizontal |= node->verdict == RegionVerdict::kHorizontal;
        }
    }
    if (!toldVertical || !toldHorizontal) return out;
    out.mixed = true;
    if (columns != lines) out.vertical = columns > lines;
    collect(root, out.vertical, &out.regions);
    return out;
}

}  // namespace nokari::page
