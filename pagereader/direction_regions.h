// direction_regions.h - a page that mixes horizontal lines and vertical
// columns (a vertical body under a horizontal heading, a horizontal page
// with a vertical sidebar), split into regions of one direction each.
//
// The page is cut recursively along blank bands that no character's box
// crosses: across the page along a horizontal gap of at least
// kRegionGapSizes typical sizes (pieces.h) when every part holds two
// columns of ink or more, down the page along a vertical gap of at least
// kRegionGutterSizes when every part holds two rows or more (so a wide
// space inside one line or one column cuts nothing). Either must also be
// wider by half than the lower quartile of the blank bands the same way,
// so that the spacing of the lines or columns of one block never cuts it. Specks and
// line work (rules, frames) do not hold a gap open. Each part that is cut no further is a region, and its
// direction is read by the ordered rules of kRegionRules: the gaps between
// its characters (writing_direction.h), else its bands of ink.
//
// The page is mixed when regions whose direction was told that way differ.
// Its direction is then that of the told regions holding the most whole
// characters, and the regions that cannot tell take it. Reading order:
// parts cut across the page top to bottom; parts side by side right to left
// where the told regions among them hold more whole characters in columns
// than in lines (ties: the page's direction), else left to right.
#ifndef NOKARI_PAGEREADER_DIRECTION_REGIONS_H
#define NOKARI_PAGEREADER_DIRECTION_REGIONS_H

#include <cstdint>
#include <vector>

#include "page_types.h"
#include "writing_direction.h"

namespace nokari::page {

constexpr double kRegionGapSizes = 1.5;
constexpr double kRegionGutterSizes = 2.0;
// Line work: at least this many typical sizes long, and thinner than a
// quarter of the typical size or inking under kLineWorkFill of its box.
constexpr double kLineWorkSizes = 4.0;
constexpr double kLineWorkFill = 0.2;

struct DirectionRegion {
    Box box;  // a part of the page; the regions tile it
    bool vertical = false;
    int32_t characters = 0;  // whole characters in it (writing_direction.h)
};

struct DirectionRegions {
    bool vertical = false;  // the page's direction (kDirectionRules on the whole page unless mixed)
    bool mixed = false;
    std::vector<DirectionRegion> regions;  // in reading order; only when mixed
};

// What the rules of kRegionRules read of a region.
struct RegionMeasure {
    DirectionLayout layout;    // measured in the page's typical size
    DirectionReading reading;  // kDirectionRules on the region
    int32_t rows = 0;          // bands of covered rows
    int32_t columns = 0;       // bands of covered columns
};
enum class RegionVerdict { kHorizontal, kVertical, kPage };
// The first rule of kRegionRules that applies; kPage: the region cannot
// tell, and takes the page's direction.
RegionVerdict regionVerdict(const RegionMeasure& m);

// The direction of the page's ink (dark on light, as given), and of each
// region when it mixes both.
DirectionRegions findDirectionRegions(const InkImage& ink);

}  // namespace nokari::page

#endif
