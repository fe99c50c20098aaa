// latin_splits.h - cells of a Latin run that may be letters touching.
//
// Proportional faces at small sizes, blur and dust run two or three
// letters into one cell, which the engine reads as one symbol or kanji
// ("oo" as ∞, "ap" as 叩) or as a wide letter that fits poorly ("rn" as m).
// Such a cell is offered to the line search cut at its thinnest columns as
// well as whole; the engine's scores, the geometry and the language model
// choose. The reverse, one letter cut into two strokes, is offered joined
// (strokesOfOneLetter).
#ifndef NOKARI_PAGEREADER_LATIN_SPLITS_H
#define NOKARI_PAGEREADER_LATIN_SPLITS_H

#include <cstdint>
#include <vector>

#include "recognise.h"
#include "segment_line.h"

namespace nokari::page {

// A cell and what stands around it in the line.
struct SplitSubject {
    uint16_t code = 0;      // the engine's best answer for the cell
    int32_t score = 255;    // its score
    int32_t width = 0;      // the cell's box
    int32_t height = 0;
    int32_t runHeight = 0;  // the tallest Latin letter beside it (0: none)
    bool latinBefore = false;  // the cell before reads as a letter or digit
    bool latinAfter = false;
};

// The rules that offer a cell's cuts, in order; the first that applies
// names the offer. A cell is a candidate only beside a letter or digit and
// no taller than its run (SplitSubject::runHeight, with kRunHeightSlack).
struct SplitRule {
    const char* name;
    bool (*applies)(const SplitSubject&);
};
extern const SplitRule kSplitRules[];
extern const size_t kSplitRuleCount;

// The name of the rule that offers `s` cut, or null.
const char* splitRuleFor(const SplitSubject& s);

// A cell offered cut: the columns of its cuts (one or two, left to right)
// and a piece for each pair of cut points (the cell's edges and its cuts)
// but the whole: pieces[k] spans points from[k] .. to[k], 0 the left edge
// and cuts.size() + 1 the right one.
struct SplitOffer {
    size_t cell = 0;  // index in the line's cells
    std::vector<int32_t> cuts;
    std::vector<Cell> pieces;
    std::vector<int32_t> from;
    std::vector<int32_t> to;
};

// The cells of a horizontal line offered cut; pieces join `components`.
std::vector<SplitOffer> offerLatinSplits(const std::vector<Cell>& cells, std::vector<Component>& components,
                                         CellReader& reader);

// The columns of least ink of a cell (its ink per column `ink`, from its
// left edge), at least `minPiece` from its edges and from each other:
// one, or two when `two`; empty when the cell is too narrow.
std::vector<int32_t> thinnestColumns(const std::vector<int32_t>& ink, int32_t minPiece, bool two);

// The reverse, one letter cut in two: cells `a` and `b` side by side
// (answers and boxes) that may be the strokes of one letter (n as ll), to
// be offered joined. Both read as plain strokes, stand no more than
// kStrokeGapPercent of the taller apart, and together are no wider than
// tall but at least kStrokesWidePercent of their height wide (not the "ll"
// of "all").
bool strokesOfOneLetter(uint16_t a, const Box& aBox, uint16_t b, const Box& bBox);

}  // namespace nokari::page

#endif
