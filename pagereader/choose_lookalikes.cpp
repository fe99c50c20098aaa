// choose_lookalikes.cpp - twins, letter case, bars and kana/kanji pairs.
#include "choose_lookalikes.h"

#include "choose_in_context.h"

#include <algorithm>
#include <iterator>

#include "cell_geometry.h"

#include "result/kana_twins.h"

namespace nokari::page {
namespace {

// Kana and the kanji (or the other kana) that look the same; the first of a
// pair is the katakana.
const uint16_t kLookalikePairs[][2] = {
    {0x30ED, 0x53E3},  // ロ 口
    {0x30AB, 0x529B},  // カ 力
    {0x30CB, 0x4E8C},  // ニ 二
    {0x30A8, 0x5DE5},  // エ 工
    {0x30BF, 0x5915},  // タ 夕
    {0x30C8, 0x535C},  // ト 卜
    {0x30CF, 0x516B},  // ハ 八
    {0x30D8, 0x3078},  // ヘ へ
    {0x30D9, 0x3079},  // ベ べ
    {0x30DA, 0x307A},  // ペ ぺ
    {0x30FC, 0x4E00},  // ー 一
};

// Symbols that join a pair of kana and kanji look-alikes when the line
// search chooses them (the engine reads a square ロ or 口 as □ too): the
// pair's katakana, then the symbol.
const uint16_t kContextExtras[][2] = {
    {0x30ED, 0x25A1},  // ロ 口 □
};

// What the neighbours' scripts choose for a look-alike (katakana beside
// katakana, else the kanji) counts this many nats in the line search: on
// the tuning part 0, 1, 2 and 3 left 912, 912, 906 and 906 characters
// wrong, on bench/context_tuning.py's phrases 6, 5, 4 and 4.
constexpr double kNeighboursFavour = 2.0;

// Bars: long ones (a character's pitch) and short ones.
const uint16_t kLongBars[] = {0x30FC, 0x4E00, 0x2015, 0x2014, 0x2500, 0xFF70};
const uint16_t kShortBars[] = {0xFF0D, 0x002D, 0x2010, 0x2212, 0x2013};
// Bars that belong at the bottom or the top of the line.
const uint16_t kEdgeBars[] = {0xFF3F, 0x005F, 0xFFE3, 0x203E};

template <size_t N>
bool contains(const uint16_t (&table)[N], uint16_t code) {
    return std::find(table, table + N, code) != table + N;
}

int lookalikePair(uint16_t code) {
    for (size_t i = 0; i < sizeof kLookalikePairs / sizeof kLookalikePairs[0]; ++i) {
        if (kLookalikePairs[i][0] == code || kLookalikePairs[i][1] == code) return static_cast<int>(i);
    }
    return -1;
}

// The other case of a Latin letter whose two cases share their shape, or 0.
uint16_t otherCase(uint16_t code) {
    static const char kSameShape[] = "cosuvwxz";
    for (const char* p = kSameShape; *p != '\0'; ++p) {
        const uint16_t lower = static_cast<uint16_t>(*p);
        const uint16_t upper = static_cast<uint16_t>(*p - 'a' + 'A');
        const uint16_t wideLower = static_cast<uint16_t>(0xFF41 + (*p - 'a'));
        const uint16_t wideUpper = static_cast<uint16_t>(0xFF21 + (*p - 'a'));
        if (code == lower) return upper;
        if (code == upper) return lower;
        if (code == wideLower) return wideUpper;
        if (code == wideUpper) return wideLower;
    }
    return 0;
}

bool isLowerCase(uint16_t code) {
    return (code >= 'a' && code <= 'z') || (code >= 0xFF41 && code <= 0xFF5A);
}

// Large and small kana with the split points of their size-and-place
// measures: F = h - 2 d in horizontal text, G in a column (both below).
// F measured on 13 faces of the allowed fonts (IPA, IPAex, VL Gothic, Ume,
// M+, Hanazono, Noto) at 40 pixels in lines with kanji: every large form lay
// at least 20 points above every small one; the split is the middle of that
// gap. G measured on the training faces (IPA and IPAex Gothic and Mincho,
// Noto Sans and Serif CJK, Ume Gothic and Mincho) at 24 and 40 pixels, in
// the middle of three columns of thirteen kana and kanji, each set with and
// without the face's vertical forms: the split that puts the fewest of the
// 128 on the wrong side (11 of 2816 in all: up to three of う, イ, ツ, ヨ
// and カ, whose forms overlap).
struct SizePair {
    uint16_t large;
    uint16_t small;
    int16_t split;
    int16_t columnSplit;
};
const SizePair kSizePairs[] = {
    {0x3042, 0x3041, 67, 1635}, {0x3044, 0x3043, 40, 1472}, {0x3046, 0x3045, 67, 1487},
    {0x3048, 0x3047, 68, 1592}, {0x304A, 0x3049, 62, 1635}, {0x3064, 0x3063, 23, 1442},
    {0x3084, 0x3083, 60, 1787}, {0x3086, 0x3085, 57, 1660}, {0x3088, 0x3087, 68, 1522},
    {0x308F, 0x308E, 64, 1720}, {0x30A2, 0x30A1, 43, 1525}, {0x30A4, 0x30A3, 57, 1540},
    {0x30A6, 0x30A5, 66, 1547}, {0x30A8, 0x30A7, 32, 1385}, {0x30AA, 0x30A9, 63, 1652},
    {0x30AB, 0x30F5, 63, 1562}, {0x30B1, 0x30F6, 63, 1647}, {0x30C4, 0x30C3, 42, 1535},
    {0x30E4, 0x30E3, 59, 1650}, {0x30E6, 0x30E5, 36, 1420}, {0x30E8, 0x30E7, 42, 1315},
    {0x30EF, 0x30EE, 43, 1485},
};

// Whether the cell of `code` (one of a size pair) holds the small form.
// Horizontal text: h is the cell's height in per cent of the pitch (or of
// the line's height when larger), d the offset of its centre below the
// line's middle in per cent of the line's height, doubled; small forms are
// shorter and sit lower, so F = h - 2 d is smaller for them.
// Vertical text, read transposed: small forms sit in the upper right of the
// cell, that is low across the transposed line, where the face has vertical
// forms of them; a face without sets them where horizontal text does, and
// then only their size tells. Against a column frame (below) the measure is
// G = a + c - r: a the cell's length along the column and c across it, each
// over the frame's, r its centre's offset to the right of the frame's
// centre over the frame's across; small forms have the smaller G. Without
// a frame, a centre at least 5.5 % of the line off its middle and a height
// of at most 86 % of the pitch mark them (a speck that stretches the line
// moves that middle; it does not move the frame's medians).
struct ColumnFrame {
    int64_t along = 0;        // upper quartile of the lengths along the column
    int64_t across = 0;       // upper quartile of the lengths across it
    int64_t twiceCentre = 0;  // median of twice the centre across
    bool known() const { return along > 0 && across > 0; }
};

bool looksSmall(uint16_t code, const Box& cell, const LineMetrics& m, const ColumnFrame& column) {
    const int64_t lineHeight = std::max(m.box.height(), 1);
    const int64_t reference = std::max<int64_t>(m.pitch, lineHeight);
    const int64_t lowness = (int64_t{cell.top} + cell.bottom) - (int64_t{m.box.top} + m.box.bottom);
    const int64_t height = cell.height();
    if (m.vertical) {
        if (!column.known()) return height * 100 <= reference * 86 && lowness * 100 >= lineHeight * 11;
        const int64_t right = (int64_t{cell.top} + cell.bottom) - column.twiceCentre;
        const int64_t g = 1000 * cell.width() / column.along + 1000 * height / column.across -
                          500 * right / column.across;
        for (const SizePair& p : kSizePairs) {
            if (p.large == code || p.small == code) return g < p.columnSplit;
        }
        return false;
    }
    for (const SizePair& p : kSizePairs) {
        if (p.large != code && p.small != code) continue;
        const int64_t h = height * 100 / reference;
        const int64_t d = lowness * 100 / lineHeight;
        return h - 2 * d < p.split;
    }
    return false;
}

// Where a small mark sits across the line: 'L' low (、。，．), 'H' high
// (° ‘ ’ “ ” ′ ″ ゛ ゜), 'M' middle (・), 0 not a small mark.
char markPlace(uint16_t code) {
    static const uint16_t kLow[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x002C, 0x002E, 0xFF61, 0xFF64};
    static const uint16_t kHigh[] = {0x00B0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2032, 0x2033, 0x309B, 0x309C, 0x0027, 0x0060};
    static const uint16_t kMiddle[] = {0x30FB, 0x00B7, 0xFF65};
    if (contains(kLow, code)) return 'L';
    if (contains(kHigh, code)) return 'H';
    if (contains(kMiddle, code)) return 'M';
    return 0;
}

// The place a small compact cell occupies, or 0 for any other cell.
char observedPlace(const Box& cell, const LineMetrics& m) {
    const int64_t lineHeight = std::max(m.box.height(), 1);
    const int64_t reference = std::max<int64_t>(m.pitch, lineHeight);
    if (cell.height() * 100 > reference * 45 || cell.width() * 100 > int64_t{m.pitch} * 50) return 0;
    // Marks are compact; a short bar is not one.
    const int64_t longer = std::max(cell.width(), cell.height());
    const int64_t shorter = std::min(cell.width(), cell.height());
    if (longer * 10 > shorter * 22) return 0;
    const int64_t lowness = (int64_t{cell.top} + cell.bottom) - (int64_t{m.box.top} + m.box.bottom);
    if (lowness * 100 >= lineHeight * 30) return 'L';
    if (lowness * 100 <= -lineHeight * 30) return 'H';
    return 'M';
}

// Whether a cell's longer side is at most `percent` of the pitch (or of the
// line's height when larger). At 30 % no letter, digit, kana or bracket is
// that small; at 20 % only a full stop or a comma of Latin text is.
bool isCellWithin(const Box& cell, const LineMetrics& m, int64_t percent) {
    const int64_t reference = std::max<int64_t>(m.pitch, std::max(m.box.height(), 1));
    return std::max(cell.width(), cell.height()) * 100 <= reference * percent;
}

// Answers the engine gives for a small ring.
bool isRingLike(uint16_t code) {
    static const uint16_t kRings[] = {0xFF2F, 0xFF4F, 0xFF10, 0x25CB, 0x25EF, 0x3007, 0x00B0, 0x309C, 'O', 'o', '0'};
    return contains(kRings, code);
}

// Script of the nearest character on one side that is not itself a
// look-alike: 'K' katakana, 'H' hiragana, 'C' kanji, 0 none.
char neighbourScript(const std::vector<LineChar>& chars, size_t index, int step) {
    for (long i = static_cast<long>(index) + step; i >= 0 && i < static_cast<long>(chars.size()); i += step) {
        const uint16_t code = chars[static_cast<size_t>(i)].code;
        if (lookalikePair(code) >= 0) continue;
        if (isKatakana(code)) return 'K';
        if (isHiragana(code)) return 'H';
        if (isKanji(code)) return 'C';
        return 0;
    }
    return 0;
}

// Shapes that Latin letters, digits, symbols, kana and kanji share, told
// apart by the characters around them: the cross (十 among kana and kanji,
// ＋ beside letters and digits), the angle (く among kana and kanji, ＜
// beside letters and digits), the ring (０, the letter O, and ○ as the
// engine may read either) and the plain upright stroke (１, Ｉ, ｌ, ｜).
// Each member in its full-width and its ASCII form. The engine's １ is no
// stroke: its flag tells it apart, while a serif ｌ is often a １.
enum class Shape { kNone, kCross, kAngle, kRing, kStroke };

Shape sharedShape(uint16_t code) {
    switch (code) {
        case 0x5341: case 0xFF0B: case '+':
            return Shape::kCross;
        case 0x304F: case 0xFF1C: case '<':
            return Shape::kAngle;
        case 0xFF10: case 0xFF2F: case 0x25CB: case 0x3007: case '0': case 'O':
            return Shape::kRing;
        case 0xFF29: case 0xFF4C: case 0xFF5C: case 'I': case 'l': case '|':
            return Shape::kStroke;
        default:
            return Shape::kNone;
    }
}

// The full-width form, or the ASCII one when `ascii`.
uint16_t inWidth(uint16_t wide, bool ascii) { return ascii ? static_cast<uint16_t>(wide - 0xFEE0) : wide; }

// What a character is for its neighbours: 'D' a digit, 'U' a capital, 'W' a
// small letter, 'J' kana or kanji, 0 anything else.
char kindOf(uint16_t code) {
    if (code >= 0xFF01 && code <= 0xFF5E) code = static_cast<uint16_t>(code - 0xFEE0);
    if (code >= '0' && code <= '9') return 'D';
    if (code >= 'A' && code <= 'Z') return 'U';
    if (code >= 'a' && code <= 'z') return 'W';
    if (isKatakana(code) || isHiragana(code) || isKanji(code)) return 'J';
    return 0;
}

bool isLetterKind(char kind) { return kind == 'U' || kind == 'W'; }
bool isLatinKind(char kind) { return kind == 'D' || isLetterKind(kind); }

// Whether a bar is long (ー, 一) rather than short (－), by its length.
bool isLongBar(const Box& bar, const LineMetrics& m) { return bar.width() * 100 >= int64_t{m.pitch} * 70; }

// Whether a tiny low mark is the full stop rather than the comma by its ink:
// a ring looks the same mirrored left to right and top to bottom, a comma's
// slant does not (at 60 % overlap, 3 of 180 full stops and commas of ten
// faces at 15 to 32 px fell on the wrong side). Unmeasured (-1): `otherwise`.
bool looksRound(const LineChar& c, bool otherwise) { return c.mirrorOverlap >= 0 ? c.mirrorOverlap >= 60 : otherwise; }

// Whether a letter whose cases share their shape (c, o, s ...) is the small
// one, by its height. Beside kana or kanji the line's pitch is the em: small
// letters reach at most 66 % of it. A line of Latin text alone has no em to
// go by; with three letters or digits or more, the small letters reach at
// most 80 % of its tallest one (the x-height is about 70 % of the cap
// height).
struct CaseByHeight {
    int64_t reference = 0;
    int32_t percent = 66;
    CaseByHeight(const std::vector<LineChar>& chars, const LineMetrics& m) {
        bool japanese = false;
        int64_t tallest = 0;
        int letters = 0;
        for (const LineChar& c : chars) {
            const char kind = kindOf(c.guess.count > 0 ? c.guess.codes[0] : 0);
            japanese = japanese || kind == 'J';
            if (isLatinKind(kind)) {
                tallest = std::max<int64_t>(tallest, c.lineSpaceBox.height());
                ++letters;
            }
        }
        if (japanese || letters < 3) {
            reference = std::max(m.pitch, m.box.height());
        } else {
            reference = tallest;
            percent = 80;
        }
    }
    bool lower(const Box& cell) const { return cell.height() * 100 <= reference * percent; }
};

// The kind of the nearest character on one side outside the shape `own`, or
// 0 when there is none.
char neighbourKind(const std::vector<LineChar>& chars, size_t index, int step, Shape own) {
    for (long i = static_cast<long>(index) + step; i >= 0 && i < static_cast<long>(chars.size()); i += step) {
        const uint16_t code = chars[static_cast<size_t>(i)].code;
        if (own != Shape::kNone && sharedShape(code) == own) continue;
        return kindOf(code);
    }
    return 0;
}

// The nearer of the two sides that is of a kind `wanted` accepts: the
// character before, then the one after; 0 when neither is.
template <class Wanted>
char nearerSide(char before, char after, Wanted wanted) {
    return wanted(before) ? before : wanted(after) ? after : 0;
}

// The cross or the angle that the neighbours call for, or `code` when they
// call for none.
uint16_t crossOrAngle(uint16_t code, Shape shape, char before, char after) {
    const char side = nearerSide(before, after, [](char k) { return isLatinKind(k) || k == 'J'; });
    if (isLatinKind(side)) return inWidth(shape == Shape::kCross ? 0xFF0B : 0xFF1C, isAsciiForm(code));
    if (side == 'J') return shape == Shape::kCross ? 0x5341 : 0x304F;
    return code;
}

// The kind of the character beside `index` on one side, looking past a
// decimal point, a colon or the + and = of a sum to a digit ("1.0", "10:30",
// "1+1=2"), and for a ring past a slash to a letter or digit ("I/O", "1/0").
// A stroke does not look past a slash: it would see the ring beyond before
// the ring is decided.
char kindThroughJoiner(const std::vector<LineChar>& chars, size_t index, int step, bool ring) {
    static const uint16_t kJoiners[] = {'.', ',', ':', '+', '=', 0xFF0E, 0xFF0C, 0xFF1A, 0xFF0B, 0xFF1D};
    const long next = static_cast<long>(index) + step;
    if (next < 0 || next >= static_cast<long>(chars.size())) return 0;
    const uint16_t code = chars[static_cast<size_t>(next)].code;
    const long beyond = next + step;
    if (beyond < 0 || beyond >= static_cast<long>(chars.size())) return kindOf(code);
    const char beyondKind = kindOf(chars[static_cast<size_t>(beyond)].code);
    if (contains(kJoiners, code) && beyondKind == 'D') return 'D';
    if (ring && (code == '/' || code == 0xFF0F) && isLatinKind(beyondKind)) return beyondKind;
    return kindOf(code);
}

// Rings and strokes that stand together ("10", "ll", "Il") are decided
// together, by the characters around the run: a digit on either side makes
// digits of them all, else a letter makes letters (a stroke the case of the
// nearer letter, or small between a letter and a small one; a ring the case
// its height says); among kana and kanji, a
// run in which the engine saw a zero is a number. Anything else keeps what
// the engine read. `isMember` tells which characters belong to runs.
template <class IsMember>
void decideRingsAndStrokes(std::vector<LineChar>& chars, const CaseByHeight& letterCase, IsMember isMember) {
    size_t i = 0;
    while (i < chars.size()) {
        if (!isMember(chars[i].code)) {
            ++i;
            continue;
        }
        size_t end = i;
        bool zero = false;
        bool onlySmallL = true;
        bool onlyRings = true;
        while (end < chars.size() && isMember(chars[end].code)) {
            const uint16_t c = chars[end].code;
            zero = zero || c == 0xFF10 || c == '0';
            onlySmallL = onlySmallL && (c == 0xFF4C || c == 'l');
            onlyRings = onlyRings && sharedShape(c) == Shape::kRing;
            ++end;
        }
        const char before = kindThroughJoiner(chars, i, -1, onlyRings);
        const char after = kindThroughJoiner(chars, end - 1, +1, onlyRings);
        // A zero beside kana or kanji stays a digit ("10月"), unless a letter
        // stands on the other side ("のOS"); so does a stroke read as a small
        // l, which is no word there ("1階").
        // Inside a word, a small letter after the run makes it small ("Alt",
        // read AIt: the case of the A before would make a capital).
        const char letter = isLetterKind(before) && after == 'W' ? 'W' : nearerSide(before, after, isLetterKind);
        const bool digits = before == 'D' || after == 'D' ||
                            ((zero || onlySmallL) && letter == 0 && (before == 'J' || after == 'J'));
        for (size_t k = i; (digits || letter != 0) && k < end; ++k) {
            LineChar& c = chars[k];
            const bool ascii = isAsciiForm(c.code);
            uint16_t chosen;
            if (sharedShape(c.code) == Shape::kRing) {
                // An o reaches the x-height only, as for the other round letters.
                const bool lower = letterCase.lower(c.lineSpaceBox);
                chosen = digits ? inWidth(0xFF10, ascii) : inWidth(lower ? 0xFF4F : 0xFF2F, ascii);
            } else {
                chosen = digits ? inWidth(0xFF11, ascii) : inWidth(letter == 'U' ? 0xFF29 : 0xFF4C, ascii);
            }
            if (chosen != c.code) {
                c.code = chosen;
                c.choice = Choice::kNeighbours;
            }
        }
        i = end;
    }
}

}  // namespace

uint16_t twinPartner(uint16_t code) {
    for (int t = 0; t < kTwinCount; ++t) {
        if (twinSource[t] == code) return twinTarget[t];
        if (twinTarget[t] == code) return twinSource[t];
    }
    return 0;
}

int64_t twiceKanaKanjiAdvance(const std::vector<LineChar>& chars) {
    std::vector<int64_t> twiceAdvances;
    for (size_t k = 1; k < chars.size(); ++k) {
        if (!isKanaOrKanjiLetter(chars[k - 1].code) || !isKanaOrKanjiLetter(chars[k].code)) continue;
        const Box& a = chars[k - 1].lineSpaceBox;
        const Box& b = chars[k].lineSpaceBox;
        twiceAdvances.push_back((int64_t{b.left} + b.right) - (int64_t{a.left} + a.right));
    }
    return twiceAdvances.size() >= 2 ? medianOf(std::move(twiceAdvances), true) : 0;
}

// The line as its kana and kanji span it across (horizontal text, two of
// them or more): the descender of a Latin Q, g or y below them would make a
// small kana look as if it did not sit low. With kRobustFrameLetters of
// them or more the frame ignores the one reaching farthest up and down: a
// speck of a scan joined to one cell would stretch the line and make the
// full-size kana look small. Where the pitch was the line's height, it
// becomes the frame's.
constexpr size_t kRobustFrameLetters = 3;

LineMetrics kanaKanjiFrame(const std::vector<LineChar>& chars, const LineMetrics& m) {
    if (m.vertical) return m;
    std::vector<int32_t> tops;
    std::vector<int32_t> bottoms;
    for (const LineChar& c : chars) {
        if (c.guess.count == 0 || !isKanaOrKanjiLetter(c.guess.codes[0])) continue;
        tops.push_back(c.lineSpaceBox.top);
        bottoms.push_back(c.lineSpaceBox.bottom);
    }
    if (tops.size() < 2) return m;
    std::sort(tops.begin(), tops.end());
    std::sort(bottoms.begin(), bottoms.end());
    const size_t skip = tops.size() >= kRobustFrameLetters ? 1 : 0;
    LineMetrics frame = m;
    frame.box.top = tops[skip];
    frame.box.bottom = bottoms[bottoms.size() - 1 - skip];
    if (m.pitch == m.box.height()) frame.pitch = std::max(frame.box.height(), 1);
    return frame;
}

// The column frame of vertical text: of the line's kana and kanji (by the
// engine's best answer), from kColumnFrameLetters of them on, the upper
// quartiles of their lengths along and across the column (a full-size
// character even in a column half of small kana, and not the one a speck
// stretched) and the median of their centres across.
constexpr size_t kColumnFrameLetters = 3;

ColumnFrame columnFrame(const std::vector<LineChar>& chars, const LineMetrics& m) {
    if (!m.vertical) return ColumnFrame{};
    std::vector<int64_t> along;
    std::vector<int64_t> across;
    std::vector<int64_t> centres;
    for (const LineChar& c : chars) {
        if (c.guess.count == 0 || !isKanaOrKanjiLetter(c.guess.codes[0])) continue;
        along.push_back(c.lineSpaceBox.width());
        across.push_back(c.lineSpaceBox.height());
        centres.push_back(int64_t{c.lineSpaceBox.top} + c.lineSpaceBox.bottom);
    }
    if (along.size() < kColumnFrameLetters) return ColumnFrame{};
    const auto upperQuartile = [](std::vector<int64_t> v) {
        const auto at = v.begin() + static_cast<std::ptrdiff_t>(v.size() * 3 / 4);
        std::nth_element(v.begin(), at, v.end());
        return *at;
    };
    return ColumnFrame{upperQuartile(std::move(along)), upperQuartile(std::move(across)), medianOf(std::move(centres))};
}

// Letters the engine ranked close behind something else, beside a word: a
// run of cells whose best is no letter or digit but which have a letter at
// most kLetterMargin behind it, next to a letter the engine read as one,
// reads as those letters (Ume Mincho's "Zoom" at 20 px came out "Z。。皿":
// o behind 。 by 8, m behind 皿 by 4). Answers, for each cell, the letter
// taken or 0.
constexpr int32_t kLetterMargin = 10;

std::vector<uint16_t> lettersBesideWords(const std::vector<LineChar>& chars) {
    const size_t n = chars.size();
    auto closeLetter = [&chars](size_t k) -> uint16_t {
        const CharGuess& g = chars[k].guess;
        if (g.count == 0 || isLatinKind(kindOf(g.codes[0]))) return 0;
        for (int j = 1; j < g.count && g.scores[j] <= g.scores[0] + kLetterMargin; ++j) {
            if (isLetterKind(kindOf(g.codes[j]))) return g.codes[j];
        }
        return 0;
    };
    auto readsLetter = [&chars](size_t k) {
        return chars[k].guess.count > 0 && isLetterKind(kindOf(chars[k].guess.codes[0]));
    };
    std::vector<uint16_t> letters(n, 0);
    std::vector<uint16_t> close(n, 0);
    for (size_t k = 0; k < n; ++k) close[k] = closeLetter(k);
    size_t i = 0;
    while (i < n) {
        if (close[i] == 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && close[end] != 0) ++end;
        if ((i > 0 && readsLetter(i - 1)) || (end < n && readsLetter(end))) {
            for (size_t k = i; k < end; ++k) letters[k] = close[k];
        }
        i = end;
    }
    return letters;
}

namespace {

// What every rule of a line sees besides the characters.
struct LineContext {
    LineContext(const std::vector<LineChar>& chars, const LineMetrics& metrics, const lm::ContextModel* model,
                const std::u32string& before)
        : m(metrics),
          model(model),
          before(before),
          kanaFrame(kanaKanjiFrame(chars, metrics)),
          column(columnFrame(chars, metrics)),
          letterCase(chars, metrics),
          besideWords(metrics.vertical ? std::vector<uint16_t>(chars.size(), 0) : lettersBesideWords(chars)),
          body(lineBody(chars, metrics)),
          measured(body.measured) {}
    const LineMetrics& m;
    const lm::ContextModel* model;  // the language model, or null
    // Whether the line search chooses the characters by their geometry (with
    // a model, in a line with a kana and kanji body to measure cells
    // against): the rules its geometry subsumes then stand aside.
    bool searched() const { return model != nullptr && model->active() && measured; }
    // Whether the search tells `code` from `other` by the geometry table.
    bool searchedPair(uint16_t code, uint16_t other) const {
        return searched() && other != 0 && search::hasGeometry(code, m.vertical) &&
               search::hasGeometry(other, m.vertical);
    }
    const std::u32string& before;   // the text the line continues
    LineMetrics kanaFrame;
    ColumnFrame column;  // vertical text only
    CaseByHeight letterCase;
    std::vector<uint16_t> besideWords;
    search::LineBody body;
    bool measured;  // the line has a kana and kanji body (cell_geometry.h)
    // Whether character k reads as a letter (or a letter close behind).
    bool latinLetterAt(const std::vector<LineChar>& chars, size_t k) const {
        return k < chars.size() && chars[k].guess.count > 0 &&
               (besideWords[k] != 0 || isLetterKind(kindOf(chars[k].guess.codes[0])));
    }
};

// How far behind the best candidate another one of the observed place may be.
constexpr int32_t kMarkMargin = 40;
// Cells of at most this percentage of the pitch: tiny (no letter, digit,
// kana or bracket is as small), and the full stop or comma of Latin text.
constexpr int64_t kTinyPercent = 30;
constexpr int64_t kLatinMarkPercent = 20;
// An edge bar is at mid-height when its centre lies within this percentage
// of the line's height of the middle, and bar-shaped when this many tenths
// as wide as tall.
constexpr int64_t kMidHeightPercent = 40;
constexpr int64_t kBarShapeTenths = 25;
// A separator between digits is a full stop when at least this many tenths
// as wide as tall.
constexpr int64_t kPointWidthTenths = 6;

// ---- Character rules: each may decide chars[i] (answers true: no later
// character rule looks at it) or leave it to the next.

// A bar lying low across a horizontal line is the underscore: its centre
// at least kUnderscoreLowPercent of the kana and kanji frame's height (of
// the line's, without one) below the frame's middle, where a hyphen, a
// dash or the long vowel mark sits at mid-height. The underscore sits on or
// below the baseline, at the foot of the kanji beside it (foo_bar,
// ISEVEN_ADD).
constexpr int64_t kUnderscoreLowPercent = 35;

bool barBelowTheLineIsAnUnderscore(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (ctx.m.vertical) return false;
    const bool bar = c.guess.count == 0 || contains(kLongBars, c.code) || contains(kShortBars, c.code) ||
                     contains(kEdgeBars, c.code);
    const Box& b = c.lineSpaceBox;
    if (!bar || b.width() * 10 < b.height() * kBarShapeTenths) return false;
    const Box& frame = ctx.kanaFrame.box;
    const int64_t lowness = (int64_t{b.top} + b.bottom) - (int64_t{frame.top} + frame.bottom);
    if (lowness * 100 < 2 * int64_t{std::max(frame.height(), 1)} * kUnderscoreLowPercent) return false;
    c.code = 0xFF3F;
    c.choice = Choice::kBarLength;
    c.firm = true;
    return true;
}

// A face without vertical forms of the Latin full stop sets it upright in
// a column as in horizontal text, at the foot of its cell's left side,
// where the vertical forms of 、 and 。 sit to the right; the engine, which
// has no full stop of that size, reads it as ・ or ′ and the line search
// as a speck. A cell of a column whose longer side is at most
// kUprightStopSidePercent of the column's kana and kanji across, whose ink
// looks round, and whose centre lies at least kUprightStopLeftPercent of
// their across to the left of their centre is that full stop, after a
// letter or digit or beside another such dot (２．２．, 合成．．．): a speck
// of a scan may stand there too, but seldom so. A 、 or 。 set so is larger.
constexpr int64_t kUprightStopSidePercent = 20;
constexpr int64_t kUprightStopLeftPercent = 25;

bool isUprightStopShaped(const LineChar& c, const ColumnFrame& column) {
    if (c.guess.count == 0 || !looksRound(c, true)) return false;
    const Box& b = c.lineSpaceBox;
    if (std::max(b.width(), b.height()) * 100 > column.across * kUprightStopSidePercent) return false;
    const int64_t left = column.twiceCentre - (int64_t{b.top} + b.bottom);
    return left * 100 >= 2 * column.across * kUprightStopLeftPercent;
}

bool uprightFullStopInAColumn(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (!ctx.m.vertical || !ctx.column.known() || !isUprightStopShaped(c, ctx.column)) return false;
    const bool afterLatin = i > 0 && isLatinKind(kindOf(chars[i - 1].code));
    const bool besideDot = (i > 0 && isUprightStopShaped(chars[i - 1], ctx.column)) ||
                           (i + 1 < chars.size() && isUprightStopShaped(chars[i + 1], ctx.column));
    if (!afterLatin && !besideDot) return false;
    c.code = 0xFF0E;
    c.choice = Choice::kSize;
    c.firm = true;
    return true;
}

// An ideographic full stop or comma that the engine reads as such, in a
// cell whose size and place lie within kFirmMarkSpreads of that mark's
// class on every measure of the geometry table, is no speck: the line
// search dropped such full stops where the model had seen them seldom
// before the next sentence. It may still tell 、 from 。 (their classes
// overlap at that spread).
constexpr double kFirmMarkSpreads = 2.5;

bool ideographicMarkInItsPlace(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (!ctx.measured || c.guess.count == 0 || (c.code != 0x3001 && c.code != 0x3002)) return false;
    const Box& b = c.lineSpaceBox;
    const search::CellShape shape = search::shapeOf(b.left, b.top, b.right, b.bottom, ctx.body);
    if (!search::fitsClass(c.code, shape, ctx.m.vertical, kFirmMarkSpreads)) return false;
    c.noSpeck = true;
    return false;
}

// A low mark whose ink encloses paper is the ideographic full stop, a
// ring; 、 and the Latin marks are strokes and dots. At 20 px 。 and 、 are
// of one size (Hanazono Mincho's 。 5 x 5 pixels), and the engine and the
// line search took such full stops for commas. Cells of at most
// kRingMarkPercent of the pitch (or of the line's height when larger), in
// horizontal text: in a column the handakuten the cutter took off パ sits
// where 。 does (the line search joins it back).
constexpr int64_t kRingMarkPercent = 40;

bool lowRingIsAFullStop(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    static const uint16_t kLowMarks[] = {0x3001, 0x3002, 0x30FB, 0xFF0E, 0xFF0C, 0x002E, 0x002C};
    LineChar& c = chars[i];
    if (ctx.m.vertical || !c.enclosesPaper || c.guess.count == 0 || !contains(kLowMarks, c.code) ||
        observedPlace(c.lineSpaceBox, ctx.m) != 'L' || !isCellWithin(c.lineSpaceBox, ctx.m, kRingMarkPercent)) {
        return false;
    }
    c.code = 0x3002;
    c.choice = Choice::kSize;
    c.firm = true;
    return true;
}

// The bullet of a list (U+2022), which the engine does not know and reads
// as the middle dot or a circle: the first cell of a horizontal line, a
// round dot at mid-height at least kBulletSidePercent of the kana and kanji
// frame's height (of the line's, without one) across and at most
// kBulletMaxSidePercent, followed by a gap of at least kBulletGapPercent of
// the pitch. The middle dot of the allowed faces is 16 to 21 % of their
// kanji's height, most bullets 22 to 30 %; VL Gothic's and Ume Gothic's are
// of a middle dot's size, at least kSmallBulletSidePercent: a bullet when
// the text begins at least kSmallBulletReachPercent of the frame's height
// after its centre. A middle dot opens a line only as a list's mark,
// centred in its cell, the text half an em and the next character's side
// bearing after its centre; a bullet is followed by a gap of its own.
constexpr int64_t kBulletSidePercent = 22;
constexpr int64_t kSmallBulletSidePercent = 13;
constexpr int64_t kSmallBulletReachPercent = 90;
// A bullet begins no more than kBulletMarginPercent of the pitch left of
// where most lines of its block begin.
constexpr int64_t kBulletMarginPercent = 25;
constexpr int64_t kBulletMaxSidePercent = 45;
constexpr int64_t kBulletGapPercent = 25;

bool bulletOpeningALine(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    // A few pixels across, a dot binarises square (■).
    static const uint16_t kDotAnswers[] = {0x30FB, 0x00B7, 0xFF65, 0x25CF, 0x25CB, 0x25A0, 0x3002, 0x00B0, 0x2022};
    LineChar& c = chars[i];
    // A dot too small for the engine comes with no answers, as code 0.
    const bool unread = c.guess.count == 0 && c.code == 0;
    if (ctx.m.vertical || i != 0 || chars.size() < 2 || (!unread && c.guess.count == 0) ||
        (!unread && !contains(kDotAnswers, c.code)) ||
        !looksRound(c, true)) {
        return false;
    }
    const Box& b = c.lineSpaceBox;
    const Box& frame = ctx.kanaFrame.box;
    const int64_t height = std::max(frame.height(), 1);
    const int64_t side = std::max(b.width(), b.height());
    const int64_t lowness = (int64_t{b.top} + b.bottom) - (int64_t{frame.top} + frame.bottom);
    const int64_t gap = int64_t{chars[1].lineSpaceBox.left} - b.right;
    const bool small = side * 100 < height * kBulletSidePercent;
    // A bullet stands at the text's left edge or indented; a blot of the
    // same size in the margin before it is a speck, dropped.
    if (ctx.m.blockLeft != LineMetrics::kNoBlockEdge &&
        (int64_t{ctx.m.blockLeft} - b.left) * 100 > int64_t{ctx.m.pitch} * kBulletMarginPercent) {
        c.code = 0;
        c.choice = Choice::kSize;
        return true;
    }
    const int64_t reach = 2 * int64_t{chars[1].lineSpaceBox.left} - b.left - b.right;  // twice, from the centre
    const bool gapped = small ? reach * 100 >= 2 * height * kSmallBulletReachPercent
                              : gap * 100 >= int64_t{ctx.m.pitch} * kBulletGapPercent;
    if (side * 100 < height * kSmallBulletSidePercent || side * 100 > height * kBulletMaxSidePercent ||
        std::abs(lowness) * 100 >= height * kMidHeightPercent || !gapped) {
        return false;
    }
    c.code = 0x2022;
    c.choice = Choice::kSize;
    c.firm = true;
    return true;
}

// A bar too thin for the engine: long or short by its length (along a
// horizontal line; across a column, a bar set upright there).
bool thinBarByLength(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    // Code 0: a dot left unread for the bullet rule, no bar.
    if (c.guess.count != 0 || c.code == 0) return false;
    const Box& b = c.lineSpaceBox;
    const bool across = ctx.m.vertical && b.height() > b.width();
    const Box lengthwise = across ? Box{b.top, b.left, b.bottom, b.right} : b;
    c.code = isLongBar(lengthwise, ctx.m) ? 0x30FC : 0xFF0D;
    c.choice = Choice::kBarLength;
    return true;
}

// Letters the engine ranked close behind something else, beside a word.
bool letterBesideWord(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    if (ctx.searched()) return false;
    if (ctx.besideWords[i] != 0) {
        chars[i].code = ctx.besideWords[i];
        chars[i].choice = Choice::kNeighbours;
    }
    return false;
}

// A ring read as a full stop or a circle between two letters and larger
// than a full stop is the letter o ("Hello World", "ＲＯＭ").
bool ringBetweenLetters(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if ((c.code == 0x3002 || c.code == 0x25CB || c.code == 0x3007) && i > 0 && ctx.latinLetterAt(chars, i - 1) &&
        ctx.latinLetterAt(chars, i + 1) && !isCellWithin(c.lineSpaceBox, ctx.m, kTinyPercent)) {
        c.code = ctx.letterCase.lower(c.lineSpaceBox) ? 0xFF4F : 0xFF2F;
        c.choice = Choice::kSize;
        return true;
    }
    return false;
}

// A small cell whose best candidate is not a mark of its place (the engine
// sees 。, ° and Ｏ alike): the next candidate, not far behind, that is one.
// A ring read as o or 0 beside a letter and larger than a full stop is the
// letter ("Hello", "Windows").
bool markByPlace(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    const LineMetrics& m = ctx.m;
    const char observed = observedPlace(c.lineSpaceBox, m);
    const bool ringLetter = isRingLike(c.code) && isLatinKind(kindOf(c.code)) &&
                            (ctx.latinLetterAt(chars, i - 1) || ctx.latinLetterAt(chars, i + 1)) &&
                            !isCellWithin(c.lineSpaceBox, m, kTinyPercent);
    if (observed == 0 || markPlace(c.code) == observed || ringLetter) return false;
    bool replaced = false;
    for (int k = 1; k < c.guess.count && c.guess.scores[k] <= c.guess.scores[0] + kMarkMargin; ++k) {
        if (markPlace(c.guess.codes[k]) == observed) {
            c.code = c.guess.codes[k];
            c.choice = Choice::kSize;
            replaced = true;
            break;
        }
    }
    // A tiny low cell read as something that is no mark (the normalisation
    // draws a comma of a few pixels as large as a backslash or a bracket):
    // the full stop when its ink looks round, else the ideographic comma;
    // unmeasured, the full stop when the engine saw a ring.
    const bool tiny = isCellWithin(c.lineSpaceBox, m, kTinyPercent);
    if (!replaced && observed == 'L' && markPlace(c.code) == 0 && tiny && !isKatakana(c.code) &&
        !isHiragana(c.code)) {
        c.code = looksRound(c, isRingLike(c.code)) && !isCellWithin(c.lineSpaceBox, m, kLatinMarkPercent) ? 0x3002
                                                                                                          : 0x3001;
        c.choice = Choice::kSize;
        return true;
    }
    // A round mark the engine placed wrong, with nothing better among its
    // candidates (tiny print): the usual mark of that place, low down the
    // full stop, or the comma when a tiny one's ink is not round.
    if (!replaced && markPlace(c.code) != 0 && observed != 'H') {
        const bool comma = tiny && (!looksRound(c, true) || isCellWithin(c.lineSpaceBox, m, kLatinMarkPercent));
        c.code = observed == 'L' ? (comma ? 0x3001 : 0x3002) : 0x30FB;
        c.choice = Choice::kSize;
    }
    return replaced || markPlace(c.code) != 0;
}

// A mark of the top of the line as tall as a digit is the upright stroke it
// looks like (the engine may read a 1 of 16 px as ′): the first candidate
// not far behind that is a stroke, else １. The neighbours then tell which
// stroke (rings and strokes).
constexpr int64_t kTallMarkPercent = 60;

bool tallMarkIsAStroke(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (markPlace(c.code) != 'H' || observedPlace(c.lineSpaceBox, ctx.m) != 0) return false;
    const int64_t reference = std::max<int64_t>(ctx.m.pitch, ctx.m.box.height());
    if (c.lineSpaceBox.height() * 100 < reference * kTallMarkPercent) return false;
    uint16_t stroke = 0xFF11;
    for (int k = 1; k < c.guess.count && c.guess.scores[k] <= c.guess.scores[0] + kMarkMargin; ++k) {
        if (sharedShape(c.guess.codes[k]) == Shape::kStroke || c.guess.codes[k] == 0xFF11) {
            stroke = c.guess.codes[k];
            break;
        }
    }
    c.code = stroke;
    c.choice = Choice::kSize;
    return true;
}

// The ideographic full stop is at least a quarter of the em across; a low
// mark of at most a fifth is the comma, whatever its ink looks like (Ume
// Mincho's comma is 3 x 3 pixels at 20 px, too coarse for the mirror test).
bool tinyFullStopIsComma(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    if (ctx.searched()) return false;
    LineChar& c = chars[i];
    if (c.code == 0x3002 && observedPlace(c.lineSpaceBox, ctx.m) == 'L' &&
        isCellWithin(c.lineSpaceBox, ctx.m, kLatinMarkPercent)) {
        c.code = 0x3001;
        c.choice = Choice::kSize;
        return true;
    }
    return false;
}

// A kana and its small form by the cell's size and place.
// In a column the engine reads the small ェ as the kanji its large form
// looks like (工) as readily as the kana; 工 in a cell that looks small is
// ェ (the look-alike choice would make it エ). Not so 力 for ヵ: rare in
// running text, and a 力 of a dusty scan may look small (tuning part).
bool kanaSize(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    if (ctx.searchedPair(chars[i].code, twinPartner(chars[i].code))) return false;
    LineChar& c = chars[i];
    if (ctx.m.vertical && c.code == 0x5DE5) {
        if (!looksSmall(0x30A8, c.lineSpaceBox, ctx.kanaFrame, ctx.column)) return false;
        c.code = 0x30A7;
        c.choice = Choice::kSize;
        return true;
    }
    const uint16_t partner = twinPartner(c.code);
    if (partner == 0 || isSmallKana(c.code) == isSmallKana(partner)) return false;
    const bool small = looksSmall(c.code, c.lineSpaceBox, ctx.kanaFrame, ctx.column);
    const uint16_t chosen = isSmallKana(c.code) == small ? c.code : partner;
    if (chosen != c.code) {
        c.code = chosen;
        c.choice = Choice::kSize;
    }
    return true;
}

// Letter case of same-shaped letters by height. In a column letters stand
// upright one below the other: a small one is at most
// kColumnLowerCasePercent of the column frame's length along it. Small
// letters came to at most 65 % of it and capitals to at least 72 % (the
// training faces at 24 and 40 px, in a column of thirteen kana and kanji).
constexpr int64_t kColumnLowerCasePercent = 68;

bool letterCaseByHeight(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    if (ctx.searchedPair(chars[i].code, otherCase(chars[i].code))) return false;
    LineChar& c = chars[i];
    const uint16_t other = otherCase(c.code);
    if (ctx.m.vertical) {
        if (other != 0 && ctx.column.known() &&
            isLowerCase(c.code) != (c.lineSpaceBox.width() * 100 <= ctx.column.along * kColumnLowerCasePercent)) {
            c.code = other;
            c.choice = Choice::kSize;
        }
        return true;
    }
    if (other == 0) return false;
    if (isLowerCase(c.code) != ctx.letterCase.lower(c.lineSpaceBox)) {
        c.code = other;
        c.choice = Choice::kSize;
    }
    return true;
}

// An underscore or overline at mid-height is a bar like the others.
bool edgeBarAtMidHeight(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (!contains(kEdgeBars, c.code)) return false;
    const Box& b = c.lineSpaceBox;
    const LineMetrics& m = ctx.m;
    const int64_t lowness = (int64_t{b.top} + b.bottom) - (int64_t{m.box.top} + m.box.bottom);
    const bool barShaped = b.width() * 10 >= b.height() * kBarShapeTenths;
    if (!barShaped || std::abs(lowness) * 100 >= int64_t{std::max(m.box.height(), 1)} * kMidHeightPercent) return false;
    c.code = isLongBar(b, m) ? 0x30FC : 0xFF0D;
    c.choice = Choice::kBarLength;
    return true;
}

// Brackets with square ends as the engine reports them (a turned bracket of
// vertical text reports the upright one), full-width and ASCII: those a
// bar's serif passes for. The arcs of （）｛｝ are as flat as a bar.
bool isSquareBracket(uint16_t code) {
    static const uint16_t kBrackets[] = {0x300C, 0x300D, 0x300E, 0x300F, 0x3014, 0x3015, 0xFF3B, 0xFF3D, '[', ']'};
    return contains(kBrackets, code);
}

// In a column a turned bracket lies across it, its two ends bent along the
// column; a bar across the column (the long vowel mark of a face without a
// vertical form of it, or 一) has no such ends, and the engine, which in
// vertical text offers only 一 and the turned brackets for so flat a glyph,
// may take its serif for them (ー read as ］ or 」). A cell at least
// kFlatBarAspect times as long across as along and at least
// kFlatBarAcrossPercent of the column's kana and kanji across is a bar:
// 一, which the line search then tells from ー. Turned brackets stood at
// most 2.2 times as long across as along, bars 4.5 times and more (tuning
// part, Hanazono Mincho, 20 to 48 px).
constexpr int64_t kFlatBarAspect = 4;
constexpr int64_t kFlatBarAcrossPercent = 70;

bool flatBarInAColumn(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (!ctx.m.vertical || !ctx.column.known() || !isSquareBracket(c.code)) return false;
    const Box& b = c.lineSpaceBox;
    if (b.height() < kFlatBarAspect * b.width() || b.height() * 100 < ctx.column.across * kFlatBarAcrossPercent) {
        return false;
    }
    c.code = 0x4E00;
    c.choice = Choice::kBarLength;
    return true;
}

// A face without a vertical form of the ellipsis sets its dots across the
// column, a glyph the engine, which in vertical text offers no upright
// ellipsis, reads as the bar or a turned bracket. A cell of three pieces
// (two) at least kDotsAcrossAspect times as long across the column as
// along it is … (‥).
constexpr int64_t kDotsAcrossAspect = 3;

bool dotsAcrossAColumn(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (!ctx.m.vertical || (c.pieces != 2 && c.pieces != 3)) return false;
    if (c.code != 0x4E00 && c.code != 0x30FC && !isSquareBracket(c.code)) return false;
    const Box& b = c.lineSpaceBox;
    if (b.height() < kDotsAcrossAspect * b.width()) return false;
    c.code = c.pieces == 3 ? 0x2026 : 0x2025;
    c.choice = Choice::kSize;
    return true;
}

// A face without vertical forms of the parentheses sets them upright in a
// column: a narrow curve that the engine, offering no upright brackets in
// vertical text, reads as the angle it resembles (く or ＜ for （, ＞ for
// ）). An angle at most kUprightBracketAcrossPercent of the column's kana
// and kanji across and at least kUprightBracketAlongPercent of their length
// along is that parenthesis; く itself is about 65 % as wide as they are,
// the parentheses 35 % (tuning part, VL Gothic, 20 to 48 px).
constexpr int64_t kUprightBracketAcrossPercent = 45;
constexpr int64_t kUprightBracketAlongPercent = 75;

bool uprightParenthesisInAColumn(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    if (!ctx.m.vertical || !ctx.column.known()) return false;
    const bool opening = c.code == 0x304F || c.code == 0xFF1C || c.code == '<';
    const bool closing = c.code == 0xFF1E || c.code == '>';
    if (!opening && !closing) return false;
    const Box& b = c.lineSpaceBox;
    if (b.height() * 100 > ctx.column.across * kUprightBracketAcrossPercent ||
        b.width() * 100 < ctx.column.along * kUprightBracketAlongPercent) {
        return false;
    }
    c.code = opening ? 0xFF08 : 0xFF09;
    c.choice = Choice::kSize;
    return true;
}

// Long and short bars by length: the next candidate of the right kind, else
// ー or －.
bool barByLength(std::vector<LineChar>& chars, size_t i, const LineContext& ctx) {
    LineChar& c = chars[i];
    const bool longBar = contains(kLongBars, c.code);
    const bool shortBar = contains(kShortBars, c.code);
    if (!longBar && !shortBar) return false;
    const bool isLong = isLongBar(c.lineSpaceBox, ctx.m);
    if (isLong != longBar) {
        uint16_t replacement = isLong ? 0x30FC : 0xFF0D;
        for (int k = 1; k < c.guess.count; ++k) {
            const uint16_t alt = c.guess.codes[k];
            if (isLong ? contains(kLongBars, alt) : contains(kShortBars, alt)) {
                replacement = alt;
                break;
            }
        }
        c.code = replacement;
        c.choice = Choice::kBarLength;
    }
    return true;
}

// ---- Line rules: each looks at the whole line as the rules before left it.

// A small low mark between two digits is a decimal point (round) or a
// thousands separator (taller than wide), whatever mark the engine saw; the
// ideographic comma of an enumeration (１、２) is larger. After a letter or
// a digit, whatever follows, it is a full stop or a comma the same way
// ("file.txt", "No.5", "Mr.で", the "2.4.2." of a section number): a
// Japanese full stop or comma is larger.
void decimalPointOrSeparator(std::vector<LineChar>& chars, const LineContext& ctx) {
    for (size_t i = 1; i < chars.size(); ++i) {
        LineChar& c = chars[i];
        if (!isLatinKind(kindOf(chars[i - 1].code)) || observedPlace(c.lineSpaceBox, ctx.m) != 'L' ||
            !isCellWithin(c.lineSpaceBox, ctx.m, kLatinMarkPercent)) {
            continue;
        }
        c.code = c.lineSpaceBox.width() * 10 >= c.lineSpaceBox.height() * kPointWidthTenths ? 0xFF0E : 0xFF0C;
        c.choice = Choice::kSize;
    }
}

// Full-width or half-width Latin letters and digits: the engine knows only
// the full-width forms. In a run of two or more, half-width ones advance
// (centre to centre) by about 0.7 of the run's tallest character (cap
// height, digit height), full-width ones by about 1.4; 1.05 parts them
// ("2026年" against "２０２６年"). Where the line has kana and kanji side by
// side, their advance is the firmer measure: full-width runs advance by
// 0.97 to 1.03 of it, half-width ones by at most 0.82 except runs of W and
// M (ten faces, 16 to 48 px), and 0.92 parts them. A lone one between kana
// or kanji, whose inks are centred in their cells: a half-width letter or
// digit stands about 0.75 of the pitch from such a neighbour's centre, a
// full-width one a whole pitch; 0.875 parts them ("B棟" against "Ｂ棟").
// Where the line's kana and kanji advance is known, the bounds are in its
// units: half-width when no neighbour is more than 0.9 of it away, or,
// with a space on either side, when each is at least 1.08 of it away ("の B
// を"); full-width ones stood 0.96 to 1.0 of it from their farther
// neighbour and at most 1.0 from the nearer one, in ten faces at 16 to 48
// px.
constexpr int64_t kHalfRunTallestPercent = 210;  // twice 1.05
constexpr int64_t kHalfRunAdvancePercent = 92;
constexpr int64_t kLoneNearAdvancePercent = 90;
constexpr int64_t kLoneSpacedAdvancePercent = 108;
constexpr int64_t kLoneNearPitchPermille = 1750;  // twice 0.875

void latinWidth(std::vector<LineChar>& chars, const LineContext& ctx) {
    const LineMetrics& m = ctx.m;
    if (m.vertical) return;
    const int64_t twiceAdvance = twiceKanaKanjiAdvance(chars);
    size_t i = 0;
    while (i < chars.size()) {
        auto wideAscii = [](uint16_t code) { return code >= 0xFF01 && code <= 0xFF5E; };
        if (!wideAscii(chars[i].code)) {
            ++i;
            continue;
        }
        const size_t runEnd = [&] {
            size_t e = i + 1;
            while (e < chars.size() && wideAscii(chars[e].code)) ++e;
            return e;
        }();
        // A colon or semicolon opening the run right after a kana or kanji
        // stands a whole advance from it when full-width (価格：1,980円: its
        // ink sits in the middle of its cell), about three quarters when
        // half-width, as a lone letter does: a full-width one stays and is
        // no part of the run. (Other marks' ink sits to a side of the cell,
        // and after a space any half-width mark stands as far.)
        auto fullBeside = [&](size_t k, size_t neighbour) {
            const uint16_t code = chars[k].code;
            if ((code != 0xFF1A && code != 0xFF1B) || !isKanaOrKanjiLetter(chars[neighbour].code)) return false;
            const Box& a = chars[k].lineSpaceBox;
            const Box& b = chars[neighbour].lineSpaceBox;
            const int64_t twice = std::abs((int64_t{a.left} + a.right) - (int64_t{b.left} + b.right));
            return twiceAdvance > 0 ? twice * 100 > twiceAdvance * kLoneNearAdvancePercent
                                    : twice * 1000 > int64_t{m.pitch} * kLoneNearPitchPermille;
        };
        size_t end = runEnd;
        if (i > 0 && fullBeside(i, i - 1)) ++i;
        if (i == end) {
            i = runEnd;
            continue;
        }
        if (end - i == 1) {
            // Letters and digits only: brackets and marks sit off the middle
            // of their cells.
            if (!isLatinKind(kindOf(chars[i].code))) {
                i = runEnd;
                continue;
            }
            const Box& box = chars[i].lineSpaceBox;
            int neighbours = 0;
            bool near = true;
            bool spaced = twiceAdvance > 0;
            for (long k : {static_cast<long>(i) - 1, static_cast<long>(i) + 1}) {
                if (k < 0 || k >= static_cast<long>(chars.size())) continue;
                const uint16_t code = chars[static_cast<size_t>(k)].code;
                if (!isKanaOrKanjiLetter(code)) continue;
                const Box& other = chars[static_cast<size_t>(k)].lineSpaceBox;
                const int64_t twice = std::abs((int64_t{other.left} + other.right) - (int64_t{box.left} + box.right));
                ++neighbours;
                near = near && (twiceAdvance > 0 ? twice * 100 <= twiceAdvance * kLoneNearAdvancePercent
                                                 : twice * 1000 <= int64_t{m.pitch} * kLoneNearPitchPermille);
                spaced = spaced && twice * 100 >= twiceAdvance * kLoneSpacedAdvancePercent;
            }
            if (neighbours > 0 && (near || spaced)) {
                chars[i].code = static_cast<uint16_t>(chars[i].code - 0xFEE0);
                chars[i].choice = Choice::kSize;
            }
        } else {
            const Box& first = chars[i].lineSpaceBox;
            const Box& last = chars[end - 1].lineSpaceBox;
            const int64_t span = (int64_t{last.left} + last.right) - (int64_t{first.left} + first.right);
            int64_t tallest = 1;
            for (size_t k = i; k < end; ++k) tallest = std::max<int64_t>(tallest, chars[k].lineSpaceBox.height());
            // span / 2 / (count - 1) <= 1.05 tallest, or below 0.92 of the
            // kana and kanji advance where the line has one.
            const int64_t gaps = static_cast<int64_t>(end - i - 1);
            const bool half = twiceAdvance > 0 ? span * 100 < twiceAdvance * kHalfRunAdvancePercent * gaps
                                               : span * 100 <= tallest * kHalfRunTallestPercent * gaps;
            if (half) {
                for (size_t k = i; k < end; ++k) {
                    chars[k].code = static_cast<uint16_t>(chars[k].code - 0xFEE0);
                    chars[k].choice = Choice::kSize;
                }
            }
        }
        i = runEnd;
    }
}

// Sets the codes a line rule decided for all characters at once.
void settle(std::vector<LineChar>& chars, const std::vector<uint16_t>& decided) {
    for (size_t i = 0; i < chars.size(); ++i) {
        if (decided[i] != chars[i].code) {
            chars[i].code = decided[i];
            chars[i].choice = Choice::kNeighbours;
        }
    }
}

// In a column the long vowel mark stands upright, and the engine may read
// it as a plain stroke (ｌ, Ｉ, ｜) or a closing bracket (］, 」): beside a
// katakana, or after a hiragana (らーめん), such a cell is the long vowel
// mark when it is as thin as one, at least kUprightBarAspect times as long
// as thick (a closing bracket's hook makes it wider); a face without a
// vertical form sets the mark across the column, as in horizontal text.
// Among kanji or letters it stays. A １ stays too: digits stand between
// kana in running text ("段落を1インチ"), where the mark would be wrong.
constexpr int64_t kUprightBarAspect = 3;

void longVowelMarkInAColumn(std::vector<LineChar>& chars, const LineContext& ctx) {
    if (!ctx.m.vertical) return;
    auto readsUprightBar = [](uint16_t code) {
        return sharedShape(code) == Shape::kStroke || code == 0xFF3D || code == ']' || code == 0x300D || code == 0xFF63;
    };
    std::vector<uint16_t> decided(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        decided[i] = chars[i].code;
        const Box& b = chars[i].lineSpaceBox;
        const int64_t longer = std::max(b.width(), b.height());
        const int64_t shorter = std::min(b.width(), b.height());
        if (!readsUprightBar(chars[i].code) || longer < kUprightBarAspect * shorter) continue;
        const bool katakanaBefore = i > 0 && isKatakana(chars[i - 1].code);
        const bool hiraganaBefore = i > 0 && isHiragana(chars[i - 1].code);
        const bool katakanaAfter = i + 1 < chars.size() && isKatakana(chars[i + 1].code);
        if (katakanaBefore || hiraganaBefore || katakanaAfter) decided[i] = 0x30FC;
    }
    settle(chars, decided);
}

// Kana or kanji look-alikes by their neighbours, which the rules before
// have settled: katakana beside katakana (a long vowel mark also after
// hiragana: らーめん), へ, べ, ぺ elsewhere the hiragana, else the kanji.
void kanaKanjiByNeighbours(std::vector<LineChar>& chars, const LineContext&) {
    std::vector<uint16_t> decided(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        decided[i] = chars[i].code;
        const int pair = lookalikePair(chars[i].code);
        if (pair < 0) continue;
        const uint16_t kana = kLookalikePairs[pair][0];
        const uint16_t other = kLookalikePairs[pair][1];
        const char before = neighbourScript(chars, i, -1);
        const char after = neighbourScript(chars, i, +1);
        uint16_t chosen = chars[i].code;
        if (before == 'K' || after == 'K' || (kana == 0x30FC && before == 'H')) {
            chosen = kana;
        } else if (isHiragana(other)) {
            chosen = other;
        } else if (before != 0 || after != 0) {
            chosen = other;
        }
        decided[i] = chosen;
    }
    // A bar that starts a kanji word is the numeral: the last of two bars or
    // more before a kanji (コーヒー一杯: a long vowel mark is not doubled
    // there), or a lone bar after hiragana before one (で一番). A long vowel
    // mark after katakana does stand before a kanji (コピー機).
    const int barPair = lookalikePair(0x30FC);
    size_t i = 0;
    while (i < chars.size()) {
        if (lookalikePair(chars[i].code) != barPair) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < chars.size() && lookalikePair(chars[end].code) == barPair) ++end;
        const bool kanjiAfter = end < chars.size() && isKanji(decided[end]);
        const bool hiraganaBefore = i > 0 && isHiragana(decided[i - 1]);
        if (kanjiAfter && (end - i >= 2 || hiraganaBefore)) decided[end - 1] = 0x4E00;
        i = end;
    }
    settle(chars, decided);
}

// Characters that only their size and place in the line tell apart, each
// group in full width; a cell read as one may be any other of its group
// the geometry table knows (cell_geometry.h).
const uint16_t kSmallMarks[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0x2018, 0x2019, 0x2032};
const uint16_t kRings[] = {0x3002, 0xFF4F, 0xFF2F, 0xFF10, 0x3007};
const uint16_t kStrokes[] = {0xFF4C, 0xFF11, 0xFF29, 0xFF5C};
const uint16_t kBars[] = {0x30FC, 0x4E00, 0xFF0D, 0xFF3F};
const uint16_t* const kLookalikeGroups[][2] = {
    {std::begin(kSmallMarks), std::end(kSmallMarks)},
    {std::begin(kRings), std::end(kRings)},
    {std::begin(kStrokes), std::end(kStrokes)},
    {std::begin(kBars), std::end(kBars)},
};

// How far behind the engine's best (score points) its other answers are
// offered to the line search, fitted on the tuning part
// (docs/language-model.md).
constexpr int32_t kContextScoreWindow = 30;

bool isFullWidthLetterOrDigit(uint16_t code) {
    return (code >= 0xFF10 && code <= 0xFF19) || (code >= 0xFF21 && code <= 0xFF3A) ||
           (code >= 0xFF41 && code <= 0xFF5A);
}

// With a language model: every character by the line search, among the
// engine's answers within kContextScoreWindow of its best, the other
// member of a kana and kanji look-alike pair (and □ with ロ/口), its small
// or large form, its other case, and the members of its look-alike group;
// each weighed by its engine score, its cell's geometry and the model.
// Without a model, the neighbours decide the kana and kanji look-alikes.
void charactersInContext(std::vector<LineChar>& chars, const LineContext& ctx) {
    if (ctx.model == nullptr || !ctx.model->active()) {
        kanaKanjiByNeighbours(chars, ctx);
        return;
    }
    const bool vertical = ctx.m.vertical;
    std::vector<std::vector<Alternative>> alternatives(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const LineChar& c = chars[i];
        std::vector<Alternative>& alt = alternatives[i];
        alt.push_back(Alternative{c.code, true});
        if (c.guess.count == 0 || c.firm) continue;
        // A code the rules made half-width stays half-width.
        const bool ascii = isAsciiForm(c.code);
        auto add = [&alt, ascii](uint16_t code, bool sameShape) {
            if (ascii && code >= 0xFF01 && code <= 0xFF5E) code = static_cast<uint16_t>(code - 0xFEE0);
            if (code == 0) return;
            for (const Alternative& a : alt) {
                if (a.code == code) return;
            }
            alt.push_back(Alternative{code, sameShape});
        };
        int pair = lookalikePair(c.code);
        for (const auto& extra : kContextExtras) {
            if (extra[1] == c.code) pair = lookalikePair(extra[0]);
        }
        if (pair >= 0) {
            for (uint16_t member : kLookalikePairs[pair]) add(member, true);
            for (const auto& extra : kContextExtras) {
                if (extra[0] == kLookalikePairs[pair][0]) add(extra[1], true);
            }
        }
        // A character a size rule decided keeps to its look-alikes.
        const bool byRule = c.choice == Choice::kSize || c.choice == Choice::kBarLength;
        for (int k = 0; !byRule && k < c.guess.count && c.guess.scores[k] <= c.guess.scores[0] + kContextScoreWindow;
             ++k) {
            add(c.guess.codes[k], false);
        }
        const size_t listed = alt.size();
        for (size_t k = 0; k < listed; ++k) {
            const uint16_t wide = isAsciiForm(alt[k].code) ? static_cast<uint16_t>(alt[k].code + 0xFEE0) : alt[k].code;
            // Small or large forms, the other case and the look-alike
            // groups differ by their geometry alone: only against a body.
            if (!ctx.measured) break;
            const uint16_t twin = twinPartner(wide);
            if (twin != 0 && search::hasGeometry(twin, vertical)) add(twin, true);
            const uint16_t other = otherCase(wide);
            if (other != 0 && search::hasGeometry(other, vertical)) add(other, true);
            for (const auto& group : kLookalikeGroups) {
                if (std::find(group[0], group[1], wide) == group[1]) continue;
                for (const uint16_t* m = group[0]; m != group[1]; ++m) {
                    if (search::hasGeometry(*m, vertical)) add(*m, false);
                }
            }
        }
    }
    // What the neighbours' scripts say counts too.
    std::vector<LineChar> byNeighbours = chars;
    kanaKanjiByNeighbours(byNeighbours, ctx);
    std::vector<uint16_t> favoured(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) favoured[i] = byNeighbours[i].code;
    // Two cells the cutter may have split one character into: the engine's
    // answers for them joined.
    std::vector<std::vector<Alternative>> joined(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const CharGuess& g = chars[i].joined;
        if (chars[i].firm || (i + 1 < chars.size() && chars[i + 1].firm)) continue;
        for (int k = 0; k < g.count && g.scores[k] <= g.scores[0] + kContextScoreWindow; ++k) {
            joined[i].push_back(Alternative{g.codes[k], false});
        }
    }
    // A cell that may hold letters that touch: the engine's answers for its
    // pieces, half-width beside half-width letters.
    std::vector<std::vector<std::vector<Alternative>>> pieces(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const LineChar& c = chars[i];
        if (c.firm || c.pieceOffers.empty()) continue;
        const bool ascii = (i > 0 && isAsciiForm(chars[i - 1].code)) ||
                           (i + 1 < chars.size() && isAsciiForm(chars[i + 1].code));
        pieces[i].resize(c.pieceOffers.size());
        for (size_t k = 0; k < c.pieceOffers.size(); ++k) {
            const CharGuess& g = c.pieceOffers[k].guess;
            for (int j = 0; j < g.count && g.scores[j] <= g.scores[0] + kContextScoreWindow; ++j) {
                // Its other case too: the search tells them by their geometry.
                const uint16_t other = ctx.measured ? otherCase(g.codes[j]) : 0;
                for (uint16_t code : {g.codes[j], other}) {
                    // Letters and digits only: the pieces of letters that touch.
                    if (!isFullWidthLetterOrDigit(code)) continue;
                    if (code == other && !search::hasGeometry(other, vertical)) continue;
                    if (ascii && code >= 0xFF01 && code <= 0xFF5E) code = static_cast<uint16_t>(code - 0xFEE0);
                    const bool listed = std::any_of(pieces[i][k].begin(), pieces[i][k].end(),
                                                    [code](const Alternative& a) { return a.code == code; });
                    if (!listed) pieces[i][k].push_back(Alternative{code, code != g.codes[j]});
                }
            }
        }
    }
    chooseInContext(chars, alternatives, joined, pieces, favoured, kNeighboursFavour, *ctx.model, ctx.before, ctx.m);
}

// Crosses and angles by their neighbours; in horizontal text a bar between
// letters or digits is a hyphen (ＣＤ－ＲＯＭ), as no long vowel mark follows
// them.
void crossAngleAndHyphen(std::vector<LineChar>& chars, const LineContext& ctx) {
    std::vector<uint16_t> decided(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint16_t code = chars[i].code;
        decided[i] = code;
        const Shape shape = sharedShape(code);
        if (shape == Shape::kCross || shape == Shape::kAngle) {
            decided[i] = crossOrAngle(code, shape, neighbourKind(chars, i, -1, shape), neighbourKind(chars, i, +1, shape));
        } else if ((code == 0x30FC || code == 0x4E00) && !ctx.m.vertical) {
            if (isLatinKind(neighbourKind(chars, i, -1, Shape::kNone)) &&
                isLatinKind(neighbourKind(chars, i, +1, Shape::kNone))) {
                decided[i] = isAsciiForm(chars[i - 1].code) ? static_cast<uint16_t>('-') : 0xFF0D;
            }
        }
    }
    settle(chars, decided);
}

// Rings and strokes, run by run. In vertical text an upright stroke is what
// the engine reads as the turned long vowel mark, so there a long vowel mark
// (or 一) joins the strokes: beside a letter or digit it is one (ＡＩ).
void ringsAndStrokes(std::vector<LineChar>& chars, const LineContext& ctx) {
    const bool vertical = ctx.m.vertical;
    decideRingsAndStrokes(chars, ctx.letterCase, [vertical](uint16_t code) {
        const Shape shape = sharedShape(code);
        return shape == Shape::kRing || shape == Shape::kStroke || (vertical && (code == 0x30FC || code == 0x4E00));
    });
}

// The en dash (U+2013), which the engine does not know and reads as a
// hyphen: a short bar along a horizontal line between letters or digits,
// at least kEnDashPercent of the kana and kanji frame's height long (the
// en dashes of the allowed faces 41 to 51 % of it, their proportional
// hyphens 29 to 36 %), at least kEnDashAspect times as long as thick, and
// set as a dash is: between digits (19–25) or a word space on either side,
// at least kDashSpacePercent of the frame's height (Month – Year). IPA Gothic's and
// IPA Mincho's fixed-width hyphen is as long, but stands tight in a word
// (foo-bar). Otherwise a hyphen.
constexpr int64_t kEnDashPercent = 38;
constexpr int64_t kEnDashAspect = 3;
constexpr int64_t kDashSpacePercent = 25;

void enDashByLength(std::vector<LineChar>& chars, const LineContext& ctx) {
    static const uint16_t kDashes[] = {0xFF0D, 0x002D, 0x2010, 0x2212, 0x2013};
    if (ctx.m.vertical) return;
    const int64_t height = std::max(ctx.kanaFrame.box.height(), 1);
    for (size_t i = 1; i + 1 < chars.size(); ++i) {
        LineChar& c = chars[i];
        if (!contains(kDashes, c.code)) continue;
        const char before = kindOf(chars[i - 1].code);
        const char after = kindOf(chars[i + 1].code);
        if (!isLatinKind(before) || !isLatinKind(after)) continue;
        const Box& b = c.lineSpaceBox;
        const int64_t length = b.width();
        if (isLongBar(b, ctx.m) || length < int64_t{b.height()} * kEnDashAspect) continue;
        const int64_t space = height * kDashSpacePercent;
        const bool spaced = (int64_t{b.left} - chars[i - 1].lineSpaceBox.right) * 100 >= space &&
                            (int64_t{chars[i + 1].lineSpaceBox.left} - b.right) * 100 >= space;
        const bool dash = length * 100 >= height * kEnDashPercent && ((before == 'D' && after == 'D') || spaced);
        if (dash != (c.code == 0x2013)) {
            c.code = dash ? 0x2013 : static_cast<uint16_t>('-');
            c.choice = Choice::kBarLength;
        }
    }
}

struct CharRule {
    const char* name;
    bool (*decide)(std::vector<LineChar>& chars, size_t i, const LineContext& ctx);
};

struct LineRule {
    const char* name;
    void (*apply)(std::vector<LineChar>& chars, const LineContext& ctx);
};

// The rules in the order they run; the order decides which wins.
const CharRule kCharRules[] = {
    {"bar below the line is an underscore", barBelowTheLineIsAnUnderscore},
    {"upright full stop in a column", uprightFullStopInAColumn},
    {"bullet opening a line", bulletOpeningALine},
    {"low ring is a full stop", lowRingIsAFullStop},
    {"ideographic mark in its place", ideographicMarkInItsPlace},
    {"thin bar by length", thinBarByLength},
    {"letter beside a word", letterBesideWord},
    {"ring between letters", ringBetweenLetters},
    {"mark by place", markByPlace},
    {"tall mark is a stroke", tallMarkIsAStroke},
    {"tiny full stop is a comma", tinyFullStopIsComma},
    {"kana size", kanaSize},
    {"dots across a column", dotsAcrossAColumn},
    {"flat bar in a column", flatBarInAColumn},
    {"upright parenthesis in a column", uprightParenthesisInAColumn},
    {"letter case by height", letterCaseByHeight},
    {"edge bar at mid-height", edgeBarAtMidHeight},
    {"bar by length", barByLength},
};

const LineRule kLineRules[] = {
    {"decimal point or separator", decimalPointOrSeparator},
    {"Latin width", latinWidth},
    {"long vowel mark in a column", longVowelMarkInAColumn},
    {"characters in context", charactersInContext},
    {"cross, angle and hyphen", crossAngleAndHyphen},
    {"rings and strokes", ringsAndStrokes},
    {"en dash by length", enDashByLength},
};

}  // namespace

