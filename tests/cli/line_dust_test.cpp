// line_dust_test.cpp - specks told from marks: each dust rule decides its
// own rows, and drawn lines with blots at known places read as if clean.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "line_dust.h"
#include "page_reader.h"
#include "text.h"
#include "text_render.h"
#include "truth_recogniser.h"

namespace nokari::page {
namespace {

const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A line of pitch and advance 40, its body rows 5 to 35; the character of
// column k is 32 wide.
Box at(int k) { return Box{40 * k + 4, 5, 40 * k + 36, 35}; }
const Box kNone;
// A letter at column 1, 16 wide.
const Box kLetter{42, 12, 58, 35};

struct Row {
    const char* rule;
    Box mark;
    Box before;  // the character before, kNone for none
    Box after;   // and after
    DustVerdict expected;
    bool inRow = false;
    bool sharesRoom = false;
    bool vertical = false;
    int64_t pitch = 40;
    bool bolder = false;
};

MarkPlace placeOf(const Row& row) {
    MarkPlace m;
    m.box = row.mark;
    m.pitch = row.pitch;
    m.advance = 40;
    m.bodyTop = 5;
    m.bodyBottom = 35;
    m.hasBefore = !row.before.empty();
    m.before = row.before;
    m.hasAfter = !row.after.empty();
    m.after = row.after;
    m.inRow = row.inRow;
    m.sharesRoom = row.sharesRoom;
    m.vertical = row.vertical;
    m.bolder = row.bolder;
    return m;
}

TEST(DustRules, EachRuleDecidesItsRows) {
    const DustVerdict mark = DustVerdict::kMark;
    const DustVerdict dust = DustVerdict::kDust;
    const Row rows[] = {
        // A hyphen between two characters, however close; a short one.
        {"a bar is no speck", Box{38, 18, 54, 22}, at(0), at(1), mark},
        {"a bar is no speck", Box{38, 18, 46, 21}, at(0), at(1), mark},
        // Below the line, between it and the next.
        {"off the line's body", Box{50, 38, 56, 44}, at(0), at(2), dust},
        {"a row of like dots", Box{40, 18, 44, 22}, at(0), at(2), mark, true},
        {"too small for a mark", Box{46, 30, 49, 33}, at(0), at(2), dust},
        // As small, tight after a letter: the full stop of fine print.
        {"full stop or comma after its character", Box{60, 31, 63, 34}, kLetter, at(2), mark, false, false, false, 36},
        // A full stop leading a word (".deb"), and a speck in the margin.
        {"before the line's first character", Box{30, 29, 35, 34}, kNone, kLetter, mark},
        {"before the line's first character", Box{30, 29, 35, 34}, kNone, Box{42, 5, 74, 35}, dust},
        // A quotation mark opening the line, and a bullet in its own cell.
        {"before the line's first character", Box{34, 6, 38, 14}, kNone, kLetter, mark},
        {"before the line's first character", Box{14, 17, 21, 24}, kNone, at(1), mark},
        {"before the line's first character", Box{2, 19, 6, 23}, kNone, at(1), dust},
        // A list's bullet, larger than a middle dot, two cells before the
        // text; four cells before it, a speck in the margin.
        {"a bullet opening the line", Box{4, 16, 13, 25}, kNone, at(2), mark},
        {"before the line's first character", Box{4, 16, 13, 25}, kNone, at(4), dust},
        // A bullet of a middle dot's size (6 across) three quarters of a
        // cell before the text, and one at the middle of the x-height, 65 %
        // down the body; with no more than a cell's gap, a middle dot's.
        {"a bullet opening the line", Box{4, 18, 10, 24}, kNone, Box{40, 5, 72, 35}, mark},
        {"a bullet opening the line", Box{4, 21, 10, 28}, kNone, Box{40, 5, 72, 35}, mark},
        {"before the line's first character", Box{16, 18, 22, 24}, kNone, at(1), mark},
        // A column has no small bullet: there the same dot is a speck.
        {"before the line's first character", Box{4, 18, 10, 24}, kNone, Box{44, 5, 76, 35}, dust, false, false, true},
        // The next character 18 after the one before: no cell between.
        {"no room for a cell", Box{37, 28, 43, 34}, at(0), Box{54, 5, 86, 35}, dust},
        // Between letters a full stop stands tight ("e.g."); so it does
        // between digits as wide as 62 % of the pitch but narrower than
        // square ("2.4.2" in a line of Latin alone): no kana or kanji.
        {"full stop or comma after its character", Box{31, 28, 37, 34}, Box{4, 5, 29, 35}, Box{40, 5, 65, 35}, mark},
        {"full stop or comma after its character", Box{60, 29, 64, 33}, Box{44, 12, 56, 35}, Box{68, 12, 80, 35}, mark},
        // 、 in the first half of its cell, and a speck low in the second.
        {"full stop or comma after its character", Box{40, 24, 50, 34}, at(0), at(2), mark},
        {"full stop or comma after its character", Box{60, 27, 66, 33}, at(0), at(2), dust},
        // At the line's end too.
        {"full stop or comma after its character", Box{40, 24, 50, 34}, at(0), kNone, mark},
        // Smaller than 、: a Latin full stop, after a letter, not a kanji.
        {"full stop or comma after its character", Box{60, 29, 64, 33}, Box{44, 12, 56, 35}, at(2), mark},
        {"full stop or comma after its character", Box{40, 29, 44, 33}, at(0), at(2), dust},
        // On a page of broken strokes drawn bolder a 、 that small is one;
        // a smaller speck is not.
        {"full stop or comma after its character", Box{40, 29, 44, 33}, at(0), at(2), mark, false, false, false, 40,
         true},
        {"too small for a mark", Box{40, 30, 43, 33}, at(0), at(2), dust, false, false, false, 40, true},
        // In a column a Latin full stop stands high, after a letter (thin
        // across the column), not a kanji.
        {"full stop or comma after its character", Box{44, 6, 48, 10}, at(0), at(2), mark, false, false, true},
        {"full stop or comma after its character", Box{44, 6, 48, 10}, Box{4, 2, 36, 38}, at(2), dust, false, false,
         true},
        {"middle dot centred in its cell", Box{56, 17, 63, 24}, at(0), at(2), mark},
        {"middle dot centred in its cell", Box{42, 17, 48, 23}, at(0), at(2), dust},
        // Beside a 、 in the same cell.
        {"middle dot centred in its cell", Box{56, 17, 63, 24}, at(0), at(2), dust, false, true},
        // A closing quotation mark, and a speck high in an empty cell.
        {"high mark beside a character", Box{37, 6, 41, 14}, at(0), at(2), mark},
        {"high mark beside a character", Box{58, 6, 64, 12}, at(0), at(2), dust},
    };
    const std::vector<const char*> names = dustRuleNames();
    for (const Row& row : rows) {
        DustVerdict verdict = DustVerdict::kUndecided;
        const char* rule = judgeMark(placeOf(row), &verdict);
        ASSERT_NE(rule, nullptr) << row.rule;
        EXPECT_STREQ(rule, row.rule);
        EXPECT_EQ(verdict, row.expected) << row.rule;
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const char* n) { return std::string(n) == rule; }));
    }
}

