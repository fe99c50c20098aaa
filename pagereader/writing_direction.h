// writing_direction.h - whether a page is set in horizontal lines or in
// vertical columns, told by its layout when the reader is not told.
//
// Characters follow each other closely along a line and stand apart from
// the next line: set solid, the gap to the next character is a tenth of a
// character or less, while lines stand half a character or more apart. So
// for each whole character (a component at least kWholeShare of the
// typical size both ways, so that the strokes of い or 川 do not count) the
// gap to the nearest ink beside it (to the right, overlapping its rows) and
// below it (overlapping its columns) is measured, and the medians of the
// two, in typical sizes, decide by the ordered rules of kDirectionRules.
#ifndef NOKARI_PAGEREADER_WRITING_DIRECTION_H
#define NOKARI_PAGEREADER_WRITING_DIRECTION_H

#include <cstdint>
#include <vector>

#include "page_types.h"

namespace nokari::page {

// A component counts as a whole character when both its sides are at
// least this share of the typical size.
constexpr double kWholeShare = 0.7;
// At most this many whole characters are measured, taken evenly.
constexpr int32_t kMostDirectionSamples = 400;
// The gap counted for a character with no ink beside it (or below it).
constexpr double kNoNeighbourGap = 100.0;

struct DirectionLayout {
    int32_t characters = 0;  // whole characters measured
    double across = 0;       // median gap to the next ink to the right, in typical sizes
    double down = 0;         // median gap to the next ink below, in typical sizes
};

// The layout measures of the page's ink (dark on light, as given).
DirectionLayout measureLayout(const InkImage& ink);
// The same of the components `members` (indices into `components`) alone;
// with `typical` given (> 0) whole characters and gaps are measured in it
// rather than in the median extent of the members.
DirectionLayout measureLayout(const std::vector<Component>& components, const std::vector<int32_t>& members,
                              int64_t typical = 0);

// What the first rule of kDirectionRules that applies says: vertical
// columns or horizontal lines, and whether the gaps told it (not too few
// characters, nor gaps alike both ways).
struct DirectionReading {
    bool vertical = false;
    bool told = false;
};
DirectionReading readDirection(const DirectionLayout& layout);

// Whether a page of that layout is set in vertical columns.
bool layoutIsVertical(const DirectionLayout& layout);

}  // namespace nokari::page

#endif
