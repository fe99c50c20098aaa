// choose.h - stage 7: each cell's character, chosen with the line's help.
//
// Cells in which the engine finds no ink are dropped (a speck its smoothing
// removes) except hairline bars; the rest become LineChars whose codes the
// line's rules choose (choose_lookalikes.h).
#ifndef NOKARI_PAGEREADER_CHOOSE_H
#define NOKARI_PAGEREADER_CHOOSE_H

#include <vector>

#include "choose_lookalikes.h"
#include "cuts.h"
#include "find_lines.h"
#include "recognise.h"

namespace nokari::page {

// The chosen characters of a cut line, measured by its cells' box; answers
// false when none has candidates (a line of specks or of bars alone is no
// line). `context` (may be null) is the language model for the look-alikes,
// `before` the text the line continues.
bool chooseLine(const LineCells& cut, const InkImage& ink, bool vertical, CellReader& reader,
                const lm::ContextModel* context, const std::u32string& before, std::vector<LineChar>* out,
                int32_t blockLeft = LineMetrics::kNoBlockEdge);

}  // namespace nokari::page

#endif