TEST(DustRules, ALineOfMarkSizedPiecesAloneIsSpecks) {
    const std::vector<Cell> specks = {Cell{Box{0, 0, 6, 6}, {}}, Cell{Box{30, 2, 38, 9}, {}}};
    EXPECT_TRUE(isSpeckLine(specks, 40));
    std::vector<Cell> withCharacter = specks;
    withCharacter.push_back(Cell{at(2), {}});
    EXPECT_FALSE(isSpeckLine(withCharacter, 40));
    // No typical size: nothing to measure them by.
    EXPECT_FALSE(isSpeckLine(specks, 0));
}

// Before the line is cut: a speck below the body goes, a voicing mark
// standing out beside its character stays.
TEST(DustRules, PiecesOffTheBodyGoUnlessBesideACharacter) {
    const std::vector<Cell> atoms = {Cell{at(0), {}}, Cell{Box{37, 37, 42, 42}, {}}, Cell{Box{50, 40, 55, 45}, {}},
                                     Cell{at(2), {}}};
    const std::vector<Cell> kept = withoutSpecksOffTheBody(atoms, 40);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[1].box, atoms[1].box);
}

// The line's height: among kana and kanji, a speck stretching one of twenty
// down and the descender of a p are left out; among more letters than
// kanji the descender is the line's own, but not a letter stretched by a
// speck, taller than the rest.
TEST(DustRules, TheLinesHeightKeepsDescendersOfLatinAndLeavesOutSpecks) {
    std::vector<Cell> kanji;
    for (int k = 0; k < 20; ++k) kanji.push_back(Cell{at(k), {}});
    kanji[3].box.bottom = 45;
    kanji.push_back(Cell{Box{820, 12, 836, 42}, {}});
    EXPECT_EQ(boxOfCharacters(kanji, 40).bottom, 35);

    std::vector<Cell> latin;
    for (int k = 0; k < 11; ++k) latin.push_back(Cell{at(k), {}});
    latin[3].box.bottom = 45;
    for (int k = 0; k < 12; ++k) latin.push_back(Cell{Box{440 + 20 * k, 12, 456 + 20 * k, 35}, {}});
    latin.back().box.bottom = 42;
    const Box box = boxOfCharacters(latin, 40);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.bottom, 42);
    latin.back().box.bottom = 50;
    EXPECT_EQ(boxOfCharacters(latin, 40).bottom, 35);
}

