// find_ruby.h - which read lines are ruby: the small kana printed beside
// kanji to give their reading.
//
// In horizontal text ruby stands above its line, in vertical text to the
// right of its column; either way it is read just before the line it glosses
// and is found as a line of its own. Such a line is set apart so that the
// page's text is the text proper, and a host can still show the readings.
#ifndef NOKARI_PAGEREADER_FIND_RUBY_H
#define NOKARI_PAGEREADER_FIND_RUBY_H

#include <cstdint>
#include <vector>

#include "page_types.h"

namespace nokari::page {

// A read line as the ruby test sees it: its box in line space (the line runs
// along x, its thickness is its height; vertical text is transposed), the
// block it belongs to and its chosen codes.
struct RubyCandidateLine {
    Box box;
    int32_t block = 0;
    std::vector<uint16_t> codes;
    // The median thickness of its characters' ink (0: unknown, the box's
    // thickness stands in). A speck beside a line widens its box, not this.
    int32_t charThickness = 0;
};

// For every line, the index of the line whose ruby it is, or -1. Line i is
// the ruby of line i + 1 (the next in reading order, of the same block) when
// its characters are at most 0.65 as thick as that line's, lies on the ruby side of it (above in
// horizontal text, after it along line space's y in vertical text, the
// page's right) at most half its thickness away, does not reach past its
// ends by more than its thickness, holds kana in at least three of every
// four of its characters (spaces aside), and that line holds a kanji. A line
// that has ruby is no ruby itself.
std::vector<int32_t> findRuby(const std::vector<RubyCandidateLine>& lines, bool vertical);

}  // namespace nokari::page

#endif
