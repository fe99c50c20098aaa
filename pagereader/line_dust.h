// line_dust.h - specks of a line told from its marks by size and place.
//
// The specks of a scan that are too large to drop by their pixel count (a
// blot is as large as a full stop) stand among a line's atoms and would read
// as 、。・ or ‘. Each atom no larger than a mark against the line's pitch
// is judged by where it stands, by the rules of kDustRules in order (the
// first that decides wins; an atom no rule decides is kept): a full stop or
// comma sits low, right after its character; a middle dot is centred in a
// cell of its own, alone; a quotation or voicing mark stands high beside its
// character; a list's bullet opens the line; a speck off the line's body,
// in a gap too small for a cell or before the line's first character is
// dust. Lines are in line space (along
// the line left to right; a column of vertical text is read transposed, its
// marks then low and after their character too).
#ifndef NOKARI_PAGEREADER_LINE_DUST_H
#define NOKARI_PAGEREADER_LINE_DUST_H

#include <cstdint>
#include <vector>

#include "page_types.h"
#include "segment_line.h"

namespace nokari::page {

// A mark-sized atom and what stands around it.
struct MarkPlace {
    Box box;
    int64_t pitch = 1;
    int64_t advance = 1;     // from one character's left edge to the next's
    int32_t bodyTop = 0;     // the band of the line's full-height characters
    int32_t bodyBottom = 0;  // exclusive
    bool hasBefore = false;  // the nearest larger atom before it, if any
    Box before;
    bool hasAfter = false;   // and after it
    Box after;
    bool inRow = false;      // beside a like mark (the dots of an ellipsis)
    bool sharesRoom = false; // another mark stands between the same two larger atoms
    bool vertical = false;   // in a column of vertical text
    bool bolder = false;     // on a page drawn bolder from broken strokes
};

enum class DustVerdict { kUndecided, kMark, kDust };

// Mark-sized: at most kMarkPercent of the pitch across.
bool isMarkSized(const Box& box, int64_t pitch);

// The rule that decides `m` (null when none does) and its verdict.
const char* judgeMark(const MarkPlace& m, DustVerdict* verdict);

// The names of kDustRules in order, and of the rule dropping a whole line.
std::vector<const char*> dustRuleNames();

// The sizes below are against `whole`, a whole character's extent on the
// page (PagePieces::whole; 0: unknown, nothing is judged).

// A line of specks alone: its atoms all mark-sized.
bool isSpeckLine(const std::vector<Cell>& atoms, int64_t whole);

// The line's atoms without the mark-sized ones whose centre lies off the
// line's body, unless beside a larger atom (a voicing mark standing out):
// specks above or below it that would make it seem taller than its
// characters.
std::vector<Cell> withoutSpecksOffTheBody(const std::vector<Cell>& atoms, int64_t whole);

// The box of the line's atoms larger than marks, leaving out a tenth of
// them reaching farthest up and down (a speck touching a character
// stretches it); but where letters (narrower than square) outnumber kana
// and kanji, a letter no taller than the rest keeps its reach (the
// descender of p is the Latin line's own). Of all atoms when none is
// larger.
Box boxOfCharacters(const std::vector<Cell>& atoms, int64_t whole);

// Whether `b` has the shape of a list's bullet in a horizontal line: a
// compact dot at least the small bullet's side against the pitch.
bool isBulletShapedDot(const Box& b, int64_t pitch);

// The line's cells, cut and merged, without its dust: a cell is judged
// when it is mark-sized.
// `bolder`: a page drawn bolder from broken strokes (PagePieces::bolder).
std::vector<Cell> withoutDust(const std::vector<Cell>& cells, int64_t pitch, bool vertical, bool bolder = false);

}  // namespace nokari::page

#endif
