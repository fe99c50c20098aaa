// pieces.cpp - components, specks, rules and frames.
#include "pieces.h"

#include <algorithm>

#include "connected_components.h"
#include "page_limits.h"
#include "page_status.h"

namespace nokari::page {
namespace {

// A thin straight line: at least kThinLineAspect times as long as thick.
// No character is (a Mincho 一 is about 15 times as long, a dash about 20).
constexpr int64_t kThinLineAspect = 32;
// A frame: ink on less than kFrameInkPercent of its box. A character's ink
// covers far more (a thin 〇 a seventh of its box).
constexpr int64_t kFrameInkPercent = 6;
// Rules are at least kRuleLength typical sizes long and at most one
// kRuleThinness-th of one thick; frames at least kFrameSide on their
// shorter side.
constexpr int64_t kRuleLength = 4;
constexpr int64_t kRuleThinness = 4;
constexpr int64_t kFrameSide = 2;
// Components of fewer pixels do not count towards the typical size.
constexpr int64_t kTypicalMinPixels = 4;
// Specks farther than S / kSpeckReach from every larger component are dust.
constexpr int64_t kSpeckReach = 8;

// Line work: a thin straight line, or a frame; it tells nothing of the
// characters' size.
bool isLineWork(const Component& c) {
    const int64_t longer = std::max(c.box.width(), c.box.height());
    const int64_t shorter = std::min(c.box.width(), c.box.height());
    return longer >= kThinLineAspect * shorter || c.pixelCount * 100 < longer * shorter * kFrameInkPercent;
}

// Components smaller than 1 / kTypicalShare of the extent-weighted median
// extent do not count towards the typical size: the specks of a dusty scan
// may outnumber the characters, but a tenth their size they weigh far less,
// so the weighted median stays a character's size where the plain one falls
// between specks and text. Weighted by ink, one large heading would outweigh
// the text.
constexpr int64_t kTypicalShare = 4;

}  // namespace

// The median extent of the page's components of kTypicalMinPixels or more
// that are no line work, leaving out those under 1 / kTypicalShare of the
// extent-weighted median: about a character's size (of a face whose
// strokes stay apart, a large piece's). 0 when there are none. `whole`
// (may be null) is their upper quartile: a whole character's extent.
int64_t typicalExtent(const std::vector<Component>& components, int64_t* whole) {
    std::vector<int64_t> all;
    int64_t total = 0;
    for (const Component& c : components) {
        if (c.pixelCount >= kTypicalMinPixels && !isLineWork(c)) {
            all.push_back(std::max(c.box.width(), c.box.height()));
            total += all.back();
        }
    }
    if (whole != nullptr) *whole = 0;
    if (all.empty()) return 0;
    std::sort(all.begin(), all.end());
    int64_t heavy = all.back();
    int64_t below = 0;
    for (const int64_t extent : all) {
        below += extent;
        if (below * 2 >= total) {
            heavy = extent;
            break;
        }
    }
    std::vector<int64_t> extents;
    for (const int64_t extent : all) {
        if (extent * kTypicalShare >= heavy) extents.push_back(extent);
    }
    // Sorted already.
    if (whole != nullptr) *whole = extents[extents.size() * 3 / 4];
    return medianOf(std::move(extents));
}

namespace {

// Rules and frames: a component at least 4 S long that is at most S / 4
// thick (a rule under a heading or between columns), or at least 2 S on its
// shorter side too with ink on less than kFrameInkPercent of its box (a
// frame around the text, a table's grid). The ink of a character covers far
// more of its box, so the large characters of a heading stay, even on a
// page whose typical size the small kana of ruby pull down; the text inside
// a frame is read without it.
bool isRuleOrFrame(const Component& c, int64_t typical) {
    if (typical <= 0) return false;
    const int64_t longer = std::max(c.box.width(), c.box.height());
    const int64_t shorter = std::min(c.box.width(), c.box.height());
    if (longer < kRuleLength * typical) return false;
    return shorter * kRuleThinness <= typical ||
           (shorter >= kFrameSide * typical && c.pixelCount * 100 < longer * shorter * kFrameInkPercent);
}

// Drops dust-sized components that lie farther than S / 8 from every larger
// component; the dots of が and the small pieces of a Mincho glyph lie close
// to the rest of their character.
std::vector<Component> withoutSpecks(std::vector<Component> components, int64_t typical, int32_t width,
                                     int32_t height) {
    if (typical == 0) return components;
    // A grid of cells of S / 8 pixels, marked near every larger component.
    const int32_t cell = static_cast<int32_t>(std::max<int64_t>(typical / kSpeckReach, 1));
    const int32_t columns = width / cell + 1;
    const int32_t rows = height / cell + 1;
    std::vector<uint8_t> near(static_cast<size_t>(columns) * rows, 0);
    for (const Component& c : components) {
        if (isDustSized(c, typical)) continue;
        const int32_t x0 = std::max(c.box.left - cell, 0) / cell;
        const int32_t x1 = std::min(c.box.right - 1 + cell, width - 1) / cell;
        const int32_t y0 = std::max(c.box.top - cell, 0) / cell;
        const int32_t y1 = std::min(c.box.bottom - 1 + cell, height - 1) / cell;
        for (int32_t y = y0; y <= y1; ++y) {
            std::fill(near.begin() + static_cast<std::ptrdiff_t>(y) * columns + x0,
                      near.begin() + static_cast<std::ptrdiff_t>(y) * columns + x1 + 1, 1);
        }
    }
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [&](const Component& c) {
                                        if (!isDustSized(c, typical)) return false;
                                        const int32_t x = (c.box.left + c.box.right) / 2 / cell;
                                        const int32_t y = (c.box.top + c.box.bottom) / 2 / cell;
                                        return near[static_cast<size_t>(y) * columns + x] == 0;
                                    }),
                     components.end());
    return components;
}

}  // namespace

bool isDustSized(const Component& c, int64_t typical) { return c.pixelCount * 144 <= typical * typical; }

int32_t checkInk(const InkImage& ink) {
    if (std::all_of(ink.pixels.begin(), ink.pixels.end(), [](uint8_t v) { return v != 0; })) return kPageAllInk;
    if (countRuns(ink, kMaxRuns + 1) > kMaxRuns) return kPageFragmented;
    return kPageOk;
}

int32_t findPieces(const InkImage& ink, PagePieces* out) {
    std::vector<Component> found = findComponents(ink);
    int64_t whole = 0;
    const int64_t typical = typicalExtent(found, &whole);
    // A page of nothing but line work has no character to measure it
    // against: rules and frames (a ruled form, a grid of stripes).
    if (typical == 0 && std::any_of(found.begin(), found.end(), [](const Component& c) { return isLineWork(c); })) {
        return kPageOnlyRules;
    }
    std::vector<Component> components = withoutSpecks(std::move(found), typical, ink.width, ink.height);
    const size_t beforeRules = components.size();
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [typical](const Component& c) { return isRuleOrFrame(c, typical); }),
                     components.end());
    if (components.empty()) return components.size() < beforeRules ? kPageOnlyRules : kPageBlank;
    out->components = std::move(components);
    out->typical = typical;
    out->whole = whole;
    return kPageOk;
}

}  // namespace nokari::page
