// line_dust.cpp - the dust rules and the line's atoms judged by them.
#include "line_dust.h"

#include <algorithm>
#include <cstddef>

namespace nokari::page {
namespace {

// Marks are at most kMarkPercent of the pitch across (a full stop about a
// third, a middle dot a fifth); the blots of a scan are as small. Larger
// atoms are characters and never dust here.
constexpr int64_t kMarkPercent = 40;
// A line is specks alone when no atom is larger than a mark against a whole
// character's extent.
constexpr int64_t kSpeckLinePercent = 40;
// The body: the median top and bottom of the atoms at least
// kFullHeightPercent of the pitch high.
constexpr int64_t kFullHeightPercent = 60;
// Bars (a hyphen, a stroke of ニ apart) are at least kBarAspectTenths tenths
// as long as thick (a short hyphen 8 by 3 pixels); specks are round.
constexpr int64_t kBarAspectTenths = 25;
// Off the body: the centre more than kBodyMarginPercent of the body's
// height above its top or below its bottom.
constexpr int64_t kBodyMarginPercent = 10;
// Before the line is cut, a mark-sized piece off the body is kept when it
// stands within kTouchPercent of a whole character's extent of a larger one.
constexpr int64_t kTouchPercent = 10;
// The line's height leaves out one in kOutlierShare of its characters
// reaching farthest up, and of those reaching farthest down; but in a line
// of more letters (narrower than kLetterAspectPercent of their height) than
// kana and kanji, none of the letters at most kLetterReachPercent of that
// height high (the descender of p, g, y is their own reach: a Latin line's
// height without it is that of its capitals).
constexpr size_t kOutlierShare = 10;
constexpr int64_t kLetterAspectPercent = 80;
constexpr int64_t kLetterReachPercent = 110;
// Low: the centre at least kLowCentrePercent down the body (a full stop,
// comma, Latin full stop); high: above kHighCentrePercent (quotation marks,
// a voicing mark apart).
constexpr int64_t kLowCentrePercent = 60;
constexpr int64_t kHighCentrePercent = 35;
// Like marks: one at most kLikeSizeTenths tenths the size of the other,
// centres at most kLikeAcrossPercent of the pitch apart across the line. A
// row is two like marks at most kPairGapPercent of the pitch apart (‥, the
// dots of …), or three or more at most kRowGapPercent apart (... set a
// cell each).
constexpr int64_t kLikeSizeTenths = 15;
constexpr int64_t kLikeAcrossPercent = 10;
constexpr int64_t kPairGapPercent = 50;
constexpr int64_t kRowGapPercent = 110;
// A Latin full stop leading a word stands within kLeadReachPercent of the
// pitch of its first letter (".deb"); letters and digits are narrower than
// kNarrowPercent of the pitch.
constexpr int64_t kLeadReachPercent = 30;
constexpr int64_t kNarrowPercent = 62;
// Letters are lower than kLetterHeightPercent of the pitch across the line
// (or narrow); kana and kanji are higher.
constexpr int64_t kLetterHeightPercent = 80;
// 、 and 。 are at least kSmallStopPercent of the pitch across; a smaller
// low mark is a Latin full stop or comma, which follows a letter or digit.
constexpr int64_t kSmallStopPercent = 15;
// On a page of broken strokes drawn bolder (stroke_weight.h) 、 and 。 come
// out smaller: at least kBrokenSmallStopPercent.
constexpr int64_t kBrokenSmallStopPercent = 10;
// Kana and kanji are about as wide as high: at least kSquarePercent of
// their height across (digits and capitals narrower: 2 is 0.55 em by 0.73;
// in a line of them alone they are as wide as the pitch, its height).
constexpr int64_t kSquarePercent = 85;
// A mark between two kana or kanji has a cell's room: at least
// kCellRoomPercent of the pitch between them (、。・ a cell).
constexpr int64_t kCellRoomPercent = 50;
// A full stop or comma follows its character's cell within
// kLowReachPercent of the pitch; in a column, where kana are shorter than
// their cells, within kColumnLowReachPercent.
constexpr int64_t kLowReachPercent = 30;
constexpr int64_t kColumnLowReachPercent = 55;
// A Latin full stop in a column stands within kColumnLatinReachPercent of
// the pitch after its letter's cell.
constexpr int64_t kColumnLatinReachPercent = 100;
// Marks are at least kMarkMinPercent of the pitch across (a Latin full stop
// of a light face about a tenth); the finest specks are smaller.
constexpr int64_t kMarkMinPercent = 10;
// But a full stop low after a letter or digit, at most kTightStopReachPercent
// of the pitch after its cell (at least kHalfCellPercent of the pitch
// wide), is at least kTightStopMinPercent across.
constexpr int64_t kTightStopMinPercent = 8;
constexpr int64_t kTightStopReachPercent = 25;
constexpr int64_t kHalfCellPercent = 50;
// A middle dot is centred in its cell: at least kDotSidePercent of the pitch
// from the character on either side, the two gaps at most kDotOffCentrePercent
// apart, and at most kDotReachPercent after the character before it.
constexpr int64_t kDotSidePercent = 20;
constexpr int64_t kDotReachPercent = 80;
constexpr int64_t kDotOffCentrePercent = 30;
// A quotation mark or voicing mark stands within kHighReachPercent of the
// pitch of a character.
constexpr int64_t kHighReachPercent = 25;

int64_t extent(const Box& b) { return std::max(b.width(), b.height()); }

// Twice the centre across the line.
int64_t centre2(const Box& b) { return int64_t{b.top} + b.bottom; }

bool isLow(const MarkPlace& m) {
    const int64_t h = std::max(m.bodyBottom - m.bodyTop, 1);
    return (centre2(m.box) - 2 * int64_t{m.bodyTop}) * 100 >= 2 * h * kLowCentrePercent;
}

bool isHigh(const MarkPlace& m) {
    const int64_t h = std::max(m.bodyBottom - m.bodyTop, 1);
    return (centre2(m.box) - 2 * int64_t{m.bodyTop}) * 100 < 2 * h * kHighCentrePercent;
}

// The band of the line's full-height characters (the median top and bottom
// of the atoms that are no marks and at least kFullHeightPercent of `scale`
// high, else the box of all that are no marks); false when all are marks.
bool findBody(const std::vector<Cell>& atoms, const std::vector<bool>& mark, int64_t scale, Box* body) {
    std::vector<int32_t> tops;
    std::vector<int32_t> bottoms;
    Box large;
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (mark[i]) continue;
        const Box& b = atoms[i].box;
        large = large.united(b);
        if (int64_t{b.height()} * 100 >= scale * kFullHeightPercent) {
            tops.push_back(b.top);
            bottoms.push_back(b.bottom);
        }
    }
    if (large.empty()) return false;
    *body = large;
    if (!tops.empty()) {
        body->top = medianOf(tops, true);
        body->bottom = medianOf(bottoms);
    }
    return true;
}

bool centreOffTheBody(const Box& box, const Box& body) {
    const int64_t h = std::max(body.height(), 1);
    const int64_t margin2 = 2 * h * kBodyMarginPercent;
    const int64_t c = centre2(box) * 100;
    return c < 2 * int64_t{body.top} * 100 - margin2 || c > 2 * int64_t{body.bottom} * 100 + margin2;
}

int64_t gapBefore(const MarkPlace& m) { return int64_t{m.box.left} - m.before.right; }
int64_t gapAfter(const MarkPlace& m) { return int64_t{m.after.left} - m.box.right; }

DustVerdict barIsNoSpeck(const MarkPlace& m) {
    const int64_t shorter = std::max(std::min(m.box.width(), m.box.height()), 1);
    return extent(m.box) * 10 >= kBarAspectTenths * shorter ? DustVerdict::kMark : DustVerdict::kUndecided;
}

DustVerdict offTheBody(const MarkPlace& m) {
    const Box body{m.box.left, m.bodyTop, m.box.right, m.bodyBottom};
    return centreOffTheBody(m.box, body) ? DustVerdict::kDust : DustVerdict::kUndecided;
}

DustVerdict rowOfLikeDots(const MarkPlace& m) { return m.inRow ? DustVerdict::kMark : DustVerdict::kUndecided; }

// A letter or digit (or a few merged): narrow, or shorter across the line
// than kana and kanji (in a column, set sideways, its cap height; upright,
// its width).
bool isLetterSized(const Box& b, const MarkPlace& m) {
    return int64_t{b.width()} * 100 < m.pitch * kNarrowPercent ||
           (m.vertical && int64_t{b.height()} * 100 < m.pitch * kLetterHeightPercent);
}

// The character a Latin full stop follows: letter-sized, or in a line
// narrower than square (in a line of Latin alone the pitch is its height,
// a digit 0.7 of it; a narrow kanji such as 日 too, but a speck so close
// after it is rare).
bool isLetterBefore(const MarkPlace& m) {
    return isLetterSized(m.before, m) ||
           (!m.vertical && int64_t{m.before.width()} * 100 < int64_t{m.before.height()} * kSquarePercent);
}

// A Latin full stop leading a word (".deb"): low, right before a letter.
bool leadsAWord(const MarkPlace& m) {
    return m.hasAfter && isLetterSized(m.after, m) && gapAfter(m) * 100 <= m.pitch * kLeadReachPercent;
}

// A Latin full stop of fine print, low and tight after its letter or digit,
// may be smaller ("2.4.2" at 20 px: 2 pixels).
bool isTightFullStop(const MarkPlace& m) {
    if (extent(m.box) * 100 < m.pitch * kTightStopMinPercent || !isLow(m) || !m.hasBefore ||
        !isLetterBefore(m)) {
        return false;
    }
    // From the end of a half-width cell: the 1 of "1.5" is narrower.
    const int64_t cellEnd = std::max<int64_t>(m.before.right, int64_t{m.before.left} + m.pitch * kHalfCellPercent / 100);
    return (int64_t{m.box.left} - cellEnd) * 100 <= m.pitch * kTightStopReachPercent;
}

DustVerdict tooSmallForAMark(const MarkPlace& m) {
    return extent(m.box) * 100 < m.pitch * kMarkMinPercent && !isTightFullStop(m) ? DustVerdict::kDust
                                                                                   : DustVerdict::kUndecided;
}

// A list's bullet opens its line, often a wide gap before the text: a
// compact dot at mid-height before the first character (a small bullet
// stands at the middle of the x-height, as low as kBulletLowCentrePercent
// down the body) is a mark when at least kBulletSidePercent of the pitch
// across (the middle dot is about 15 %, most bullets of the allowed faces 20
// to 27 %) and at least kDotSidePercent and at most kBulletReachPercent of
// the pitch before it; a smaller one (VL Gothic's and Ume Gothic's bullets
// are of a middle dot's size, at least kSmallBulletSidePercent) when its gap
// is wider than a middle dot's centred in a cell, at least
// kSmallBulletGapPercent. Tighter, a blot beside the character.
constexpr int64_t kBulletSidePercent = 20;
constexpr int64_t kSmallBulletSidePercent = 12;
constexpr int64_t kSmallBulletGapPercent = 60;
constexpr int64_t kBulletReachPercent = 250;
constexpr int64_t kBulletCompactPercent = 130;
constexpr int64_t kBulletLowCentrePercent = 70;

bool isCompactDot(const Box& b) {
    return extent(b) * 100 <= int64_t{std::min(b.width(), b.height())} * kBulletCompactPercent;
}

DustVerdict bulletOpeningTheLine(const MarkPlace& m) {
    if (m.hasBefore || !m.hasAfter || isHigh(m)) return DustVerdict::kUndecided;
    const int64_t h = std::max(m.bodyBottom - m.bodyTop, 1);
    // In a column only the large bullet at mid-height, as a column has no
    // small bullet to read.
    if ((m.vertical && isLow(m)) || (centre2(m.box) - 2 * int64_t{m.bodyTop}) * 100 >= 2 * h * kBulletLowCentrePercent) {
        return DustVerdict::kUndecided;
    }
    const int64_t side = extent(m.box) * 100;
    const int64_t gap = gapAfter(m) * 100;
    const int64_t minGap = side < m.pitch * kBulletSidePercent ? kSmallBulletGapPercent : kDotSidePercent;
    const int64_t smallest = m.vertical ? kBulletSidePercent : kSmallBulletSidePercent;
    if (side < m.pitch * smallest || !isCompactDot(m.box) ||
        gap < m.pitch * minGap || gap > m.pitch * kBulletReachPercent) {
        return DustVerdict::kUndecided;
    }
    return DustVerdict::kMark;
}

// Before the first character: a Latin full stop leading a word, a
// quotation mark opening it, or a bullet (・ centred in its own cell).
DustVerdict beforeTheFirstCharacter(const MarkPlace& m) {
    if (m.hasBefore) return DustVerdict::kUndecided;
    if (!m.hasAfter) return DustVerdict::kDust;
    const int64_t gap = gapAfter(m) * 100;
    const bool kept = isLow(m)    ? leadsAWord(m)
                      : isHigh(m) ? gap <= m.pitch * kHighReachPercent
                                  : gap >= m.pitch * kDotSidePercent && gap <= m.pitch * kDotReachPercent;
    return kept ? DustVerdict::kMark : DustVerdict::kDust;
}

bool isKanaOrKanjiSized(const Box& b, const MarkPlace& m) {
    return int64_t{b.width()} * 100 >= m.pitch * kNarrowPercent &&
           int64_t{b.width()} * 100 >= int64_t{b.height()} * kSquarePercent;
}

// Between letters marks stand close ("e.g.", "2.4.2", "don't"): kana and
// kanji only.
DustVerdict noRoomForACell(const MarkPlace& m) {
    if (!m.hasBefore || !m.hasAfter || !isKanaOrKanjiSized(m.before, m) || !isKanaOrKanjiSized(m.after, m)) {
        return DustVerdict::kUndecided;
    }
    const int64_t room = int64_t{m.after.left} - m.before.right;
    return room * 100 < m.pitch * kCellRoomPercent ? DustVerdict::kDust : DustVerdict::kUndecided;
}

// Low, or high in a column: sideways Latin there has its baseline on the
// column's left, which is up in line space.
DustVerdict lowMarkAfterItsCharacter(const MarkPlace& m) {
    if (!isLow(m) && !(m.vertical && isHigh(m))) return DustVerdict::kUndecided;
    // From the end of the character's cell: a narrow character (）, l)
    // stands in a cell as wide as the line's advance.
    const int64_t cellEnd = std::max<int64_t>(m.before.right, int64_t{m.before.left} + m.advance);
    // A mark smaller than 、 and 。 is a Latin full stop or comma: beside a
    // letter or digit; so is one high in a column, which stands in the
    // corner of its own cell after the letter.
    const bool high = !isLow(m);
    const int64_t smallStop = m.bolder ? kBrokenSmallStopPercent : kSmallStopPercent;
    const bool latin = high || extent(m.box) * 100 < m.pitch * smallStop;
    const int64_t reach = high ? kColumnLatinReachPercent : m.vertical ? kColumnLowReachPercent : kLowReachPercent;
    const bool after = (int64_t{m.box.left} - cellEnd) * 100 <= m.pitch * reach &&
                       (!latin || isLetterBefore(m));
    return after || leadsAWord(m) ? DustVerdict::kMark : DustVerdict::kDust;
}

DustVerdict dotCentredInACell(const MarkPlace& m) {
    if (isLow(m) || isHigh(m)) return DustVerdict::kUndecided;
    if (m.sharesRoom) return DustVerdict::kDust;
    const int64_t side = m.pitch * kDotSidePercent;
    bool centred = gapBefore(m) * 100 >= side && gapBefore(m) * 100 <= m.pitch * kDotReachPercent;
    if (m.hasAfter) {
        const int64_t off = gapBefore(m) - gapAfter(m);
        centred = centred && gapAfter(m) * 100 >= side && std::max(off, -off) * 100 <= m.pitch * kDotOffCentrePercent;
    }
    return centred ? DustVerdict::kMark : DustVerdict::kDust;
}

DustVerdict highMarkBesideACharacter(const MarkPlace& m) {
    if (!isHigh(m)) return DustVerdict::kUndecided;
    const int64_t reach = m.pitch * kHighReachPercent;
    const bool beside = gapBefore(m) * 100 <= reach || (m.hasAfter && gapAfter(m) * 100 <= reach);
    return beside ? DustVerdict::kMark : DustVerdict::kDust;
}

struct DustRule {
    const char* name;
    DustVerdict (*judge)(const MarkPlace& m);
};

// The rules in the order they run; the first that decides wins.
const DustRule kDustRules[] = {
    {"a bar is no speck", barIsNoSpeck},
    {"off the line's body", offTheBody},
    {"a row of like dots", rowOfLikeDots},
    {"too small for a mark", tooSmallForAMark},
    {"a bullet opening the line", bulletOpeningTheLine},
    {"before the line's first character", beforeTheFirstCharacter},
    {"no room for a cell", noRoomForACell},
    {"full stop or comma after its character", lowMarkAfterItsCharacter},
    {"middle dot centred in its cell", dotCentredInACell},
    {"high mark beside a character", highMarkBesideACharacter},
};

const char kSpeckLine[] = "a line of specks alone";

// The gap between like marks side by side (about one size, at one height),
// or -1 when they are not alike.
int64_t likeGap(const Box& a, const Box& b, int64_t pitch) {
    const int64_t ea = extent(a);
    const int64_t eb = extent(b);
    const int64_t across = centre2(a) - centre2(b);
    if (std::max(ea, eb) * 10 > std::min(ea, eb) * kLikeSizeTenths ||
        std::max(across, -across) * 100 > 2 * pitch * kLikeAcrossPercent) {
        return -1;
    }
    return std::max<int64_t>(int64_t{b.left} - a.right, 0);
}

// For each atom, whether it is a mark in a row of like marks.
std::vector<bool> rowsOfMarks(const std::vector<Cell>& atoms, const std::vector<bool>& mark, int64_t pitch) {
    std::vector<bool> inRow(atoms.size(), false);
    size_t first = 0;
    while (first < atoms.size()) {
        size_t last = first;
        int64_t widest = 0;
        while (mark[first] && last + 1 < atoms.size() && mark[last + 1]) {
            const int64_t gap = likeGap(atoms[last].box, atoms[last + 1].box, pitch);
            if (gap < 0 || gap * 100 > pitch * kRowGapPercent) break;
            widest = std::max(widest, gap);
            ++last;
        }
        const size_t count = last - first + 1;
        if (count >= 3 || (count == 2 && widest * 100 <= pitch * kPairGapPercent)) {
            for (size_t k = first; k <= last; ++k) inRow[k] = true;
        }
        first = last + 1;
    }
    return inRow;
}

// The line's advance: the median step from one full-width character to the
// next (left edge to left edge, where they stand closer than two pitches),
// or the pitch.
int64_t lineAdvance(const std::vector<Cell>& atoms, const std::vector<bool>& mark, int64_t pitch) {
    std::vector<int64_t> steps;
    for (size_t i = 0; i + 1 < atoms.size(); ++i) {
        const Box& a = atoms[i].box;
        const Box& b = atoms[i + 1].box;
        if (mark[i] || mark[i + 1] || int64_t{a.width()} * 100 < pitch * kFullHeightPercent ||
            int64_t{b.width()} * 100 < pitch * kFullHeightPercent) {
            continue;
        }
        const int64_t step = int64_t{b.left} - a.left;
        if (step < 2 * pitch) steps.push_back(step);
    }
    return steps.empty() ? pitch : std::max(medianOf(std::move(steps)), pitch);
}

}  // namespace

