// cuts.cpp - atoms, pitch, touching characters, merges and Latin splits.
#include "cuts.h"

#include <algorithm>

#include "line_dust.h"
#include "scripts.h"

namespace nokari::page {
namespace {

// Beside Latin text a merged cell is split back into pieces that each read
// as a letter, digit or mark of at most kGoodScore and at least
// kSplitMargin better than the whole.
constexpr int32_t kGoodScore = 60;
constexpr int32_t kSplitMargin = 12;

// Specks merged into a cell: a cell that reads at kPoorCellScore or worse
// is read again without its pieces of at most kInnerSpeckPercent of the
// pitch across that stand at least kSpeckApartPercent of it apart from its
// larger pieces, and taken so when that reads at least kInnerSpeckMargin
// better (a blot beside ー read as ＝, in 口 as 日). A stroke broken in two
// touches its rest; a voicing mark or the dots of ッ mostly read better
// with their character than the margin.
constexpr int32_t kPoorCellScore = 45;
constexpr int64_t kInnerSpeckPercent = 15;
constexpr int64_t kSpeckApartPercent = 8;
constexpr int32_t kInnerSpeckMargin = 35;
// Letters are narrower than kNarrowCellPercent of the pitch.
constexpr int64_t kNarrowCellPercent = 40;

// What a hairline bar scores when cells are cut: as a bar that reads well.
constexpr int32_t kHairlineBarScore = 30;

// Specks against the line: an atom at most kSpeckPercent of the pitch (or
// of the page's typical size when larger) across is dropped unless a larger
// atom (or a speck kept) stands within kMarkReachPercent of the pitch
// before it, or a larger atom after it,
// where the marks and pieces that small stand: a Latin full stop or comma
// ("file.txt"), the comma of a small face, a voicing mark or a dot that
// stands apart from the rest of its character.

constexpr int64_t kSpeckPercent = 12;
constexpr int64_t kMarkReachPercent = 35;

// Letters, digits and the punctuation of Latin text as the engine answers
// them (full-width forms; a full stop may come back as ・ or 。).
bool isLatinAnswer(uint16_t code) {
    return (code >= 0xFF01 && code <= 0xFF5E) || code == 0x30FB || code == 0x3002 || code == 0x3001;
}

bool readsLatin(const CharGuess& g) { return g.count > 0 && isLatinAnswer(g.codes[0]); }

// The plain upright stroke as the engine answers it: ｌ, Ｉ, １, ｜.
bool isPlainStroke(uint16_t code) { return code == 0xFF4C || code == 0xFF29 || code == 0xFF11 || code == 0xFF5C; }

// Full-width letters and digits whose glyph is one piece of ink.
bool isOnePieceLatin(uint16_t code) {
    return (code >= 0xFF10 && code <= 0xFF19) || (code >= 0xFF21 && code <= 0xFF3A) ||
           (code >= 0xFF41 && code <= 0xFF5A && code != 0xFF49 && code != 0xFF4A);
}

// Narrow letters side by side ("ll", "1.") fit the pitch of the line's kanji
// and can merge into one box that the engine still finds a fair character
// (且, Ｌ). Beside Latin text such a box is split back into its pieces when
// every piece reads as a letter, digit or mark and clearly better than the
// whole; a kanji whose strokes read as bars (川 beside a letter) scores as
// well as its strokes and stays whole.
std::vector<Cell> splitLatinMerges(const std::vector<Cell>& cells, const std::vector<Component>& components,
                                   const Box& lineBox, int32_t pitch, CellReader& reader) {
    // A full stop or comma after a letter or digit ("1.0") may read poorly
    // on its own: a piece of at most a fifth of the pitch in the lower half
    // of the line is a mark whatever it scores.
    auto isLowMark = [&](const Cell& part) {
        const int64_t p = std::max(pitch, 1);
        return std::max(part.box.width(), part.box.height()) * 5 <= p &&
               int64_t{part.box.top} * 2 >= int64_t{lineBox.top} + lineBox.bottom;
    };
    std::vector<Cell> out;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        // The box before as it now stands (split already, if it was), and
        // the box after or the first piece of it.
        bool latinBeside = !out.empty() && readsLatin(reader.guess(out.back()));
        if (!latinBeside && i + 1 < cells.size()) {
            const Cell& next = cells[i + 1];
            latinBeside = readsLatin(reader.guess(next)) ||
                          (next.components.size() >= 2 && readsLatin(reader.guess(findAtoms(components, next.components)[0])));
        }
        std::vector<Cell> parts;
        if (latinBeside && cell.components.size() >= 2) parts = findAtoms(components, cell.components);
        bool split = parts.size() >= 2;
        if (split) {
            const CharGuess& wholeGuess = reader.guess(cell);
            const int32_t whole = bestScore(wholeGuess);
            // A letter or digit printed in one piece of ink (any but i and
            // j) is not several plain strokes side by side: then the strokes
            // need only read well ("ll" read as Ｈ). Other pieces may be a
            // letter whose hairlines broke (a ring in two arcs).
            const bool onePiece = wholeGuess.count > 0 && isOnePieceLatin(wholeGuess.codes[0]);
            for (const Cell& part : parts) {
                if (isLowMark(part)) continue;
                const CharGuess& g = reader.guess(part);
                const bool stroke = g.count > 0 && isPlainStroke(g.codes[0]);
                if (!readsLatin(g) || bestScore(g) > kGoodScore ||
                    (!(onePiece && stroke) && bestScore(g) + kSplitMargin >= whole)) {
                    split = false;
                    break;
                }
            }
        }
        if (split) {
            out.insert(out.end(), parts.begin(), parts.end());
        } else {
            out.push_back(cell);
        }
    }
    return out;
}

bool isSpeck(const Cell& atom, int64_t pitch) {
    return int64_t{std::max(atom.box.width(), atom.box.height())} * 100 <= pitch * kSpeckPercent;
}

std::vector<Cell> withoutLineSpecks(const std::vector<Cell>& atoms, int32_t pitch) {
    const int64_t p = std::max(pitch, 1);
    std::vector<Cell> out;
    for (size_t i = 0; i < atoms.size(); ++i) {
        const Cell& atom = atoms[i];
        if (isSpeck(atom, p)) {
            // After a kept atom: a larger one, or a speck kept so (the dots
            // of …… follow each other).
            const bool afterLarger = !out.empty() &&
                                     int64_t{atom.box.left - out.back().box.right} * 100 <= p * kMarkReachPercent;
            const bool beforeLarger = i + 1 < atoms.size() && !isSpeck(atoms[i + 1], p) &&
                                      int64_t{atoms[i + 1].box.left - atom.box.right} * 100 <= p * kMarkReachPercent;
            if (!afterLarger && !beforeLarger) continue;
        }
        out.push_back(atom);
    }
    return out;
}

std::vector<Cell> withoutInnerSpecks(std::vector<Cell> cells, const std::vector<Component>& components, int64_t pitch,
                                    CellReader& reader) {
    auto small = [&](const Box& b) { return int64_t{std::max(b.width(), b.height())} * 100 <= pitch * kInnerSpeckPercent; };
    for (Cell& cell : cells) {
        // Not a narrow cell: the dots of i, j, !, ? and ; stand apart.
        if (cell.components.size() < 2 || int64_t{cell.box.width()} * 100 < pitch * kNarrowCellPercent ||
            bestScore(reader.guess(cell)) < kPoorCellScore) {
            continue;
        }
        // No ink of a larger piece within kSpeckApartPercent of the pitch
        // of the piece's box.
        const int32_t reach = static_cast<int32_t>(pitch * kSpeckApartPercent / 100);
        auto apart = [&](const Box& b) {
            const Box near{b.left - reach, b.top - reach, b.right + reach, b.bottom + reach};
            for (const int32_t other : cell.components) {
                const Component& o = components[static_cast<size_t>(other)];
                if (small(o.box)) continue;
                for (const InkRun& run : o.runs) {
                    if (run.y >= near.top && run.y < near.bottom && run.x0 < near.right && run.x1 > near.left) return false;
                }
            }
            return true;
        };
        Cell rest;
        for (const int32_t index : cell.components) {
            const Box& b = components[static_cast<size_t>(index)].box;
            if (small(b) && apart(b)) continue;
            rest.components.push_back(index);
            rest.box = rest.box.united(b);
        }
        if (rest.components.empty() || rest.components.size() == cell.components.size()) continue;
        if (bestScore(reader.guess(rest)) + kInnerSpeckMargin <= bestScore(reader.guess(cell))) cell = std::move(rest);
    }
    return cells;
}

}  // namespace

