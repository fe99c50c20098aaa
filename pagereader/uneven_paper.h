// uneven_paper.h - paper that darkens across the page (a gradient, a broad
// shadow) found in tiles and divided out before the page's threshold.
//
// One threshold over such a page either turns the dark paper into ink or
// loses the light ink. The paper's level is taken in each tile (a high
// percentile of its pixels: text leaves most of a tile paper) and, where it
// varies gradually over the page, each pixel is divided by the level
// interpolated at its place, so the paper comes out white and one threshold
// fits again. Pages whose paper is one level, or whose levels jump (a dark
// band, a picture, a page printed light on dark), are left as they are.
#ifndef NOKARI_PAGEREADER_UNEVEN_PAPER_H
#define NOKARI_PAGEREADER_UNEVEN_PAPER_H

#include <vector>

#include "page_types.h"

namespace nokari::page {

// The paper's level per tile, row-major, `columns` by `rows` tiles; tile
// (i, j) spans columns [i * width / columns, (i + 1) * width / columns) and
// the rows likewise.
struct PaperLevels {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<uint8_t> level;
    uint8_t at(int32_t i, int32_t j) const { return level[static_cast<size_t>(j) * columns + i]; }
};

// Tiles of about a twelfth of the page's shorter side (at least
// kMinPaperTile pixels), each level the kPaperPercentile-th percentile of
// the pixels of the tile sampled on every kPaperRowStep-th row, every second column.
PaperLevels estimatePaper(const GreyView& grey);

// How the levels spread: their range, the largest step between tiles side
// by side, and the darkest.
struct PaperSpread {
    int32_t range = 0;
    int32_t step = 0;
    int32_t darkest = 255;
};

PaperSpread paperSpread(const PaperLevels& paper);

// Whether the paper varies gradually enough to be flattened: the first
// rule of the paper rule table that decides, in order (see the .cpp).
// `rule`, when not null, is given the deciding rule's name.
bool paperIsUneven(const PaperSpread& spread, const char** rule = nullptr);

// The grey page divided by its paper: min(255, grey * 255 / paper), the
// paper bilinear between tile centres (and level beyond the outer ones),
// in integers.
GreyImage flattenPaper(const GreyView& grey, const PaperLevels& paper);

// Whether a flattened page holds ink at `threshold`: the pixels below it are
// on average at least kFlatInkContrast levels darker than those at or above
// it. A blank sheet under uneven light flattens to paper and its grain,
// which a threshold would only split.
bool flatPageHoldsInk(const GreyView& flat, int32_t threshold);

inline constexpr int32_t kMinPaperTile = 32;
inline constexpr int32_t kPaperTilesAcross = 12;  // on the shorter side
inline constexpr int32_t kPaperPercentile = 90;
inline constexpr int32_t kPaperRowStep = 4;  // rows sampled: every fourth, and every second column
// The rules' thresholds, in grey levels.
inline constexpr int32_t kPaperVaries = 20;      // range below this: one level
inline constexpr int32_t kPaperDarkest = 96;     // a tile darker: not paper
inline constexpr int32_t kPaperMaxStep = 16;     // a larger step: an edge, not light
inline constexpr int32_t kPaperStepsInRange = 2;  // the range spans at least this many steps
inline constexpr int32_t kFlatInkContrast = 48;

}  // namespace nokari::page

#endif
