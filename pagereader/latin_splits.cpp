// latin_splits.cpp - cells of a Latin run offered cut at their thinnest columns.
#include "latin_splits.h"

#include <algorithm>
#include <cstdlib>

#include "scripts.h"

namespace nokari::page {
namespace {

// A cell may hold touching letters when it is at most kRunHeightSlack
// percent of the tallest Latin letter beside it (within kRunReach cells).
constexpr int64_t kRunHeightSlack = 115;
constexpr size_t kRunReach = 2;
// A symbol or kanji at least kWideCellPercent of its height wide: letters
// run together ("oo" ∞, "ap" 叩); a kanji is about as wide as tall.
constexpr int64_t kWideCellPercent = 115;
// A letter the engine reads at kPoorLetterScore or worse and at least
// kWideLetterPercent of its height wide ("rn" read as m).
constexpr int32_t kPoorLetterScore = 45;
constexpr int64_t kWideLetterPercent = 115;
// No piece narrower than kMinPiecePercent of the run's height; two cuts
// in a cell at least kTwoCutPercent of it wide ("ini").
constexpr int64_t kMinPiecePercent = 22;
constexpr int64_t kTwoCutPercent = 150;

constexpr int64_t kStrokeGapPercent = 25;
constexpr int64_t kStrokesWidePercent = 55;

// The plain upright stroke as the engine answers it: ｌ, Ｉ, １, ｜.
bool isPlainStroke(uint16_t code) { return code == 0xFF4C || code == 0xFF29 || code == 0xFF11 || code == 0xFF5C; }

bool isLatinLetterOrDigit(uint16_t code) {
    return (code >= 0xFF10 && code <= 0xFF19) || (code >= 0xFF21 && code <= 0xFF3A) ||
           (code >= 0xFF41 && code <= 0xFF5A);
}

bool isKana(uint16_t code) { return isHiragana(code) || isKatakana(code); }

// Not a letter, digit or kana: a kanji or a symbol.
bool readsKanjiOrSymbol(const SplitSubject& s) { return !isLatinLetterOrDigit(s.code) && !isKana(s.code); }

bool wideKanjiOrSymbol(const SplitSubject& s) {
    return readsKanjiOrSymbol(s) && int64_t{s.width} * 100 >= int64_t{s.height} * kWideCellPercent;
}

bool kanjiOrSymbolBetweenLetters(const SplitSubject& s) {
    return readsKanjiOrSymbol(s) && s.latinBefore && s.latinAfter;
}

bool wideLetterReadPoorly(const SplitSubject& s) {
    return isLatinLetterOrDigit(s.code) && s.score >= kPoorLetterScore &&
           int64_t{s.width} * 100 >= int64_t{s.height} * kWideLetterPercent;
}

bool latinLetterAnswer(const CharGuess& g) { return g.count > 0 && isLatinLetterOrDigit(g.codes[0]); }

}  // namespace

const SplitRule kSplitRules[] = {
    {"wide kanji or symbol", wideKanjiOrSymbol},
    {"kanji or symbol between letters", kanjiOrSymbolBetweenLetters},
    {"wide letter read poorly", wideLetterReadPoorly},
};
const size_t kSplitRuleCount = std::size(kSplitRules);

const char* splitRuleFor(const SplitSubject& s) {
    if (s.runHeight <= 0 || (!s.latinBefore && !s.latinAfter)) return nullptr;
    if (int64_t{s.height} * 100 > int64_t{s.runHeight} * kRunHeightSlack) return nullptr;
    for (const SplitRule& rule : kSplitRules) {
        if (rule.applies(s)) return rule.name;
    }
    return nullptr;
}

std::vector<int32_t> thinnestColumns(const std::vector<int32_t>& ink, int32_t minPiece, bool two) {
    const int32_t width = static_cast<int32_t>(ink.size());
    minPiece = std::max(minPiece, 1);
    // The column of least ink in [lo, hi], nearest the middle on a tie.
    auto thinnest = [&](int32_t lo, int32_t hi) {
        int32_t best = -1;
        for (int32_t x = lo; x <= hi; ++x) {
            if (best < 0 || ink[x] < ink[best] ||
                (ink[x] == ink[best] && std::abs(2 * x - width) < std::abs(2 * best - width))) {
                best = x;
            }
        }
        return best;
    };
    std::vector<int32_t> cuts;
    const int32_t first = thinnest(minPiece, width - minPiece);
    if (first < 0) return cuts;
    cuts.push_back(first);
    if (two) {
        const int32_t left = thinnest(minPiece, first - minPiece);
        const int32_t right = thinnest(first + minPiece, width - minPiece);
        int32_t second = left < 0 ? right : right < 0 ? left : ink[left] <= ink[right] ? left : right;
        if (second >= 0) cuts.push_back(second);
        std::sort(cuts.begin(), cuts.end());
    }
    return cuts;
}

bool strokesOfOneLetter(uint16_t a, const Box& aBox, uint16_t b, const Box& bBox) {
    if (!isPlainStroke(a) || !isPlainStroke(b)) return false;
    const Box joined = aBox.united(bBox);
    const int64_t tall = std::max(aBox.height(), bBox.height());
    const int64_t gap = bBox.left - aBox.right;
    return gap * 100 <= tall * kStrokeGapPercent && joined.width() <= joined.height() &&
           int64_t{joined.width()} * 100 >= int64_t{joined.height()} * kStrokesWidePercent;
}

std::vector<SplitOffer> offerLatinSplits(const std::vector<Cell>& cells, std::vector<Component>& components,
                                         CellReader& reader) {
    std::vector<SplitOffer> offers;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const CharGuess& guess = reader.guess(cell);
        if (guess.count == 0 || answersEmpty(guess)) continue;
        SplitSubject s;
        s.code = guess.codes[0];
        s.score = guess.scores[0];
        s.width = cell.box.width();
        s.height = cell.box.height();
        s.latinBefore = i > 0 && latinLetterAnswer(reader.guess(cells[i - 1]));
        s.latinAfter = i + 1 < cells.size() && latinLetterAnswer(reader.guess(cells[i + 1]));
        if (!s.latinBefore && !s.latinAfter) continue;
        for (size_t k = i >= kRunReach ? i - kRunReach : 0; k <= std::min(cells.size() - 1, i + kRunReach); ++k) {
            if (k != i && latinLetterAnswer(reader.guess(cells[k]))) {
                s.runHeight = std::max(s.runHeight, cells[k].box.height());
            }
        }
        if (splitRuleFor(s) == nullptr) continue;
        std::vector<int32_t> ink(static_cast<size_t>(s.width), 0);
        for (int32_t index : cell.components) {
            for (const InkRun& run : components[static_cast<size_t>(index)].runs) {
                for (int32_t x = run.x0; x < run.x1; ++x) ++ink[static_cast<size_t>(x - cell.box.left)];
            }
        }
        const int32_t minPiece = static_cast<int32_t>(int64_t{s.runHeight} * kMinPiecePercent / 100);
        const bool two = int64_t{s.width} * 100 >= int64_t{s.runHeight} * kTwoCutPercent;
        SplitOffer offer;
        offer.cell = i;
        for (const int32_t x : thinnestColumns(ink, minPiece, two)) offer.cuts.push_back(cell.box.left + x);
        if (offer.cuts.empty()) continue;
        std::vector<int32_t> points = {cell.box.left};
        points.insert(points.end(), offer.cuts.begin(), offer.cuts.end());
        points.push_back(cell.box.right);
        const int32_t last = static_cast<int32_t>(points.size()) - 1;
        bool empty = false;
        for (int32_t a = 0; a < last && !empty; ++a) {
            for (int32_t b = a + 1; b <= last; ++b) {
                if (a == 0 && b == last) continue;
                Cell piece = cutBetween(cell, points[a], points[b], components);
                if (piece.components.empty()) {
                    empty = true;
                    break;
                }
                offer.pieces.push_back(std::move(piece));
                offer.from.push_back(a);
                offer.to.push_back(b);
            }
        }
        if (!empty) offers.push_back(std::move(offer));
    }
    return offers;
}

}  // namespace nokari::page