std::vector<const char*> choiceRuleNames() {
    std::vector<const char*> names;
    for (const CharRule& r : kCharRules) names.push_back(r.name);
    for (const LineRule& r : kLineRules) names.push_back(r.name);
    return names;
}

// The rule a character read as a piece of a cell names.
constexpr const char* kPiecesRule = "letters that touch";

void chooseLookalikes(std::vector<LineChar>& chars, const LineMetrics& m, const lm::ContextModel* context,
                      const std::u32string& textBefore) {
    const LineContext ctx(chars, m, context, textBefore);
    for (size_t i = 0; i < chars.size(); ++i) {
        LineChar& c = chars[i];
        c.code = c.guess.count > 0 ? c.guess.codes[0] : c.code;
        c.choice = Choice::kEngine;
        c.rule = nullptr;
        c.firm = false;
        c.noSpeck = false;
        for (const CharRule& rule : kCharRules) {
            const uint16_t before = c.code;
            const bool decided = rule.decide(chars, i, ctx);
            if (c.code != before) c.rule = rule.name;
            if (decided) break;
        }
    }
    std::vector<uint16_t> before(chars.size());
    for (const LineRule& rule : kLineRules) {
        for (size_t i = 0; i < chars.size(); ++i) before[i] = chars[i].code;
        rule.apply(chars, ctx);
        for (size_t i = 0; i < chars.size(); ++i) {
            if (chars[i].code != before[i]) chars[i].rule = rule.name;
        }
    }
    // Cells the line search read as letters that touch, in their pieces.
    if (std::any_of(chars.begin(), chars.end(), [](const LineChar& c) { return !c.piecesRead.empty(); })) {
        std::vector<LineChar> out;
        out.reserve(chars.size() + 4);
        for (LineChar& c : chars) {
            if (c.piecesRead.empty()) {
                out.push_back(std::move(c));
                continue;
            }
            for (const int32_t k : c.piecesRead) {
                const LineChar::Piece& piece = c.pieceOffers[static_cast<size_t>(k)];
                LineChar p;
                p.lineSpaceBox = piece.box;
                p.guess = piece.guess;
                p.code = piece.code;
                p.choice = Choice::kContext;
                p.rule = kPiecesRule;
                out.push_back(std::move(p));
            }
        }
        chars = std::move(out);
    }
    // A piece's letter is half-width beside a half-width one.
    for (size_t i = 0; i < chars.size(); ++i) {
        LineChar& c = chars[i];
        if (c.rule != kPiecesRule || c.code < 0xFF01 || c.code > 0xFF5E) continue;
        const bool ascii = (i > 0 && isAsciiForm(chars[i - 1].code)) ||
                           (i + 1 < chars.size() && isAsciiForm(chars[i + 1].code));
        if (ascii) c.code = static_cast<uint16_t>(c.code - 0xFEE0);
    }
    // Specks the line search read as nothing.
    chars.erase(std::remove_if(chars.begin(), chars.end(), [](const LineChar& c) { return c.code == 0; }), chars.end());
}

}  // namespace nokari::page
