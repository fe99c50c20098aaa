// segment_line.h - character cells of one horizontal text line.
//
// Japanese characters are nearly square at the line's pitch. A line's
// components are first gathered into atoms (components that overlap along the
// line belong to one character: the dots of ぱ, the strokes of 三), then
// narrow neighbouring atoms are merged while the union still fits the pitch
// (the strokes of 川, い, ハ, 小). Among the cuttings the geometry allows, a
// scorer backed by the engine's scores picks the best.
#ifndef NOKARI_PAGEREADER_SEGMENT_LINE_H
#define NOKARI_PAGEREADER_SEGMENT_LINE_H

#include <functional>
#include <vector>

#include "page_types.h"

namespace nokari::page {

struct Cell {
    Box box;
    std::vector<int32_t> components;  // indices into the page's component list
};

// The score of a cell as one character: 0 to 255, smaller is better.
using CellScorer = std::function<int32_t(const Cell& cell)>;

// What each cell adds to a cutting's total besides its score: a cutting
// into more cells must score this much better per extra cell.
constexpr int32_t kCellPenalty = 20;

// Most atoms one cell takes (州 has six side by side): it bounds the cells
// a line of specks offers to the scorer.
constexpr size_t kMaxRunAtoms = 8;

// The line's pitch: its height, or the median width of its wide atoms when
// that is larger (a line of only low kana is shorter than its pitch). In a
// column of vertical text (`vertical`, read transposed) the upper quartile
// instead: kana are taller than wide, so the column is thinner than their
// pitch, and a kana cut in two (the dot and body of う) makes wide atoms
// shorter than the cells.
int32_t estimatePitch(const std::vector<Cell>& atoms, const Box& lineBox, bool vertical = false);

// Atoms of a line, left to right: components whose column ranges overlap by
// at least a quarter of the narrower one.
std::vector<Cell> findAtoms(const std::vector<Component>& components, const std::vector<int32_t>& members);

// The ink of `cell` between columns x0 and x1 as a new entry of
// `components`, its cell; a cell without components when none lies there.
Cell cutBetween(const Cell& cell, int32_t x0, int32_t x1, std::vector<Component>& components);

// Atoms wider than 1.5 pitch are characters that touch (bold or tightly set
// print): each is cut into round(width / pitch) pieces, each cut at the
// column of least ink within a quarter pitch of where an even division puts
// it. A piece is a new entry of `components` holding the runs of the
// atom's components between its cuts.
std::vector<Cell> cutTouchingAtoms(const std::vector<Cell>& atoms, int32_t pitch, std::vector<Component>& components);

// Merges narrow atoms into pitch-sized cells, left to right. A run of
// atoms may become one cell when at each step the cell so far or the next
// atom is narrower than 0.62 pitch, the gap between them is below 0.6 pitch
// (the strokes of ニ in vertical text lie half a pitch apart),
// and the union is at most 1.12 pitch wide, of at most kMaxRunAtoms atoms.
// Of all the ways to cut the
// line into such runs, the one with the smallest total of scores plus
// kCellPenalty per cell is taken (on a tie, the one with the longer cell
// where they first differ); without a scorer each cell is the longest run.
std::vector<Cell> mergeFragments(const std::vector<Cell>& atoms, int32_t pitch, const CellScorer& scorer);

}  // namespace nokari::page

#endif