bool isMarkSized(const Box& box, int64_t pitch) { return extent(box) * 100 <= pitch * kMarkPercent; }

const char* judgeMark(const MarkPlace& m, DustVerdict* verdict) {
    for (const DustRule& rule : kDustRules) {
        const DustVerdict v = rule.judge(m);
        if (v != DustVerdict::kUndecided) {
            *verdict = v;
            return rule.name;
        }
    }
    *verdict = DustVerdict::kUndecided;
    return nullptr;
}

std::vector<const char*> dustRuleNames() {
    std::vector<const char*> names = {kSpeckLine};
    for (const DustRule& rule : kDustRules) names.push_back(rule.name);
    return names;
}

std::vector<Cell> withoutSpecksOffTheBody(const std::vector<Cell>& atoms, int64_t whole) {
    if (whole <= 0) return atoms;
    std::vector<bool> mark(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) mark[i] = isMarkSized(atoms[i].box, whole);
    Box body;
    if (!findBody(atoms, mark, whole, &body)) return atoms;
    // A voicing mark may stand out of the body beside its character.
    auto touchesLarger = [&](size_t i) {
        const Box& b = atoms[i].box;
        for (const std::ptrdiff_t step : {-1, 1}) {
            std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i) + step;
            while (k >= 0 && k < static_cast<std::ptrdiff_t>(atoms.size()) && mark[static_cast<size_t>(k)]) k += step;
            if (k < 0 || k >= static_cast<std::ptrdiff_t>(atoms.size())) continue;
            const Box& o = atoms[static_cast<size_t>(k)].box;
            const int64_t gap = std::max({int64_t{o.left} - b.right, int64_t{b.left} - o.right, int64_t{o.top} - b.bottom,
                                          int64_t{b.top} - o.bottom});
            if (gap * 100 <= whole * kTouchPercent) return true;
        }
        return false;
    };
    std::vector<Cell> out;
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (!mark[i] || !centreOffTheBody(atoms[i].box, body) || touchesLarger(i)) out.push_back(atoms[i]);
    }
    return out;
}