bool isHairlineBar(const Box& b, int32_t pitch, bool vertical) {
    // In line space a column runs along x: its bar lies across, along y.
    const int64_t length = vertical ? b.height() : b.width();
    const int64_t thickness = vertical ? b.width() : b.height();
    return length * 4 >= int64_t{pitch} && length >= thickness * 4;
}

bool cutLine(const TextLine& line, PagePieces& pieces, bool vertical, CellReader& reader, LineCells* out) {
    std::vector<Component>& components = pieces.components;
    // Specks that lie beside characters (within an eighth of a character's
    // size, so the dust filter keeps them) but along the line between two of
    // them stand alone; no character is that small (a full stop is larger),
    // so they are dropped rather than read as a mark.
    std::vector<Cell> atoms = findAtoms(components, line.components);
    atoms.erase(std::remove_if(atoms.begin(), atoms.end(),
                               [&](const Cell& atom) {
                                   return std::all_of(atom.components.begin(), atom.components.end(),
                                                      [&](int32_t index) {
                                                          return isDustSized(components[index], pieces.typical);
                                                      });
                               }),
                atoms.end());
    if (atoms.empty() || isSpeckLine(atoms, pieces.whole)) return false;
    atoms = withoutSpecksOffTheBody(atoms, pieces.whole);
    const int32_t pitch = estimatePitch(atoms, boxOfCharacters(atoms, pieces.whole), vertical);
    // Specks are judged against the pitch, or the page's typical size in a
    // line as thin as they are (a line of specks alone).
    atoms = withoutLineSpecks(atoms, static_cast<int32_t>(std::max<int64_t>(pitch, pieces.typical)));
    if (atoms.empty()) return false;
    atoms = cutTouchingAtoms(atoms, pitch, components);
    // A hairline bar that the engine finds empty scores as a bar that reads
    // well; else "F-" or "-C" of a light face merges into one box (read as Ｆ
    // or ℃) rather than leave a box without ink.
    const CellScorer scorer = [&](const Cell& cell) {
        const CharGuess& guess = reader.guess(cell);
        if (answersEmpty(guess) && isHairlineBar(cell.box, pitch, vertical)) return kHairlineBarScore;
        return bestScore(guess);
    };
    out->cells = withoutDust(splitLatinMerges(mergeFragments(atoms, pitch, scorer), components, line.box, pitch, reader),
                             pitch, vertical, pieces.bolder);
    out->cells = withoutInnerSpecks(std::move(out->cells), components, pitch, reader);
    if (out->cells.empty()) return false;
    out->box = Box{};
    for (const Cell& cell : out->cells) out->box = out->box.united(cell.box);
    out->pitch = pitch;
    out->splits.clear();
    if (!vertical) out->splits = offerLatinSplits(out->cells, components, reader);
    return true;
}

}  // namespace nokari::page