// Blots of 5 x 5 pixels at 40 px: too large to be dust by their pixels,
// as large as a Latin full stop.
void blot(GreyImage& g, int32_t x, int32_t y) {
    for (int32_t dy = 0; dy < 5; ++dy) {
        for (int32_t dx = 0; dx < 5; ++dx) g.pixels[static_cast<size_t>(y + dy) * g.width + x + dx] = 0;
    }
}

RenderedPage draw(bool vertical) {
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = 40;
    o.vertical = vertical;
    RenderedPage page;
    std::string error;
    const std::vector<std::u32string> lines = vertical ? std::vector<std::u32string>{U"今日は、晴れ。", U"が・ぱ"}
                                                       : std::vector<std::u32string>{U"今日は、晴れ。", U"が・ぱ",
                                                                                     U"file.txt です"};
    EXPECT_TRUE(renderText(lines, o, &page, &error)) << error;
    return page;
}

// The engine reads a blot as a middle dot, and well: kept alone it would
// show, and merged with a character it would spoil it.
std::string readAt128(const RenderedPage& page, const GreyImage& image, bool vertical) {
    testing::AdjustedTruth truth(page, 128, [](const PackedGlyph& glyph, CharGuess* guess) {
        if (glyph.width <= 5 && glyph.height <= 5 && guess->codes[0] == '?') {
            guess->codes[0] = u'・';
            guess->scores[0] = 5;
        }
    });
    ReadOptions options;
    options.threshold = 128;
    options.vertical = vertical;
    ReadPage read;
    EXPECT_EQ(readGreyPage(image, options, truth, &read), kPageOk);
    return pageText(read);
}

// Each blot where a rule drops it: in the gaps between 今日は (no room for
// a cell), high and in the middle of the cell the 、 leaves empty, far after
// the last 。, in the margin before the first character, and between the
// lines. The marks 、。・. keep their places.
TEST(LineDust, BlotsInALineAreDroppedAndItsMarksKept) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderedPage page = draw(false);
    GreyImage g = page.image;
    const std::vector<RenderedChar>& c = page.chars;
    ASSERT_EQ(c[3].code, U'、');
    const int32_t top = c[0].ink.top;
    const int32_t bottom = c[0].ink.bottom;
    const int32_t mid = (top + bottom) / 2 - 2;
    blot(g, (c[1].ink.right + c[2].ink.left) / 2 - 2, mid);
    blot(g, (c[0].ink.right + c[1].ink.left) / 2 - 2, bottom - 7);
    blot(g, c[3].ink.right + 8, top + 2);
    blot(g, c[4].ink.left - 12, mid);
    blot(g, c[6].ink.right + 20, bottom - 7);
    blot(g, c[0].ink.left - 12, mid);
    blot(g, c[4].ink.left + 10, (bottom + c[7].ink.top) / 2);
    EXPECT_EQ(readAt128(page, g, false), "今日は、晴れ。\nが・ぱ\nfile.txt です\n");
}

