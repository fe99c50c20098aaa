// cuts.h - stage 5: a line cut into character cells.
//
// The line's pieces are gathered into atoms (segment_line.h); atoms made of
// specks alone are dropped; atoms of touching characters are cut apart;
// narrow atoms are merged into pitch-sized cells, the engine's scores
// choosing among the cuttings; beside Latin text a merged cell whose pieces
// each read clearly better as letters is split back; a mark-sized cell that
// does not stand where a mark does is dust (line_dust.h).
#ifndef NOKARI_PAGEREADER_CUTS_H
#define NOKARI_PAGEREADER_CUTS_H

#include <cstdint>
#include <vector>

#include "find_lines.h"
#include "latin_splits.h"
#include "pieces.h"
#include "recognise.h"
#include "segment_line.h"

namespace nokari::page {

struct LineCells {
    std::vector<Cell> cells;  // left to right along the oriented line
    int32_t pitch = 0;
    Box box;                  // the box of the cells: the line without its dust
    std::vector<SplitOffer> splits;  // cells of a horizontal line that may be letters touching
};

// Cuts `line`; pieces of touching characters join `pieces`. Answers false
// when nothing but specks is left of the line, or it is specks alone. The reader's status tells a
// recogniser failure.
bool cutLine(const TextLine& line, PagePieces& pieces, bool vertical, CellReader& reader, LineCells* out);

// A bar along a horizontal line, or across a column (a hyphen set upright
// in vertical text), at least a quarter pitch long and four times as long
// as thick: the smoothing erases the hairline hyphen of a light face, which
// is still a character.
bool isHairlineBar(const Box& b, int32_t pitch, bool vertical);

}  // namespace nokari::page

#endif