Box boxOfCharacters(const std::vector<Cell>& atoms, int64_t whole) {
    Box all;
    std::vector<int32_t> tops;
    std::vector<int32_t> bottoms;
    std::vector<Box> letters;
    for (const Cell& a : atoms) {
        all = all.united(a.box);
        if (isMarkSized(a.box, whole)) continue;
        if (int64_t{a.box.width()} * 100 < int64_t{a.box.height()} * kLetterAspectPercent) letters.push_back(a.box);
        tops.push_back(a.box.top);
        bottoms.push_back(a.box.bottom);
    }
    if (tops.empty()) return all;
    // Leaving out one in kOutlierShare of the atoms reaching farthest up or
    // down: a speck touching a character stretches it.
    const size_t outliers = tops.size() / kOutlierShare;
    std::nth_element(tops.begin(), tops.begin() + static_cast<std::ptrdiff_t>(outliers), tops.end());
    std::nth_element(bottoms.begin(), bottoms.begin() + static_cast<std::ptrdiff_t>(outliers), bottoms.end(),
                     [](int32_t a, int32_t b) { return a > b; });
    Box out{all.left, tops[outliers], all.right, bottoms[outliers]};
    // Where letters are the most, those no taller than the rest reach as
    // far as they do (a descender); one stretched by a speck is taller.
    if (letters.size() * 2 > tops.size()) {
        const int64_t height = out.height();
        for (const Box& b : letters) {
            if (int64_t{b.height()} * 100 > height * kLetterReachPercent) continue;
            out.top = std::min(out.top, b.top);
            out.bottom = std::max(out.bottom, b.bottom);
        }
    }
    return out;
}