// In a column (read transposed) alike: a blot in the gap between 日 and は,
// one beside the column, beside は and 、, and one far below its last 。.
TEST(LineDust, BlotsInAColumnAreDroppedAndItsMarksKept) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderedPage page = draw(true);
    GreyImage g = page.image;
    const std::vector<RenderedChar>& c = page.chars;
    ASSERT_EQ(c[6].code, U'。');
    const int32_t middle = (c[0].ink.left + c[0].ink.right) / 2 - 2;
    blot(g, middle, (c[1].ink.bottom + c[2].ink.top) / 2 - 2);
    blot(g, c[0].ink.left - 10, (c[2].ink.bottom + c[3].ink.top) / 2 - 2);
    blot(g, middle, c[6].ink.bottom + 30);
    EXPECT_EQ(readAt128(page, g, true), "今日は、晴れ。\nが・ぱ\n");
}

// Latin text of a proportional face sets its marks tight between letters:
// they keep their places.
TEST(LineDust, MarksBetweenLettersOfAProportionalFaceAreKept) {
    const char proportional[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
    if (!exists(proportional)) GTEST_SKIP() << "IPA P Gothic not installed";
    RenderOptions o;
    o.fontPath = proportional;
    o.pixelSize = 40;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"ファイル meta-inf.xml を見る。"}, o, &page, &error)) << error;
    EXPECT_EQ(readAt128(page, page.image, false), "ファイル meta-inf.xml を見る。\n");
}

// Fine print of proportional faces beside blots: the full stops of "2.4.2",
// "1.5" and "e.g." stand between narrow letters and digits, and the two
// strokes of ル stand apart; the line's height (ascender to descender) is
// their pitch, not the capitals'. A blot in the margin before the first line and
// one far after the end of the second go.
TEST(LineDust, FinePrintOfProportionalFacesBesideBlots) {
    const char* faces[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                           "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"};
    int drawn = 0;
    for (const char* face : faces) {
        if (!exists(face)) continue;
        for (const int32_t size : {20, 32}) {
            RenderOptions o;
            o.fontPath = face;
            o.pixelSize = size;
            o.spacing = 0;
            RenderedPage page;
            std::string error;
            ASSERT_TRUE(renderText({U"GIMP 2.4.2 の 1.5 倍 e.g. コンソール", U"version 2.4.2 of X"}, o, &page, &error))
                << error;
            GreyImage g = page.image;
            const RenderedChar& first = page.chars.front();
            const int32_t mid = (first.ink.top + first.ink.bottom) / 2 - 2;
            blot(g, first.ink.left - 5 - size * 17 / 100, mid);
            const RenderedChar& last = page.chars.back();
            ASSERT_EQ(last.code, U'X');
            blot(g, last.ink.right + 3 * size / 2, last.ink.bottom - 6);
            const std::string text = readAt128(page, g, false);
            std::string flat;
            for (const char c : text) {
                if (c != ' ') flat.push_back(c);
            }
            EXPECT_EQ(flat, "GIMP2.4.2の1.5倍e.g.コンソール\nversion2.4.2ofX\n") << face << " at " << size << " px: " << text;
            ++drawn;
        }
    }
    if (drawn == 0) GTEST_SKIP() << "IPA P Gothic and IPAex Gothic not installed";
}

// A blot inside 口, apart from its strokes, is cut into its cell; read
// without it the cell is 口 again. A blot touching a stroke is part of the
// character's ink and stays (its reading is the engine's to judge).
TEST(LineDust, ABlotInsideACharacterIsReadWithoutIt) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = 40;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"口が日"}, o, &page, &error)) << error;
    GreyImage g = page.image;
    const Box mouth = page.chars[0].ink;
    const int32_t x = (mouth.left + mouth.right) / 2 - 2;
    const int32_t y = (mouth.top + mouth.bottom) / 2 - 2;
    for (int32_t dy = 0; dy < 4; ++dy) {
        for (int32_t dx = 0; dx < 4; ++dx) g.pixels[static_cast<size_t>(y + dy) * g.width + x + dx] = 0;
    }
    EXPECT_EQ(readAt128(page, g, false), "口が日\n");
}

}  // namespace
}  // namespace nokari::page
