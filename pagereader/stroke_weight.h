// stroke_weight.h - pages whose strokes came out as broken threads, and
// their ink made one pixel bolder before it is split into pieces.
//
// A Mincho blurred and thresholded light (a light scan) keeps its vertical
// strokes as threads a pixel or two wide and its horizontal hairlines as
// broken dots or not at all, so that its characters fall apart into pieces
// much smaller than a character. The dictionaries know such faces at their
// printed weight only: drawn one pixel bolder, the threads read as strokes
// again and the dots of a broken hairline, which alone would be dropped as
// specks, join up. A page is made bolder
// when no rule of kKeepWeightRules holds: its strokes are thin against a
// whole character (the mean width of their runs across the page's rows,
// whatever the text's direction: a Mincho's thick strokes are its vertical
// ones) and its whole characters (the upper quartile of the pieces'
// extents) are small against the thickness of its lines. Printed pages,
// dusty and grainy ones too, keep their characters whole and keep their
// weight; drawn bolder, they would read worse.
#ifndef NOKARI_PAGEREADER_STROKE_WEIGHT_H
#define NOKARI_PAGEREADER_STROKE_WEIGHT_H

#include <cstdint>
#include <vector>

#include "find_lines.h"
#include "page_types.h"
#include "pieces.h"

namespace nokari::page {

struct StrokeWeight {
    int64_t runs = 0;           // runs of ink measured
    double meanWidth = 0;       // their mean length, pixels
    int64_t whole = 0;          // a whole character's extent (PagePieces::whole)
    int64_t lineThickness = 0;  // the median thickness of the lines
};

// Fewer runs than this tell no stroke width.
constexpr int64_t kStrokeMinRuns = 200;
// Pieces smaller than (whole / kStrokePieceShare)^2 pixels are not
// measured: specks and the dots of broken hairlines tell no stroke width.
constexpr int64_t kStrokePieceShare = 6;
// Thin strokes: a mean width of at most this share of a whole character.
// Gothic faces measure 0.137 and more, Mincho ones 0.10 to 0.14.
constexpr double kThinStrokeShare = 0.14;
// Characters fallen apart: a whole character of at most this share of the
// line's thickness. Light scans of a Mincho measure down to 0.67; printed
// and dusty pages came as low as 0.727, so the bound keeps a margin below them.
constexpr double kBrokenWholeShare = 0.71;

// The runs of the page-horizontal rows of the pieces' ink (the oriented
// rows of horizontal text, the oriented columns of vertical text) and the
// median thickness of `lines`.
StrokeWeight strokeWeightOf(const PagePieces& pieces, const std::vector<TextLine>& lines, bool vertical);

// The name of the first rule of kKeepWeightRules that keeps the page as it
// is, or null when it is to be made bolder.
const char* keepWeightRule(const StrokeWeight& weight);
inline bool drawBolder(const StrokeWeight& weight) { return keepWeightRule(weight) == nullptr; }
// The rule names in the order they are tried.
std::vector<const char*> keepWeightRuleNames();

// `ink` one pixel bolder: every ink pixel also inks its right, lower and
// lower-right neighbours (within the page).
InkImage boldInk(const InkImage& ink);

}  // namespace nokari::page

#endif