bool isSpeckLine(const std::vector<Cell>& atoms, int64_t whole) {
    return whole > 0 && std::all_of(atoms.begin(), atoms.end(), [&](const Cell& a) {
               return extent(a.box) * 100 <= whole * kSpeckLinePercent;
           });
}

bool isBulletShapedDot(const Box& b, int64_t pitch) {
    return extent(b) * 100 >= pitch * kSmallBulletSidePercent && isCompactDot(b);
}

std::vector<Cell> withoutDust(const std::vector<Cell>& atoms, int64_t pitch, bool vertical, bool bolder) {
    const int64_t p = std::max<int64_t>(pitch, 1);
    std::vector<bool> mark(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) mark[i] = isMarkSized(atoms[i].box, p);
    Box body;
    // Nothing but marks against the line's own pitch: nothing to judge them by.
    if (!findBody(atoms, mark, p, &body)) return atoms;
    const std::vector<bool> inRow = rowsOfMarks(atoms, mark, p);
    MarkPlace m;
    m.pitch = p;
    m.advance = lineAdvance(atoms, mark, p);
    m.vertical = vertical;
    m.bolder = bolder;
    m.bodyTop = body.top;
    m.bodyBottom = body.bottom;
    std::vector<Cell> out;
    std::ptrdiff_t before = -1;
    for (size_t i = 0; i < atoms.size(); ++i) {
        if (!mark[i]) {
            before = static_cast<std::ptrdiff_t>(i);
            out.push_back(atoms[i]);
            continue;
        }
        size_t after = i + 1;
        while (after < atoms.size() && mark[after]) ++after;
        m.box = atoms[i].box;
        m.hasBefore = before >= 0;
        if (m.hasBefore) m.before = atoms[static_cast<size_t>(before)].box;
        m.hasAfter = after < atoms.size();
        if (m.hasAfter) m.after = atoms[after].box;
        m.inRow = inRow[i];
        m.sharesRoom = after - static_cast<size_t>(before + 1) > 1;
        DustVerdict verdict;
        judgeMark(m, &verdict);
        if (verdict != DustVerdict::kDust) out.push_back(atoms[i]);
    }
    return out;
}

}  // namespace nokari::page
