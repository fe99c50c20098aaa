// lines.h - stage 4: blocks of the page and their lines, in reading order.
//
// A page set in several columns is read block by block (find_blocks.h); the
// pieces of each block are grouped into lines (find_lines.h). Lines of
// vertical text, read transposed, come right to left.
#ifndef NOKARI_PAGEREADER_LINES_H
#define NOKARI_PAGEREADER_LINES_H

#include <cstdint>
#include <vector>

#include "find_lines.h"
#include "pieces.h"

namespace nokari::page {

struct PageLines {
    std::vector<TextLine> lines;        // in reading order
    std::vector<int32_t> blockOfLine;   // for each line, its block (from 0)
};

// `height` is the oriented ink's.
PageLines findPageLines(const PagePieces& pieces, int32_t height, bool vertical);

// For each block of horizontal lines, where most of its lines begin: the
// median left edge (a speck in the margin moves one line's, not the
// median). INT32_MIN for every block of vertical text.
std::vector<int32_t> blockLeftEdges(const PageLines& lines, bool vertical);

}  // namespace nokari::page

#endif
