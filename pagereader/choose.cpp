// choose.cpp - line characters from cells, then the choice rules.
#include "choose.h"

#include <algorithm>

#include "cell_geometry.h"
#include "choose_in_context.h"
#include "latin_splits.h"
#include "line_dust.h"

namespace nokari::page {
namespace {

// The largest cell whose mirror images are compared (a small mark).
constexpr int32_t kMirrorCellSide = 32;

// How much of a small box's ink its mirror images overlap, in percent
// (see LineChar); -1 for a box larger than kMirrorCellSide or without ink.
int32_t mirrorOverlap(const InkImage& ink, const Box& box) {
    if (box.width() > kMirrorCellSide || box.height() > kMirrorCellSide || box.width() <= 0 || box.height() <= 0) {
        return -1;
    }
    int32_t total = 0;
    int32_t overlap = 0;
    for (int32_t y = box.top; y < box.bottom; ++y) {
        for (int32_t x = box.left; x < box.right; ++x) {
            if (ink.at(x, y) == 0) continue;
            ++total;
            overlap += ink.at(box.left + box.right - 1 - x, y) + ink.at(x, box.top + box.bottom - 1 - y);
        }
    }
    return total > 0 ? overlap * 50 / total : -1;
}

// Whether a small box's ink encloses paper (the ring of 。, not the
// stroke of 、): paper 4-connected to nothing on the box's edge. False for a
// box larger than kMirrorCellSide.
bool enclosesPaper(const InkImage& ink, const Box& box) {
    const int32_t w = box.width();
    const int32_t h = box.height();
    if (w > kMirrorCellSide || h > kMirrorCellSide || w < 3 || h < 3) return false;
    // Paper reached from the edge, spread row by row until nothing changes.
    uint8_t reached[kMirrorCellSide][kMirrorCellSide] = {};
    auto paper = [&](int32_t x, int32_t y) { return ink.at(box.left + x, box.top + y) == 0; };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && paper(x, y)) reached[y][x] = 1;
        }
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t y = 1; y + 1 < h; ++y) {
            for (int32_t x = 1; x + 1 < w; ++x) {
                if (reached[y][x] || !paper(x, y)) continue;
                if (reached[y - 1][x] || reached[y + 1][x] || reached[y][x - 1] || reached[y][x + 1]) {
                    reached[y][x] = 1;
                    changed = true;
                }
            }
        }
    }
    for (int32_t y = 1; y + 1 < h; ++y) {
        for (int32_t x = 1; x + 1 < w; ++x) {
            if (paper(x, y) && !reached[y][x]) return true;
        }
    }
    return false;
}

// Cells the line search may join: one of two neighbours at most
// kJoinSmallSide of the line's body across and along (a mark, or a piece
// the cutter took off), the two together at most kJoinMaxSide of it.
constexpr double kJoinSmallSide = 0.5;
constexpr double kJoinMaxSide = 1.15;

void offerJoinedCells(std::vector<LineChar>& chars, const std::vector<const Cell*>& cellOf, const LineMetrics& m,
                      CellReader& reader) {
    const search::LineBody body = lineBody(chars, m);
    auto shape = [&body](const Box& b) { return search::shapeOf(b.left, b.top, b.right, b.bottom, body); };
    auto small = [&](const Box& b) {
        const search::CellShape s = shape(b);
        return s.height <= kJoinSmallSide && s.width <= kJoinSmallSide;
    };
    for (size_t k = 0; k + 1 < chars.size(); ++k) {
        LineChar& a = chars[k];
        const LineChar& b = chars[k + 1];
        if (a.guess.count == 0 || b.guess.count == 0) continue;
        const Box box = a.lineSpaceBox.united(b.lineSpaceBox);
        if (!strokesOfOneLetter(a.guess.codes[0], a.lineSpaceBox, b.guess.codes[0], b.lineSpaceBox)) {
            // Else a small cell, told by the line's body.
            if (!body.measured || (!small(a.lineSpaceBox) && !small(b.lineSpaceBox))) continue;
            const search::CellShape s = shape(box);
            if (s.height > kJoinMaxSide || s.width > kJoinMaxSide) continue;
        }
        Cell joined;
        joined.box = cellOf[k]->box.united(cellOf[k + 1]->box);
        joined.components = cellOf[k]->components;
        joined.components.insert(joined.components.end(), cellOf[k + 1]->components.begin(),
                                 cellOf[k + 1]->components.end());
        a.joined = reader.guess(joined);
        a.joinedBox = box;
    }
}

}  // namespace

bool chooseLine(const LineCells& cut, const InkImage& ink, bool vertical, CellReader& reader,
                const lm::ContextModel* context, const std::u32string& before, std::vector<LineChar>* out,
                int32_t blockLeft) {
    // A box in which the engine finds no ink (its smoothing removes a speck
    // of a few pixels) is not a character; a line of such boxes is no line.
    // Only a hairline bar is kept without candidates (ＣＤ－ＲＯＭ). A line of
    // nothing but such bars is no line either (a bar alone sets the pitch to
    // its thickness and is cut into pieces that are no bars, but a speck
    // beside it can make the line taller).
    std::vector<LineChar>& chars = *out;
    chars.clear();
    std::vector<const Cell*> cellOf;
    const bool searched = context != nullptr && context->active();
    size_t nextSplit = 0;
    for (size_t ci = 0; ci < cut.cells.size(); ++ci) {
        const Cell& cell = cut.cells[ci];
        const CharGuess& guess = reader.guess(cell);
        LineChar c;
        c.lineSpaceBox = cell.box;
        c.mirrorOverlap = mirrorOverlap(ink, cell.box);
        c.enclosesPaper = enclosesPaper(ink, cell.box);
        c.pieces = static_cast<int32_t>(cell.components.size());
        if (answersEmpty(guess)) {
            // Nor a small dot opening the line but as a list's bullet (at
            // 24 px VL Gothic's is 4 x 4 pixels): code 0 until the bullet
            // rule claims it, dropped otherwise.
            if (chars.empty() && !vertical && isBulletShapedDot(cell.box, cut.pitch)) {
                c.code = 0;
            } else if (!isHairlineBar(cell.box, cut.pitch, vertical)) {
                continue;
            }
        } else {
            c.guess = guess;
        }
        while (nextSplit < cut.splits.size() && cut.splits[nextSplit].cell < ci) ++nextSplit;
        if (searched && c.guess.count > 0 && nextSplit < cut.splits.size() && cut.splits[nextSplit].cell == ci) {
            const SplitOffer& offer = cut.splits[nextSplit];
            c.cuts = static_cast<int32_t>(offer.cuts.size());
            for (size_t k = 0; k < offer.pieces.size(); ++k) {
                LineChar::Piece piece;
                piece.box = offer.pieces[k].box;
                piece.guess = reader.guess(offer.pieces[k]);
                piece.from = offer.from[k];
                piece.to = offer.to[k];
                c.pieceOffers.push_back(piece);
            }
        }
        chars.push_back(c);
        cellOf.push_back(&cell);
    }
    if (std::all_of(chars.begin(), chars.end(), [](const LineChar& c) { return c.guess.count == 0; })) return false;
    const LineMetrics metrics{cut.box, cut.pitch, vertical, blockLeft};
    if (searched) offerJoinedCells(chars, cellOf, metrics, reader);
    chooseLookalikes(chars, metrics, context, before);
    return !chars.empty();
}

}  // namespace nokari::page
