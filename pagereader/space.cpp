// space.cpp - word spaces by the gaps of half-width text.
#include "space.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "scripts.h"

namespace nokari::page {
namespace {

// Monospaced Latin (every letter in a cell of one half-width advance a): a
// space stands between two half-width characters whose centres are at
// least kLatinCentrePercent of a apart and their inks at least
// kLatinGapPercent of it. Between a half-width character and a kana or
// kanji, where the inks are at least kMixedGapPercent of the pitch apart.
constexpr int64_t kLatinCentrePercent = 145;
constexpr int64_t kLatinGapPercent = 60;
constexpr int64_t kMixedGapPercent = 43;
// Pairs of half-width neighbours needed to measure their own advance, and
// how far apart, against the lower median, neighbours stand a word space
// apart.
constexpr size_t kMinLatinPairs = 3;
constexpr int64_t kWordSpaceDistancePercent = 180;
// A run of Latin text is monospaced when at least kGridSharePercent of its
// pairs of neighbouring letters and digits stand a whole number of
// advances apart, give or take kGridTolerancePercent of one (marks are left
// out: a monospaced face may set its full stop off the middle of its cell);
// kMinGridPairs such pairs are needed to tell.
constexpr int64_t kGridTolerancePercent = 15;
constexpr int64_t kGridSharePercent = 80;
constexpr size_t kMinGridPairs = 2;
// Proportional Latin: a space stands where the inks are at least
// kWordGapPercent of an em apart (twice the half-width advance). A digit
// beside another digit or a mark, which proportional faces set in a fixed
// cell too, counts as at least kDigitCellPercent of an em wide about its
// middle: the ink of a 1 is far narrower than its cell ("11", "1.5").
constexpr int64_t kWordGapPercent = 27;
constexpr int64_t kDigitCellPercent = 45;
// Without kMinGridPairs to tell, a space stands where monospaced text has
// one, or, where the kana and kanji measure the em, where the inks are at
// least kUntoldWordGapPercent of it apart: wider than the letter gaps of
// monospaced faces, beside i and 1 too.
constexpr int64_t kUntoldWordGapPercent = 40;

bool isDigit(uint16_t code) { return code >= '0' && code <= '9'; }
bool isLetter(uint16_t code) { return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'); }
bool isAlphanumeric(uint16_t code) { return isDigit(code) || isLetter(code); }

int64_t twiceCentreDistance(const Box& a, const Box& b) {
    return (int64_t{b.left} + b.right) - (int64_t{a.left} + a.right);
}

// The median distance of neighbours' centres, doubled, leaving out those a
// word space apart: the median of those under kWordSpaceDistancePercent of
// the lower median (a monospaced face's full stop, off the middle of its
// cell, stands 0.8 and 1.2 cells from its neighbours).
int64_t letterAdvance(const std::vector<int64_t>& twiceDistances) {
    const int64_t lower = medianOf(twiceDistances, true);
    std::vector<int64_t> letters;
    for (const int64_t d : twiceDistances) {
        if (d * 100 < lower * kWordSpaceDistancePercent) letters.push_back(d);
    }
    return letters.empty() ? lower : medianOf(std::move(letters));
}

enum class Face { kUntold, kMonospaced, kProportional };

// Whether two centres `twiceDistance` apart stand a whole number (at least
// one) of advances apart, give or take kGridTolerancePercent of one.
bool onGrid(int64_t twiceDistance, int64_t twiceAdvance) {
    const int64_t whole = std::max<int64_t>(1, (2 * twiceDistance + twiceAdvance) / (2 * twiceAdvance));
    const int64_t off = twiceDistance - whole * twiceAdvance;
    return std::abs(off) * 100 <= twiceAdvance * kGridTolerancePercent;
}

// How Latin text whose neighbouring letters' and digits' centres stand
// `twiceDistances` apart is set.
Face faceOf(const std::vector<int64_t>& twiceDistances, int64_t twiceAdvance) {
    if (twiceDistances.size() < kMinGridPairs) return Face::kUntold;
    size_t gridded = 0;
    for (const int64_t d : twiceDistances) gridded += onGrid(d, twiceAdvance) ? 1 : 0;
    return gridded * 100 >= twiceDistances.size() * kGridSharePercent ? Face::kMonospaced : Face::kProportional;
}

// The ink's edges, doubled, of a character of proportional Latin text in a
// line of em `em`: a digit beside no letter widened to its cell.
std::pair<int64_t, int64_t> twiceProportionalEdges(const LineChar& c, uint16_t beside, int64_t em) {
    const Box& b = c.lineSpaceBox;
    const int64_t twiceMiddle = int64_t{b.left} + b.right;
    const int64_t cell = em * kDigitCellPercent / 100;
    if (isDigit(c.code) && !isLetter(beside) && b.width() < cell) return {twiceMiddle - cell, twiceMiddle + cell};
    return {2 * int64_t{b.left}, 2 * int64_t{b.right}};
}

}  // namespace

// Spaces between the words of Latin text, between two half-width
// characters, measured against the line's half-width advance a (half its
// kana and kanji advance, with two such pairs or more; else the median
// distance of neighbouring half-width characters' centres that stand no
// word space apart, with three such pairs or more; else, beside Japanese
// text, half the pitch) and its em, 2 a (at least the pitch where letters
// alone measure a). A run of Latin text is monospaced when its
// neighbouring letters' and digits' centres stand on a grid of a (see
// onGrid; a run with fewer than two such pairs is told by the line's):
// there a space stands where the centres are at least 1.45 a apart and the
// inks at least 0.6 a, so that the narrow letters of a word ("ll", "1.")
// stay together. Proportional text sets its letters by their own widths
// and a word space narrower than a cell (about a quarter to two fifths of
// an em): there a space stands where the inks are at least
// 0.27 em apart, a digit beside a digit or a mark counted as wide as its
// cell. With fewer than two pairs to tell the two apart, a space stands
// where monospaced text has one or, beside kana and kanji, where the inks
// are at least 0.4 em apart.
// Between a half-width character and a kana or kanji, print sets a space
// or none, so the ink decides: a space stands where the inks are at least
// 0.43 pitch apart (without a space, the gap reached that only beside the
// narrow i and ) of monospaced faces).
std::vector<LineChar> withWordSpaces(const std::vector<LineChar>& chars, const LineMetrics& m) {
    if (m.vertical) return chars;
    std::vector<int64_t> twiceDistances;
    std::vector<int64_t> twiceLetterDistances;  // between letters and digits
    bool japanese = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        japanese = japanese || !isAsciiForm(chars[i].code);
        if (i == 0 || !isAsciiForm(chars[i - 1].code) || !isAsciiForm(chars[i].code)) continue;
        twiceDistances.push_back(twiceCentreDistance(chars[i - 1].lineSpaceBox, chars[i].lineSpaceBox));
        if (isAlphanumeric(chars[i - 1].code) && isAlphanumeric(chars[i].code)) {
            twiceLetterDistances.push_back(twiceDistances.back());
        }
    }
    int64_t twiceAdvance = 0;
    const int64_t twiceKana = japanese ? twiceKanaKanjiAdvance(chars) : 0;
    if (twiceKana > 0) {
        twiceAdvance = twiceKana / 2;
    } else if (twiceDistances.size() >= kMinLatinPairs) {
        twiceAdvance = letterAdvance(twiceDistances);
    } else if (japanese) {
        twiceAdvance = m.pitch;
    }
    if (twiceAdvance <= 0) return chars;
    // Each run of half-width characters is told by its own letters, or,
    // with too few of them, by the line's.
    std::vector<Face> faceAt(chars.size(), Face::kUntold);
    const Face lineFace = faceOf(twiceLetterDistances, twiceAdvance);
    for (size_t start = 0; start < chars.size();) {
        size_t end = start + 1;
        while (end < chars.size() && isAsciiForm(chars[start].code) && isAsciiForm(chars[end].code)) ++end;
        std::vector<int64_t> run;
        for (size_t i = start + 1; i < end; ++i) {
            if (isAlphanumeric(chars[i - 1].code) && isAlphanumeric(chars[i].code)) {
                run.push_back(twiceCentreDistance(chars[i - 1].lineSpaceBox, chars[i].lineSpaceBox));
            }
        }
        const Face face = run.size() >= kMinGridPairs ? faceOf(run, twiceAdvance) : lineFace;
        for (size_t i = start; i < end; ++i) faceAt[i] = face;
        start = end;
    }
    // Twice the half-width advance; measured by letters alone, at least the
    // pitch (the line's height): narrow letters ("Illinois") stand close.
    const int64_t em = twiceKana > 0 ? twiceAdvance : std::max<int64_t>(twiceAdvance, m.pitch);
    std::vector<LineChar> out;
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint16_t before = i > 0 ? chars[i - 1].code : 0;
        const uint16_t here = chars[i].code;
        const bool latin = i > 0 && isAsciiForm(before) && isAsciiForm(here);
        const bool mixed =
            i > 0 && ((isAsciiForm(before) && isKanaOrKanjiLetter(here)) || (isKanaOrKanjiLetter(before) && isAsciiForm(here)));
        if (latin || mixed) {
            const Box& a = chars[i - 1].lineSpaceBox;
            const Box& b = chars[i].lineSpaceBox;
            const int64_t twiceGap = 2 * (int64_t{b.left} - a.right);
            bool spaced;
            if (latin) {
                const int64_t twiceCentres = twiceCentreDistance(a, b);
                const bool byCells = twiceCentres * 100 >= twiceAdvance * kLatinCentrePercent &&
                                     twiceGap * 100 >= twiceAdvance * kLatinGapPercent;
                const int64_t twiceInkGap = twiceProportionalEdges(chars[i], before, em).first -
                                            twiceProportionalEdges(chars[i - 1], here, em).second;
                const bool byGap = twiceInkGap * 100 >= 2 * em * kWordGapPercent;
                const bool byWideGap = twiceInkGap * 100 >= 2 * em * kUntoldWordGapPercent;
                const Face face = faceAt[i];
                const bool untold = face == Face::kUntold;
                spaced = untold ? byCells || (twiceKana > 0 && byWideGap) : face == Face::kMonospaced ? byCells : byGap;
            } else {
                spaced = twiceGap * 100 >= int64_t{m.pitch} * 2 * kMixedGapPercent;
            }
            if (spaced) {
                LineChar space;
                space.lineSpaceBox = Box{a.right, m.box.top, b.left, m.box.bottom};
                space.code = 0x0020;
                space.choice = Choice::kSpacing;
                out.push_back(space);
            }
        }
        out.push_back(chars[i]);
    }
    return out;
}

}  // namespace nokari::page
