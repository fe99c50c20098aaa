// page_reader_test.cpp - the page reader on synthetic pages: thresholds,
// components, line and character finding, merging, look-alike choice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "binarise.h"
#include "connected_components.h"
#include "deskew.h"
#include "nokari_page.h"
#include "page_reader.h"
#include "pieces.h"
#include "segment_line.h"
#include "text_render.h"
#include "rendered_pages.h"
#include "truth_recogniser.h"

namespace nokari::page {
namespace {

using testing::TruthRecogniser;
using testing::AdjustedTruth;
using testing::answerEmpty;
using testing::combined;
using testing::inkOf;

const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char kMincho[] = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";
// Not installed in CI; used where present.
const char kExGothic[] = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";
const char kVlGothic[] = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
const char kUmeMincho[] = "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf";

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

GreyImage greyFromArt(const std::vector<std::string>& art) {
    GreyImage g;
    g.height = static_cast<int32_t>(art.size());
    g.width = static_cast<int32_t>(art[0].size());
    for (const std::string& row : art) {
        for (char c : row) g.pixels.push_back(c == '#' ? 0 : 255);
    }
    return g;
}

TEST(Otsu, SeparatesTwoLevelsAndRefusesOne) {
    struct Case {
        std::vector<uint8_t> pixels;
        int32_t expected;
    };
    const Case cases[] = {
        {{0, 0, 255, 255, 255}, 128},        // black on white: middle of the empty plateau
        {{40, 40, 40, 200, 200, 200}, 120},  // two greys: middle between them
        {{90, 90, 90}, -1},                  // one level: blank
    };
    for (const Case& c : cases) {
        GreyImage g;
        g.width = static_cast<int32_t>(c.pixels.size());
        g.height = 1;
        g.pixels = c.pixels;
        EXPECT_EQ(otsuThreshold(g), c.expected);
    }
}

// Ink by Otsu's threshold is any second grey level within the rows; the
// bytes past the width of a row (its stride) are not the image.
TEST(Otsu, HasInkWhereverASecondLevelIs) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;  // two rows of stride 4, width 3
        int32_t threshold;
        int32_t expected;
    };
    const Case cases[] = {
        {"one level", {200, 200, 200, 0, 200, 200, 200, 0}, -1, 0},
        {"a second level in the last pixel", {200, 200, 200, 0, 200, 200, 201, 0}, -1, 1},
        {"a second level in the first pixel", {10, 200, 200, 200, 200, 200, 200, 200}, -1, 1},
        {"one level, given a threshold above it", {200, 200, 200, 0, 200, 200, 200, 0}, 201, 1},
        {"one level, given a threshold at it", {200, 200, 200, 0, 200, 200, 200, 0}, 200, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nokari_page_has_ink(c.bytes.data(), 3, 2, 4, c.threshold), c.expected) << c.name;
    }
}

TEST(Otsu, AntialiasedTextKeepsStrokesAndDropsPaper) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderOptions o;
    o.fontPath = kGothic;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"永"}, o, &page, &error)) << error;
    const int32_t t = otsuThreshold(page.image);
    EXPECT_GT(t, 40);
    EXPECT_LT(t, 220);
}

// Specks on the page's edges: lone unless a pixel touches them, also
// diagonally; the neighbours looked at stop at the edge (a speck at the
// end of one row is no neighbour of one at the start of the next).
TEST(Grain, SpecksOnTheEdgesAreLoneUnlessAPixelTouchesThem) {
    struct Case {
        const char* name;
        bool rows;        // specks along the top and bottom rows, else the side columns
        int32_t partner;  // 0 none, else how far in from the edge a partner sits
        bool grainy;
    };
    const Case cases[] = {
        {"top and bottom rows", true, 0, true},
        {"top and bottom rows, touched diagonally", true, 1, false},
        {"top and bottom rows, a pixel two away", true, 2, true},
        {"side columns", false, 0, true},
        {"side columns, touched diagonally", false, 1, false},
    };
    for (const Case& c : cases) {
        // 36 specks on each of two edges, two pixels apart along them, those
        // of the far edge one further along.
        const int32_t along = 72, across = 6;
        InkImage ink;
        ink.width = c.rows ? along : across;
        ink.height = c.rows ? across : along;
        ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
        auto set = [&](int32_t a, int32_t b) {  // a along the edge, b across it
            ink.pixels[static_cast<size_t>(c.rows ? b : a) * ink.width + (c.rows ? a : b)] = 1;
        };
        for (int32_t a = 0; a < along; a += 2) {
            set(a, 0);
            set(a + 1, across - 1);
            // One partner between two specks of each edge touches both.
            if (c.partner > 0 && a % 4 == 0) {
                set(a + 1, c.partner);
                set(a + 2, across - 1 - c.partner);
            }
        }
        EXPECT_EQ(looksGrainy(ink), c.grainy) << c.name;
    }
}

TEST(Grain, LoneSpecksMarkAGrainyPageAndTheMajorityFilterClearsThem) {
    // A stroke two pixels wide with a pin hole, on a page that is clean, or
    // sprinkled with lone specks at every eighth pixel of alternate rows.
    auto page = [](bool specks) {
        std::vector<std::string> art(40, std::string(80, '.'));
        for (int y = 5; y < 35; ++y) art[y][20] = art[y][21] = '#';
        art[20][20] = '.';
        if (specks) {
            for (int y = 1; y < 40; y += 2) {
                for (int x = 30 + y % 4; x < 80; x += 8) art[y][x] = '#';
            }
        }
        return binarise(greyFromArt(art), 128);
    };
    EXPECT_FALSE(looksGrainy(page(false)));
    const InkImage grainy = page(true);
    ASSERT_TRUE(looksGrainy(grainy));
    const InkImage cleared = majorityOf3x3(grainy);
    EXPECT_FALSE(looksGrainy(cleared));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 80; ++x) {
            // The stroke's rows 6 to 33 stay ink, the hole filled; its two end
            // rows lose their corners; nothing else is ink.
            const bool stroke = (x == 20 || x == 21) && y >= 6 && y <= 33;
            if (y == 5 || y == 34) continue;
            EXPECT_EQ(cleared.at(x, y) != 0, stroke) << x << "," << y;
        }
    }
}

TEST(Grain, TheBinomialBlurWeighsTheNeighboursOneTwoOneAndRepeatsTheBorder) {
    // One black pixel at (1, 1) of a white 4 x 3 image, and a grey corner.
    GreyImage g;
    g.width = 4;
    g.height = 3;
    g.pixels = {255, 255, 255, 255, 255, 0, 255, 255, 255, 255, 255, 100};
    const GreyImage b = binomialBlur3x3(g);
    // The dark pixel weighs 4 of 16 at itself, 2 beside it and 1 diagonally
    // (255 * 15 / 16 = 239); the corner of grey 100 weighs 9 at itself, the
    // repeated border counting with it.
    const std::vector<uint8_t> want = {239, 223, 239, 255, 223, 191, 213, 226, 239, 223, 210, 168};
    EXPECT_EQ(b.pixels, want);
}

TEST(Deskew, TheSlopeOfTheLinesIsFoundAndShearedAway) {
    // Three lines of 6 x 6 blocks on a page of 400 x 260, each line falling
    // by `slope` rows per column; line k's block at column x0 starts at row
    // 20 + 30 k + round(x0 slope), lower by 110 rows when the lines rise.
    auto blockTop = [](int32_t line, int32_t x0, double slope) {
        return 20 + (slope < 0 ? 110 : 0) + 30 * line + static_cast<int32_t>(std::lround(x0 * slope));
    };
    auto page = [&](double slope) {
        InkImage ink;
        ink.width = 400;
        ink.height = 260;
        ink.pixels.assign(400 * 260, 0);
        for (int32_t line = 0; line < 3; ++line) {
            for (int32_t x0 = 4; x0 + 6 < 400; x0 += 10) {
                for (int32_t y = blockTop(line, x0, slope); y < blockTop(line, x0, slope) + 6; ++y) {
                    for (int32_t x = x0; x < x0 + 6; ++x) ink.pixels[static_cast<size_t>(y) * 400 + x] = 1;
                }
            }
        }
        return ink;
    };
    EXPECT_EQ(estimateSkew(page(0.0)), 0.0);
    EXPECT_EQ(estimateSkew(page(0.002)), 0.0);  // below a quarter of a degree: left alone
    for (double slope : {0.05, -0.035, 0.14, -0.27}) {  // to 15 degrees
        const InkImage ink = page(slope);
        const double found = estimateSkew(ink);
        EXPECT_NEAR(found, slope, 0.001) << slope;
        const ShearedInk sheared = shearColumns(ink, found);
        // The first line's blocks now share their rows, give or take one.
        const int32_t first = blockTop(0, 4, slope) + sheared.shift(4);
        for (int32_t x0 = 4; x0 + 6 < 400; x0 += 10) {
            EXPECT_NEAR(blockTop(0, x0, slope) + sheared.shift(x0), first, 1) << slope << " " << x0;
        }
        // A box around six blocks of the sheared line maps back onto a box
        // of the page that holds all six.
        const Box back = sheared.unshear(Box{254, first - 1, 310, first + 7}, ink.height);
        EXPECT_EQ(back.left, 254);
        EXPECT_EQ(back.right, 310);
        for (int32_t x0 = 254; x0 <= 304; x0 += 10) {
            EXPECT_LE(back.top, blockTop(0, x0, slope)) << slope << " " << x0;
            EXPECT_GE(back.bottom, blockTop(0, x0, slope) + 6) << slope << " " << x0;
        }
        // Without every other row (no two ink pixels one above the other:
        // the search counts points, not runs of rows) the lines lie the same,
        // found a little less closely.
        InkImage striped = ink;
        for (int32_t y = 1; y < striped.height; y += 2) {
            std::fill_n(striped.pixels.begin() + static_cast<long>(y) * 400, 400, uint8_t{0});
        }
        EXPECT_NEAR(estimateSkew(striped), slope, 0.002) << slope << ", every other row";
    }
}

// Runs are counted wherever they start: after long ground, at the row's
// first and last pixel, and a run ending one row does not go on in the next.
TEST(Components, RunsAreCountedAfterGroundAndAtTheRowsEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> art;
        int64_t runs;
    };
    const Case cases[] = {
        {"after twenty pixels of ground", {"....................#..#", "........................"}, 2},
        {"runs eight and sixteen pixels apart", {"#........#................#.....", "................................"}, 3},
        {"first and last pixel", {"#......................#", "#......................#"}, 4},
        {"a run to the row's end, then one at the next row's start", {"................########", "##......................"}, 2},
        {"one long run", {"########################", "........................"}, 1},
    };
    for (const Case& c : cases) {
        const InkImage ink = binarise(greyFromArt(c.art), 128);
        EXPECT_EQ(countRuns(ink, 1000), c.runs) << c.name;
    }
}

TEST(Components, EightConnectedWithRunsAndBoxes) {
    const InkImage ink = binarise(greyFromArt({
                                      "##....#",
                                      "..#..#.",
                                      "...#...",
                                      ".......",
                                      "#.....#",
                                  }),
                                  128);
    const std::vector<Component> c = findComponents(ink);
    ASSERT_EQ(c.size(), 4u);
    // Diagonal neighbours join both ways: the chain down to the right from
    // the top left, and the pair down to the left from the top right.
    EXPECT_EQ(c[0].box, (Box{0, 0, 4, 3}));
    EXPECT_EQ(c[0].pixelCount, 4);
    EXPECT_EQ(c[1].box, (Box{5, 0, 7, 2}));
    EXPECT_EQ(c[1].pixelCount, 2);
    EXPECT_EQ(c[2].box, (Box{0, 4, 1, 5}));
    EXPECT_EQ(c[3].box, (Box{6, 4, 7, 5}));
}

TEST(MergeFragments, GeometryDecidesWithoutJudge) {
    // Pitch 40: atoms given as [left, right) along the line, full height.
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> atoms;
        std::vector<std::pair<int32_t, int32_t>> cells;
    };
    const Case cases[] = {
        {"three strokes of one cell merge", {{0, 6}, {16, 22}, {30, 36}}, {{0, 36}}},
        {"two narrow halves beyond the pitch stay apart", {{0, 20}, {26, 46}}, {{0, 20}, {26, 46}}},
        {"a wide cell and a narrow one with a large gap stay apart", {{0, 36}, {54, 60}}, {{0, 36}, {54, 60}}},
        {"a wide cell absorbs a narrow neighbour", {{0, 30}, {32, 40}}, {{0, 40}}},
        {"full cells side by side stay apart", {{0, 36}, {42, 78}}, {{0, 36}, {42, 78}}},
    };
    for (const Case& c : cases) {
        std::vector<Cell> atoms;
        for (auto [l, r] : c.atoms) atoms.push_back(Cell{Box{l, 0, r, 40}, {}});
        const std::vector<Cell> cells = mergeFragments(atoms, 40, nullptr);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (const Cell& cell : cells) got.emplace_back(cell.box.left, cell.box.right);
        EXPECT_EQ(got, c.cells) << c.name;
    }
}

TEST(CutTouchingAtoms, AnAtomOfTwoPitchesIsCutWhereItsInkIsThinnest) {
    // Two blocks of 20 x 20 joined by one pixel in column 20, a block of 12
    // beside them; pitch 20.
    std::vector<Component> components(2);
    for (int32_t y = 0; y < 20; ++y) {
        components[0].runs.push_back(InkRun{y, 0, y == 10 ? 41 : 20});
        if (y != 10) components[0].runs.push_back(InkRun{y, 21, 41});
        components[1].runs.push_back(InkRun{y, 50, 62});
    }
    components[0].box = Box{0, 0, 41, 20};
    components[1].box = Box{50, 0, 62, 20};
    const std::vector<Cell> atoms = {Cell{components[0].box, {0}}, Cell{components[1].box, {1}}};
    const std::vector<Cell> cut = cutTouchingAtoms(atoms, 20, components);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].box, (Box{0, 0, 20, 20}));
    EXPECT_EQ(cut[1].box, (Box{20, 0, 41, 20}));
    EXPECT_EQ(cut[2].components, (std::vector<int32_t>{1}));  // narrow: as it was
    ASSERT_EQ(components.size(), 4u);
    EXPECT_EQ(components[2].pixelCount + components[3].pixelCount, 20 * 40 + 1);
    for (const InkRun& run : components[3].runs) EXPECT_GE(run.x0, 20);
}

TEST(MergeFragments, TheCuttingWithTheLowestTotalWins) {
    // Three atoms of a 40-pixel pitch that fit one cell together: a, b, c.
    // Each case scores every run of them (by its letters); a cell adds
    // kCellPenalty (20) to the total.
    struct Case {
        const char* name;
        std::map<std::string, int32_t> scores;
        std::vector<std::string> cells;
    };
    const Case cases[] = {
        {"three strokes of one character",
         {{"a", 10}, {"b", 10}, {"c", 10}, {"ab", 30}, {"bc", 30}, {"abc", 50}},
         {"abc"}},  // 70 against 80 for two cells and 90 for three
        {"letters side by side stay apart when their union reads badly",
         {{"a", 10}, {"b", 10}, {"c", 10}, {"ab", 100}, {"bc", 100}, {"abc", 120}},
         {"a", "b", "c"}},
        {"a bracket before a character of two strokes",
         {{"a", 20}, {"b", 200}, {"c", 150}, {"ab", 150}, {"bc", 20}, {"abc", 200}},
         {"a", "bc"}},  // the longest run first would take abc, and ab leaves c alone
        {"on a tie the longer first cell", {{"a", 40}, {"b", 20}, {"c", 40}, {"ab", 40}, {"bc", 40}, {"abc", 254}},
         {"ab", "c"}},
    };
    const std::vector<Cell> atoms = {Cell{Box{0, 0, 6, 40}, {0}}, Cell{Box{14, 0, 20, 40}, {1}},
                                     Cell{Box{28, 0, 34, 40}, {2}}};
    for (const Case& c : cases) {
        auto name = [](const Cell& cell) {
            std::string letters;
            for (int32_t component : cell.components) letters.push_back(static_cast<char>('a' + component));
            return letters;
        };
        const std::vector<Cell> cells = mergeFragments(atoms, 40, [&](const Cell& cell) {
            return c.scores.at(name(cell));
        });
        std::vector<std::string> got;
        for (const Cell& cell : cells) got.push_back(name(cell));
        EXPECT_EQ(got, c.cells) << c.name;
    }
}

// A rendered page read with the truth recogniser: every cell must be exactly
// one drawn character, in reading order, and the text must come out whole
// (twins and kana/kanji look-alikes chosen by the page reader).
struct PageCase {
    const char* name;
    const char* font;
    bool vertical;
    std::vector<std::u32string> lines;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class RenderedPageRead : public ::testing::TestWithParam<PageCase> {};

TEST_P(RenderedPageRead, CellsAreTheDrawnCharactersInReadingOrder) {
    const PageCase& c = GetParam();
    if (!exists(c.font)) GTEST_SKIP() << c.font << " not installed";
    RenderOptions o;
    o.fontPath = c.font;
    o.pixelSize = 40;
    o.vertical = c.vertical;
    o.lineGap = 20;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText(c.lines, o, &page, &error)) << error;

    TruthRecogniser truth(page, 128);
    ReadOptions options;
    options.vertical = c.vertical;
    options.threshold = 128;
    ReadPage read;
    ASSERT_EQ(readGreyPage(page.image, options, truth, &read), kPageOk);

    ASSERT_EQ(read.lines.size(), c.lines.size());
    size_t next = 0;
    for (size_t l = 0; l < read.lines.size(); ++l) {
        std::u32string text;
        for (const ReadChar& rc : read.lines[l].chars) {
            text.push_back(rc.code);
            ASSERT_LT(next, page.chars.size());
            EXPECT_EQ(rc.box, page.chars[next].ink) << "line " << l << " character " << text.size();
            ++next;
        }
        EXPECT_EQ(text, c.lines[l]) << "line " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RenderedPageRead,
    ::testing::Values(
        PageCase{"GothicHorizontal", kGothic, false,
                 {U"川の小さいハンバーグ", U"ぱぴぷぺぽ三つの言葉", U"ちょっとロボットが来た", U"入口でカレーを二人分",
                  U"ニュースは2026年のこと", U"ＣＰＵは２０２６年製", U"CPUとRAM"}},
        PageCase{"MinchoHorizontal", kMincho, false,
                 {U"川の小さいハンバーグ", U"ちょっとロボットが来た", U"入口でカレーを二人分", U"あぁいぃうぅえぇおぉやゃゆゅよょわゎ"}},
        PageCase{"GothicVertical", kGothic, true,
                 {U"川の小さい話", U"「はい」（二人）", U"ちょっと待って", U"ぱぴぷぺぽ三つ", U"ロボットの入口", U"今日は、晴れ。",
                  U"カレーを二人分", U"ニュースを見る"}},
        PageCase{"MinchoVertical", kMincho, true, {U"川の小さい話", U"ちょっと待って", U"キャッチボール"}},
        PageCase{"ExampleTexts", kGothic, false,
                 {U"今日は天気がよいので、", U"友達と公園へ行きました。", U"小さな川のそばでお弁当を食べて、",
                  U"ゆっくり本を読みました。", U"東京駅でコーヒーを買った。"}},
        PageCase{"ExampleColumns", kMincho, true, {U"春の朝は早く起きて", U"山の上まで歩いた", U"とても気持ちがよかった"}},
        PageCase{"ExGothicHorizontal", kExGothic, false, {U"漢つっよょツッヨョやゃゆゅわゎあぁ", U"入口でカレーを二人分"}},
        PageCase{"VlGothicHorizontal", kVlGothic, false, {U"漢つっよょツッヨョやゃゆゅわゎあぁ", U"ちょっとロボットが来た"}},
        PageCase{"UmeMinchoHorizontal", kUmeMincho, false, {U"漢つっよょツッヨョやゃゆゅわゎあぁ"}},
        PageCase{"VlGothicVertical", kVlGothic, true, {U"漢つっよょツッヨョやゃゆゅわゎあぁ"}}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// Lines drawn with IPA Gothic, at 40 px unless said.
RenderedPage drawGothic(const std::vector<std::u32string>& lines, int32_t lineGap = 0, int32_t pixelSize = 40) {
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = pixelSize;
    o.lineGap = lineGap;
    RenderedPage page;
    std::string error;
    EXPECT_TRUE(renderText(lines, o, &page, &error)) << error;
    return page;
}

// The page read at threshold 128.
ReadPage readAt128(const GreyImage& image, CharRecogniser& recogniser) {
    ReadOptions options;
    options.threshold = 128;
    ReadPage read;
    EXPECT_EQ(readGreyPage(image, options, recogniser, &read), kPageOk);
    return read;
}

TEST(ReadPage, APageInTwoColumnsIsReadColumnByColumn) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // The columns 120 pixels apart.
    const RenderedPage left = drawGothic({U"今日は晴れ", U"友達と会う", U"川で遊んだ"});
    const RenderedPage page = combined(left, drawGothic({U"東京駅で", U"本を買った"}), left.image.width + 120, 0);
    TruthRecogniser truth(page, 128);
    const ReadPage read = readAt128(page.image, truth);
    EXPECT_EQ(pageText(read), "今日は晴れ\n友達と会う\n川で遊んだ\n東京駅で\n本を買った\n");
    // Each line knows its column (the block that hOCR, ALTO and TSV show).
    std::vector<int32_t> blocks;
    for (const ReadLine& line : read.lines) blocks.push_back(line.block);
    EXPECT_EQ(blocks, (std::vector<int32_t>{0, 0, 0, 1, 1}));
}

TEST(ReadPage, AGoodWholeCharacterIsKeptWhenItsPiecesScoreEvenBetter) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"川と小い"});
    // A narrow upright piece (each stroke of 川, the stroke of 小, either
    // stroke of い) reads as a bar scoring 5; the whole characters score 30,
    // any other piece or union 200.
    AdjustedTruth truth(page, 128, [](const PackedGlyph& glyph, CharGuess* guess) {
        if (guess->codes[0] == '?' && glyph.width * 3 <= glyph.height) {
            guess->codes[0] = 0xFF5C;
            guess->scores[0] = 5;
        }
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "川と小い\n");
}

TEST(ReadPage, NarrowLettersMergedBesideLatinTextAreSplitBack) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"Hello川"});
    // The two l fit the pitch together; their union is a fair character
    // (50, good enough to merge) but each l alone reads better (30). The
    // strokes of 川 score 50 apart too, and 川 stays whole beside the o.
    TruthRecogniser truth(page, 128, /*fragmentScore=*/50);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "Hello川\n");
}

TEST(ReadPage, PlainStrokesMergedIntoALetterOfOnePieceAreSplitBack) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"Hello川"});
    // The union of the two l reads as Ｈ, better (10) than either l alone
    // (30); an Ｈ is one piece of ink, so two strokes side by side are not it.
    const Box& a = page.chars[2].ink;
    const Box& b = page.chars[3].ink;
    const Box both{a.left, std::min(a.top, b.top), b.right, std::max(a.bottom, b.bottom)};
    AdjustedTruth truth(
        page, 128,
        [both](const PackedGlyph& glyph, CharGuess* guess) {
            if (guess->codes[0] == '?' && glyph.width == both.width() && glyph.height == both.height()) {
                guess->codes[0] = 0xFF28;
                guess->scores[0] = 10;
            }
        },
        50);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "Hello川\n");
}

TEST(ReadPage, TinyMarksAreFullStopsOrCommasByTheirInksMirrorImage) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // The bars make the line tall enough for the marks to count as tiny.
    const RenderedPage page = drawGothic({U"｜あ。い、う｜"});
    // The engine answers 工 for every box of 12 x 12 pixels or less, as it
    // does for a full stop of a few pixels: the ring looks the same
    // mirrored, the comma's slant does not.
    AdjustedTruth truth(page, 128, [](const PackedGlyph& glyph, CharGuess* guess) {
        if (glyph.width <= 12 && glyph.height <= 12) {
            guess->count = 1;
            guess->codes[0] = 0x5DE5;
        }
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "｜あ。い、う｜\n");
}

TEST(ReadPage, WordsOfLatinTextAreSpaced) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // Monospaced half-width letters: narrow ones stand far apart (ll, 1 and
    // i); between Latin and Japanese text the drawn space is kept and none is
    // added where there was none. The letter case of
    // o, s, w and x comes from their height against the tallest letter in a
    // line of Latin text alone, against the pitch beside Japanese text.
    const RenderedPage page = drawGothic({U"Hello World", U"Wolf is 1 mile 漢", U"CPUとRAM", U"SOX sox"}, 20);
    TruthRecogniser truth(page, 128);
    const ReadPage read = readAt128(page.image, truth);
    EXPECT_EQ(pageText(read), "Hello World\nWolf is 1 mile 漢\nCPUとRAM\nSOX sox\n");
    ASSERT_EQ(read.lines.size(), 4u);
    const ReadChar& space = read.lines[0].chars[5];
    EXPECT_EQ(space.choice, Choice::kSpacing);
    EXPECT_EQ(space.guess.count, 0);
    EXPECT_EQ(space.box.left, read.lines[0].chars[4].box.right);
    EXPECT_EQ(space.box.right, read.lines[0].chars[6].box.left);
}

// The text with the spaces beside a non-ASCII character left out: print
// sets one between Latin and Japanese text or none.
std::string latinSpaced(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') {
            const bool asciiBefore = i > 0 && static_cast<unsigned char>(text[i - 1]) < 0x80;
            const bool asciiAfter = i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80;
            if (!asciiBefore || !asciiAfter) continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

TEST(ReadPage, LatinWordsAreSpacedInProportionalAndMonospacedFacesAndJapaneseIsNot) {
    // Drawn as print sets them, without extra spacing: IPA PGothic and IPAex
    // Gothic set Latin by its letters' widths (the word space about a
    // quarter em), IPA Gothic in half-width cells; digits are in fixed cells
    // in all three (the 1 of "11" stands far from its neighbour). The j of
    // "fox jumps" hooks under the x: their boxes stand too close at 20 px.
    const std::vector<std::u32string> lines = {
        U"the quick brown fox runs over the lazy dog", U"表の this is a test of 11 new rows です",
        U"GIMP 2.4.2 の Script-Fu コンソール", U"設定は /usr/share/doc にあります", U"GIMP の 11 月 1.5 倍",
        U"日本語の文章に空白はありません"};
    const char* faces[] = {"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", kExGothic, kGothic};
    for (const char* face : faces) {
        if (!exists(face)) continue;
        for (const int32_t size : {20, 32}) {
            RenderOptions o;
            o.fontPath = face;
            o.pixelSize = size;
            o.spacing = 0;
            RenderedPage page;
            std::string error;
            ASSERT_TRUE(renderText(lines, o, &page, &error)) << error;
            TruthRecogniser truth(page, 128);
            const ReadPage read = readAt128(page.image, truth);
            std::string want;
            for (const std::u32string& line : lines) {
                for (const char32_t c : line) appendUtf8(want, c);
                want += "\n";
            }
            EXPECT_EQ(latinSpaced(pageText(read)), latinSpaced(want)) << face << " at " << size << " px";
        }
    }
}

TEST(ReadPage, WithFewLettersTheKanaAndKanjiAdvanceMeasuresTheirSpaces) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // At 32 px the pitch, which the ink's height sets, is 29 pixels against
    // an em of 32: measured by it, the gap after the decimal point looked
    // like a space ("1. 5").
    const RenderedPage page = drawGothic({U"今月の 1.5 の使い方"}, 16, 32);
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "今月の 1.5 の使い方\n");
}

TEST(ReadPage, AScanAtAnAngleIsReadLineByLine) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const std::vector<std::u32string> lines = {U"川の小さいハンバーグ", U"ちょっとロボットが来た", U"入口でカレーを二人分"};
    const RenderedPage drawn = drawGothic(lines, 20);
    // Every column moved down by 0.04 rows per column: the lines fall by
    // about 2.3 degrees, more than a line's gap over the page's width.
    GreyImage tilted = drawn.image;
    const int32_t extra = static_cast<int32_t>(std::lround(tilted.width * 0.04)) + 1;
    tilted.height += extra;
    tilted.pixels.assign(static_cast<size_t>(tilted.width) * tilted.height, 255);
    for (int32_t x = 0; x < drawn.image.width; ++x) {
        const int32_t down = static_cast<int32_t>(std::lround(x * 0.04));
        for (int32_t y = 0; y < drawn.image.height; ++y) {
            tilted.pixels[static_cast<size_t>(y + down) * tilted.width + x] =
                drawn.image.pixels[static_cast<size_t>(y) * drawn.image.width + x];
        }
    }
    TruthRecogniser truth(drawn, 128);  // it knows no tilted glyph: every cell reads '?'
    const ReadPage read = readAt128(tilted, truth);
    ASSERT_EQ(read.lines.size(), lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        EXPECT_EQ(read.lines[l].chars.size(), lines[l].size()) << l;
        for (const ReadChar& c : read.lines[l].chars) {
            EXPECT_TRUE(c.box.top >= 0 && c.box.bottom <= tilted.height && c.box.left >= 0 &&
                        c.box.right <= tilted.width);
        }
    }
}

TEST(ReadPage, BoxesInWhichTheEngineFindsNoInkAreDropped) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderedPage page = drawGothic({U"今日は", U"晴れ"}, 40);
    // A blot of 4 x 4 pixels (too large for dust) in the gap between the
    // lines, and one in the line beside は: the engine's smoothing leaves
    // nothing of either, and it answers its empty-box code.
    GreyImage& g = page.image;
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            g.pixels[static_cast<size_t>(16 + 40 + 18 + y) * g.width + 60 + x] = 0;
            g.pixels[static_cast<size_t>(16 + 18 + y) * g.width + 16 + 3 * 40 + 10 + x] = 0;
        }
    }
    AdjustedTruth truth(page, 128, [](const PackedGlyph& glyph, CharGuess* guess) {
        if (guess->codes[0] == '?' && glyph.width <= 4 && glyph.height <= 4) answerEmpty(guess);
    });
    const ReadPage read = readAt128(g, truth);
    EXPECT_EQ(pageText(read), "今日は\n晴れ\n");
}

TEST(ReadPage, AHairlineBarTheEngineFindsEmptyIsKeptByItsLength) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // The engine's smoothing erases the thin bars of a light face: here it
    // answers its empty-box code for every box 4 pixels high or less. Between letters the
    // bar is still the hyphen; a line of a bar alone (a rule) is no line.
    const RenderedPage page = drawGothic({U"ＣＤ－ＲＯＭです", U"－"}, 40);
    AdjustedTruth truth(page, 128, [](const PackedGlyph& glyph, CharGuess* guess) {
        if (glyph.height <= 4) answerEmpty(guess);
    });
    const ReadPage read = readAt128(page.image, truth);
    EXPECT_EQ(pageText(read), "ＣＤ－ＲＯＭです\n");
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(read.lines[0].chars[2].guess.count, 0);
}

TEST(ReadPage, AHairlineHyphenIsNotMergedIntoTheLetterBesideIt) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // The hyphens are boxes the engine finds empty, and a letter merged
    // with one reads as that letter at a middling score (as "F-" reads Ｆ in
    // a light face): a box without ink must not make the merge the best cut.
    const RenderedPage page = drawGothic({U"UTF-8とUSB-Cの話"});
    AdjustedTruth truth(page, 128, [](const PackedGlyph& glyph, CharGuess* guess) {
        if (glyph.height <= 4) {
            answerEmpty(guess);
        } else if (guess->codes[0] == '?') {
            guess->scores[0] = 87;
        }
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "UTF-8とUSB-Cの話\n");
}

TEST(ReadPage, AHeadingFarLargerThanTheTextIsKept) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    // 大 at 200 px is five times the size of the text below it, but its ink
    // covers far more of its box than a frame's does.
    const RenderedPage heading = drawGothic({U"大"}, 16, 200);
    const RenderedPage page =
        combined(heading, drawGothic({U"今日は晴れ", U"雨のち曇り", U"明日も雨"}), 0, heading.image.height);
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "大\n今日は晴れ\n雨のち曇り\n明日も雨\n");
}

TEST(ReadPage, RubyIsSetApartFromTheTextItGlosses) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    for (const bool vertical : {false, true}) {
        RenderOptions o;
        o.fontPath = kGothic;
        o.vertical = vertical;
        o.pixelSize = 40;
        RenderedPage base;
        RenderedPage ruby;
        std::string error;
        ASSERT_TRUE(renderText({U"東京の大学"}, o, &base, &error)) << error;
        o.pixelSize = 18;
        ASSERT_TRUE(renderText({U"とうきょう"}, o, &ruby, &error)) << error;
        // The ruby 4 pixels above the line, or right of the column. Each う
        // of the column must stay whole: its dot and body together are longer
        // than the column is thick.
        const Box b = inkOf(base);
        const Box r = inkOf(ruby);
        const RenderedPage page = vertical ? combined(base, ruby, b.right + 4 - r.left, b.top - r.top)
                                           : combined(ruby, base, 0, r.bottom + 4 - b.top);
        TruthRecogniser truth(page, 128);
        ReadOptions options;
        options.vertical = vertical;
        options.threshold = 128;
        ReadPage read;
        ASSERT_EQ(readGreyPage(page.image, options, truth, &read), kPageOk);
        EXPECT_EQ(pageText(read), "東京の大学\n") << (vertical ? "vertical" : "horizontal");
        ASSERT_EQ(read.lines.size(), 2u);
        EXPECT_EQ(read.lines[0].rubyOf, 1);
        EXPECT_EQ(read.lines[0].chars.size(), 5u);
        EXPECT_EQ(read.lines[1].rubyOf, -1);
    }
}

TEST(ReadPage, RulesAndFramesAreNoText) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderedPage page = drawGothic({U"今日は晴れ", U"雨のち曇り"}, 40);
    // A rule two pixels thick across the gap between the lines, and a frame
    // one pixel wide around the whole page: read as characters, the rule
    // made a line of its own and the frame swallowed the page.
    GreyImage& g = page.image;
    auto ink = [&g](int32_t x, int32_t y) { g.pixels[static_cast<size_t>(y) * g.width + x] = 0; };
    const int32_t gapMiddle = (page.chars[4].ink.bottom + page.chars[5].ink.top) / 2;
    for (int32_t x = 8; x < g.width - 8; ++x) {
        ink(x, gapMiddle);
        ink(x, gapMiddle + 1);
    }
    for (int32_t x = 2; x < g.width - 2; ++x) {
        ink(x, 2);
        ink(x, g.height - 3);
    }
    for (int32_t y = 2; y < g.height - 2; ++y) {
        ink(2, y);
        ink(g.width - 3, y);
    }
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(g, truth)), "今日は晴れ\n雨のち曇り\n");
}

TEST(ReadPage, DustBetweenLinesAndCharactersIsDropped) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = 40;
    o.lineGap = 30;
    RenderedPage page;
    std::string error;
    const std::vector<std::u32string> lines = {U"今日は、晴れ。", U"が・ぱ"};
    ASSERT_TRUE(renderText(lines, o, &page, &error)) << error;
    // Specks of one and two pixels above and between the lines.
    GreyImage& g = page.image;
    for (int32_t x = 4; x < g.width; x += 23) {
        g.pixels[static_cast<size_t>(4) * g.width + x] = 0;
        const size_t between = static_cast<size_t>(16 + 40 + 15) * g.width + x;
        g.pixels[between] = 0;
        g.pixels[between + 1] = 0;
    }
    // And in the left margin beside each line, where they would make cells.
    for (int32_t y = 20; y < g.height - 10; y += 9) g.pixels[static_cast<size_t>(y) * g.width + 5] = 0;
    TruthRecogniser truth(page, 128);
    ReadOptions options;
    options.threshold = 128;
    ReadPage read;
    ASSERT_EQ(readGreyPage(g, options, truth, &read), kPageOk);
    EXPECT_EQ(pageText(read), "今日は、晴れ。\nが・ぱ\n");
}

// Specks of a scan larger than the page's dust, 3 x 3 and 4 x 4 pixels at
// 40 px, standing apart in a line (after its full stop, high and low) are
// no marks: smaller than any mark of Japanese text against the line's
// pitch. The marks themselves (、。・) and a Latin full stop keep their
// places, next to their characters.
TEST(ReadPage, SpecksStandingApartInALineAreDroppedAndMarksKept) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderedPage page = drawGothic({U"今日は、晴れ。", U"が・ぱ", U"file.txt です"}, 40);
    GreyImage& g = page.image;
    auto speck = [&](int32_t x, int32_t y, int32_t side) {
        for (int32_t dy = 0; dy < side; ++dy) {
            for (int32_t dx = 0; dx < side; ++dx) g.pixels[static_cast<size_t>(y + dy) * g.width + x + dx] = 0;
        }
    };
    const Box stop = page.chars[6].ink;  // 。
    const Box line = inkOf(page);
    speck(stop.right + 18, line.top + 4, 3);
    speck(stop.right + 26, stop.bottom - 4, 4);
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(g, truth)), "今日は、晴れ。\nが・ぱ\nfile.txt です\n");
}

// A dusty scan: rows of specks between the lines, more of them than
// characters. Counted as they come they pulled the typical size down to a
// speck's, so that none was small against it, and the rows read as lines of
// marks. The size stays the clean page's and the rows are dropped; the marks
// of the text (、。・) keep their places.
TEST(ReadPage, ManySpecksBetweenLinesKeepTheTypicalSizeAndMakeNoLine) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage clean = drawGothic({U"今日は、晴れ。", U"が・ぱ"}, 40);
    PagePieces cleanPieces;
    ASSERT_EQ(findPieces(binarise(clean.image, 128), &cleanPieces), kPageOk);
    RenderedPage page = clean;
    GreyImage& g = page.image;
    auto speck = [&](int32_t x, int32_t y, int32_t side) {
        for (int32_t dy = 0; dy < side; ++dy) {
            for (int32_t dx = 0; dx < side; ++dx) g.pixels[static_cast<size_t>(y + dy) * g.width + x + dx] = 0;
        }
    };
    const int32_t gapTop = page.chars[6].ink.bottom;  // under 。's line
    for (int32_t x = 6; x + 6 < g.width; x += 11) {
        speck(x, gapTop + 10, 3);
        speck(x + 4, gapTop + 20, 5);
    }
    PagePieces pieces;
    ASSERT_EQ(findPieces(binarise(g, 128), &pieces), kPageOk);
    EXPECT_NEAR(static_cast<double>(pieces.typical), static_cast<double>(cleanPieces.typical),
                cleanPieces.typical * 0.2);
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(g, truth)), "今日は、晴れ。\nが・ぱ\n");
}

TEST(ChooseLookalikes, LetterCaseBarLengthAndMarksBySizeAndPlace) {
    // Line 40 high at pitch 40; boxes in line coordinates. `others` are the
    // engine's runners-up, 10 behind the best.
    const LineMetrics metrics{Box{0, 0, 400, 40}, 40, false};
    const std::u16string marks = u"°。・";
    struct Case {
        const char* name;
        uint16_t engine;
        Box box;
        std::u16string others;
        uint16_t expected;
        int32_t mirrorOverlap = -1;
    };
    const Case cases[] = {
        {"x-height c is lower case", 'C', Box{0, 16, 18, 36}, u"", 'c'},
        {"cap-height C is upper case", 'c', Box{0, 6, 24, 36}, u"", 'C'},
        {"full-width o at x-height", 0xFF2F, Box{0, 16, 30, 36}, u"", 0xFF4F},
        {"short bar is a minus", 0x30FC, Box{0, 18, 16, 22}, marks, 0xFF0D},
        {"long bar stays long", 0x30FC, Box{0, 18, 36, 22}, u"", 0x30FC},
        {"long minus becomes the long vowel", 0xFF0D, Box{0, 18, 36, 22}, u"", 0x30FC},
        {"an underscore at mid-height is the long vowel", 0xFF3F, Box{0, 18, 36, 22}, u"", 0x30FC},
        {"an underscore at the bottom stays", 0xFF3F, Box{0, 35, 36, 39}, u"", 0xFF3F},
        {"a low ring is a full stop", 0x00B0, Box{0, 29, 10, 39}, marks, 0x3002},
        {"a high ring stays a degree sign", 0x00B0, Box{0, 1, 10, 11}, marks, 0x00B0},
        {"a mid-height dot is a middle dot", 0x3002, Box{0, 16, 8, 24}, marks, 0x30FB},
        {"a low ring read as a letter is a full stop", 0xFF2F, Box{0, 29, 10, 39}, marks, 0x3002},
        {"a low dot with no better candidate is a full stop", 0x30FB, Box{0, 29, 10, 39}, u"", 0x3002},
        {"a letter-sized ring stays a letter", 0xFF2F, Box{0, 8, 28, 38}, marks, 0xFF2F},
        {"a tiny low backslash is the ideographic comma", 0xFF3C, Box{0, 30, 8, 38}, u"", 0x3001},
        {"a tiny low bracket is the ideographic comma", 0x300D, Box{0, 31, 9, 39}, u"", 0x3001},
        {"a tiny low ring letter is a full stop", 0xFF2F, Box{0, 30, 9, 39}, u"", 0x3002},
        {"a low small kana stays", 0x3063, Box{0, 20, 18, 38}, u"", 0x3063},
        {"a tiny low mark the same mirrored is a full stop", 0x5DE5, Box{0, 29, 10, 39}, u"", 0x3002, 90},
        {"a low full stop of at most a fifth of the pitch is the comma", 0x3002, Box{0, 32, 6, 38}, u"", 0x3001, 90},
        {"and so is such a round mark read as something else", 0x5DE5, Box{0, 32, 7, 39}, u"", 0x3001, 90},
        {"a tiny low slanted ring is the ideographic comma", 0xFF2F, Box{0, 30, 8, 38}, u"", 0x3001, 30},
        {"a low dot with no better candidate but slanted ink is a comma", 0x30FB, Box{0, 34, 5, 39}, u"", 0x3001, 30},
    };
    for (const Case& c : cases) {
        std::vector<LineChar> chars(1);
        chars[0].lineSpaceBox = c.box;
        chars[0].mirrorOverlap = c.mirrorOverlap;
        CharGuess& g = chars[0].guess;
        g.codes[0] = c.engine;
        g.scores[0] = 30;
        g.count = 1;
        for (char16_t other : c.others) {
            if (other == c.engine) continue;
            g.codes[g.count] = other;
            g.scores[g.count++] = 40;
        }
        chooseLookalikes(chars, metrics);
        EXPECT_EQ(chars[0].code, c.expected) << c.name;
    }
}

TEST(ChooseLookalikes, SmallKanaSitLowAmongTheKanaAndKanjiNotTheDescendersOfLetters) {
    // 買った beside a Q whose tail reaches 3 pixels below the kana and kanji:
    // っ, 18 high with its foot on their baseline, is small all the same.
    const LineMetrics metrics{Box{0, 0, 110, 31}, 28, false};
    const std::vector<std::pair<char16_t, Box>> cells = {
        {u'買', Box{0, 0, 28, 28}}, {u'つ', Box{32, 9, 51, 27}}, {u'た', Box{58, 0, 84, 28}}, {u'Ｑ', Box{92, 2, 106, 31}}};
    std::vector<LineChar> chars;
    for (const auto& [code, box] : cells) {
        LineChar c;
        c.lineSpaceBox = box;
        c.guess.count = 1;
        c.guess.codes[0] = code;
        c.guess.scores[0] = 20;
        if (code == u'つ') {
            c.guess.codes[1] = u'っ';
            c.guess.scores[1] = 28;
            c.guess.count = 2;
        }
        chars.push_back(c);
    }
    chooseLookalikes(chars, metrics);
    EXPECT_EQ(chars[1].code, u'っ');
}

TEST(ChooseLookalikes, LettersCloseBehindAnotherAnswerBesideAWordAreTheLetters) {
    // Cells 20 apart (half-width beside a pitch of 40), capitals 30 high and
    // small letters 16 on a baseline at 36. `behind` is the runner-up and how
    // far behind it is.
    struct Cell {
        char16_t best;
        char16_t behind;
        int16_t gap;
        bool small;
    };
    auto choose = [](const std::vector<Cell>& cells) {
        const LineMetrics metrics{Box{0, 0, 400, 40}, 40, false};
        std::vector<LineChar> chars;
        for (size_t i = 0; i < cells.size(); ++i) {
            LineChar c;
            const int32_t x = static_cast<int32_t>(20 * i);
            c.lineSpaceBox = cells[i].small ? Box{x, 20, x + 14, 36} : Box{x, 6, x + 16, 36};
            c.guess.codes[0] = cells[i].best;
            c.guess.scores[0] = 30;
            c.guess.count = 1;
            if (cells[i].behind != 0) {
                c.guess.codes[1] = cells[i].behind;
                c.guess.scores[1] = static_cast<int16_t>(30 + cells[i].gap);
                c.guess.count = 2;
            }
            chars.push_back(c);
        }
        chooseLookalikes(chars, metrics);
        std::u16string got;
        for (const LineChar& c : chars) got.push_back(c.code);
        return got;
    };
    // "Zoom" read as Z。。皿 with o 8 and m 4 behind: the run beside Z.
    EXPECT_EQ(choose({{u'Ｚ', 0, 0, false}, {u'。', u'Ｏ', 8, true}, {u'。', u'Ｏ', 8, true}, {u'皿', u'ｍ', 4, true}}),
              u"Zoom");
    // A letter 12 behind is too far; one beside no word is not taken.
    EXPECT_EQ(choose({{u'Ｚ', 0, 0, false}, {u'皿', u'ｍ', 12, true}}), u"Z皿");
    EXPECT_EQ(choose({{u'東', 0, 0, false}, {u'皿', u'ｍ', 4, true}, {u'だ', 0, 0, false}}), u"東皿だ");
}

TEST(ChooseLookalikes, KanaOrKanjiByNeighbours) {
    const LineMetrics metrics{Box{0, 0, 400, 40}, 40, false};
    struct Case {
        std::u16string engine;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"口ボタン", u"ロボタン"},  // katakana neighbour (タ is itself a look-alike)
        {u"入ロ", u"入口"},          // kanji neighbour
        {u"ニ人", u"二人"},
        {u"力一ド", u"カード"},      // two look-alikes decided by the same neighbour
        {u"ら一めん", u"らーめん"},  // a long vowel after hiragana
        {u"ヘや", u"へや"},          // hiragana among hiragana
        {u"公園ヘ行く", u"公園へ行く"},  // and between kanji
        {u"ロ", u"ロ"},              // no neighbour: the engine's choice
    };
    for (const Case& c : cases) {
        std::vector<LineChar> chars(c.engine.size());
        for (size_t i = 0; i < c.engine.size(); ++i) {
            chars[i].lineSpaceBox = Box{static_cast<int32_t>(40 * i), 2, static_cast<int32_t>(40 * i + 36), 38};
            chars[i].guess.count = 1;
            chars[i].guess.codes[0] = c.engine[i];
        }
        chooseLookalikes(chars, metrics);
        std::u16string got;
        for (const LineChar& ch : chars) got.push_back(ch.code);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ChooseLookalikes, SmallLowMarkBetweenDigitsIsADecimalPointOrSeparator) {
    // "1" mark "0" at a pitch of 40; the digits and letters are 18 wide and
    // 32 high.
    const LineMetrics metrics{Box{0, 0, 400, 40}, 40, false};
    struct Case {
        const char* name;
        std::u16string engine;
        Box mark;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a round dot read as a full stop", u"１。０", Box{20, 33, 25, 38}, u"1.0"},
        {"a small comma read as the ideographic one", u"１、０", Box{20, 32, 23, 38}, u"1,0"},
        {"the ideographic comma of an enumeration stays", u"１、０", Box{19, 27, 29, 38}, u"１、０"},
        {"between letters a full stop", u"ｅ、ｔ", Box{20, 33, 25, 38}, u"e.t"},
        {"between a letter and a digit", u"ｐ、５", Box{20, 33, 25, 38}, u"p.5"},
        {"after kanji it stays", u"字、５", Box{20, 33, 25, 38}, u"字、５"},
        {"after a letter, before kana, a full stop", u"ｒ。で", Box{20, 33, 25, 38}, u"r.で"},
        {"after a digit, before kana, it stays", u"１。で", Box{19, 28, 29, 38}, u"１。で"},
    };
    for (const Case& c : cases) {
        std::vector<LineChar> chars(3);
        const uint16_t codes[3] = {c.engine[0], c.engine[1], c.engine[2]};
        const Box boxes[3] = {Box{0, 6, 18, 38}, c.mark, Box{30, 6, 48, 38}};
        for (int i = 0; i < 3; ++i) {
            chars[i].lineSpaceBox = boxes[i];
            chars[i].guess.count = 1;
            chars[i].guess.codes[0] = codes[i];
            chars[i].guess.scores[0] = 30;
        }
        chooseLookalikes(chars, metrics);
        std::u16string got;
        for (const LineChar& ch : chars) got.push_back(ch.code);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ChooseLookalikes, LoneLetterBesideKanjiIsHalfWidthByItsDistance) {
    // Ｂ then 棟 (ink 42 to 78, centre 60) at a pitch of 40: a half-width B's
    // ink is centred 30 before 棟's, a full-width one 40; a closing bracket
    // sits off the middle of its cell and is left alone.
    const LineMetrics metrics{Box{0, 0, 400, 40}, 40, false};
    struct Case {
        uint16_t engine;
        Box box;
        uint16_t expected;
    };
    const Case cases[] = {
        {0xFF22, Box{24, 6, 36, 38}, 'B'},
        {0xFF22, Box{8, 6, 32, 38}, 0xFF22},
        {0xFF09, Box{24, 2, 32, 38}, 0xFF09},
    };
    for (const Case& c : cases) {
        std::vector<LineChar> chars(2);
        chars[0].lineSpaceBox = c.box;
        chars[1].lineSpaceBox = Box{42, 2, 78, 38};
        chars[0].guess.count = chars[1].guess.count = 1;
        chars[0].guess.codes[0] = c.engine;
        chars[1].guess.codes[0] = 0x68DF;
        chooseLookalikes(chars, metrics);
        EXPECT_EQ(chars[0].code, c.expected) << c.box.left;
    }
}

TEST(ChooseLookalikes, LettersAmongKanaAndKanjiAreHalfWidthByTheLinesAdvance) {
    // 漢字の (centres 20, 60, 100), the letters, then を日本 (centres from
    // `after` on, 40 apart): kanji 36 wide at an advance of 40. The letters
    // are 20 high, so by their height alone (1.05 x 20 = 21) a run advancing
    // by 28 would count as full-width; and the pitch is taken as 48, against
    // which a lone full-width letter 40 from each side would look half-width.
    const LineMetrics metrics{Box{0, 0, 600, 40}, 48, false};
    struct Case {
        const char* name;
        std::u16string letters;
        std::vector<int32_t> centres;
        int32_t after;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a lone letter a space away from each side", u"Ｂ", {150}, 200, u"B"},
        {"a lone full-width letter a whole advance away", u"Ｂ", {140}, 180, u"Ｂ"},
        {"a lone letter spaced on one side only", u"Ｂ", {145}, 185, u"Ｂ"},
        {"a lone letter 0.75 of the advance from each side", u"Ｂ", {130}, 160, u"B"},
        {"a run advancing by 0.7", u"ＤＮＡ", {135, 163, 191}, 226, u"DNA"},
        {"a run advancing by the whole advance", u"ＤＮＡ", {140, 180, 220}, 260, u"ＤＮＡ"},
    };
    for (const Case& c : cases) {
        const std::u16string engine = u"漢字の" + c.letters + u"を日本";
        std::vector<int32_t> centres = {20, 60, 100};
        centres.insert(centres.end(), c.centres.begin(), c.centres.end());
        for (int32_t k = 0; k < 3; ++k) centres.push_back(c.after + 40 * k);
        std::vector<LineChar> chars(engine.size());
        for (size_t i = 0; i < engine.size(); ++i) {
            const bool letter = i >= 3 && i < 3 + c.letters.size();
            const int32_t half = letter ? 8 : 18;
            chars[i].lineSpaceBox = Box{centres[i] - half, letter ? 16 : 2, centres[i] + half, letter ? 36 : 38};
            chars[i].guess.count = 1;
            chars[i].guess.codes[0] = engine[i];
        }
        chooseLookalikes(chars, metrics);
        std::u16string got;
        for (size_t i = 3; i < 3 + c.letters.size(); ++i) got.push_back(chars[i].code);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ChooseLookalikes, ARingBesideALetterIsTheLetterUnlessItIsTiny) {
    // "l", a low ring, then a third cell, at a pitch of 40; the engine read
    // the ring as ｏ with 。 close behind.
    const LineMetrics metrics{Box{0, 0, 400, 40}, 40, false};
    struct Case {
        const char* name;
        uint16_t before;
        Box ring;
        uint16_t expected;
    };
    const Case cases[] = {
        {"an x-height ring after a letter", 0xFF4C, Box{14, 22, 28, 38}, 0xFF4F},
        {"a tiny ring after a letter", 0xFF4C, Box{14, 29, 24, 39}, 0x3002},
        {"an x-height ring after kanji", 0x5B57, Box{14, 22, 28, 38}, 0x3002},
    };
    for (const Case& c : cases) {
        std::vector<LineChar> chars(2);
        chars[0].lineSpaceBox = c.before == 0xFF4C ? Box{4, 6, 10, 38} : Box{0, 2, 12, 38};
        chars[0].guess.count = 1;
        chars[0].guess.codes[0] = c.before;
        chars[1].lineSpaceBox = c.ring;
        chars[1].guess.count = 2;
        chars[1].guess.codes[0] = 0xFF4F;
        chars[1].guess.scores[0] = 30;
        chars[1].guess.codes[1] = 0x3002;
        chars[1].guess.scores[1] = 40;
        chooseLookalikes(chars, metrics);
        const uint16_t got = chars[1].code == 'o' ? 0xFF4F : chars[1].code;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The engine's answers for a line, one cell per character, 40 pixels apart.
std::u16string chooseForLine(const std::u16string& engine, bool vertical) {
    const LineMetrics metrics{Box{0, 0, 400, 40}, 40, vertical};
    std::vector<LineChar> chars(engine.size());
    for (size_t i = 0; i < engine.size(); ++i) {
        chars[i].lineSpaceBox = Box{static_cast<int32_t>(40 * i), 2, static_cast<int32_t>(40 * i + 36), 38};
        chars[i].guess.count = 1;
        chars[i].guess.codes[0] = engine[i];
    }
    chooseLookalikes(chars, metrics);
    std::u16string got;
    for (const LineChar& ch : chars) got.push_back(ch.code);
    return got;
}

TEST(ChooseLookalikes, LettersDigitsAndKanjiOfOneShapeByNeighbours) {
    struct Case {
        std::u16string engine;
        std::u16string expected;
        bool vertical;
    };
    const Case cases[] = {
        {u"午前＋時", u"午前十時", false},      // a cross among kanji
        {u"３十４", u"３＋４", false},          // and between digits
        {u"大き＜", u"大きく", false},          // an angle after kana
        {u"Ｘくｙ", u"Ｘ＜ｙ", false},          // and between letters
        {u"２Ｏ２６年", u"２０２６年", false},  // a ring among digits
        {u"Ｒ０Ｍ", u"ＲＯＭ", false},          // and among capitals
        {u"Ｒ○Ｍ", u"ＲＯＭ", false},
        {u"Ｒ〇Ｍ", u"ＲＯＭ", false},          // the kanji zero too
        {u"Ｒ。Ｍ", u"ＲＯＭ", false},          // a letter-sized full stop between letters
        {u"、〇Ｌの", u"、ＯＬの", false},      // beside one letter
        {u"二〇二六年", u"二〇二六年", false},  // among kanji it stays
        {u"の０Ｓで", u"のＯＳで", false},      // a zero between kana and a letter
        {u"の１０月", u"の１０月", false},      // between kana and kanji it stays
        {u"Ａ｜技術", u"ＡＩ技術", false},      // a plain stroke after a capital
        {u"ＡＩｔ", u"Ａｌｔ", false},          // inside a word, before a small letter
        {u"ＡＩＸ", u"ＡＩＸ", false},
        {u"３０ｌ号", u"３０１号", false},      // and after a digit
        {u"ｌ０月", u"１０月", false},          // a stroke before a digit
        {u"東京｜大阪", u"東京｜大阪", false},  // among kanji: what the engine read
        {u"のＩさん", u"のＩさん", false},
        {u"のｌ階", u"の１階", false},          // but a small l is no word there
        {u"ｌ．０版", u"１．０版", false},      // a digit past a decimal point
        {u"とｌ＋ｌ＝２", u"と１＋１＝２", false},  // and in a sum
        {u"ｌ／０", u"ｌ／Ｏ", false},          // a ring past a slash: a letter
        {u"Ｉ／０の", u"Ｉ／Ｏの", false},
        {u"１／０", u"１／０", false},          // or a digit
        {u"ｌ／Ｏ", u"ｌ／Ｏ", false},          // a stroke does not look past it
        {u"ＣＤーＲＯＭ", u"ＣＤ－ＲＯＭ", false},  // a bar between letters is a hyphen
        {u"コーヒー", u"コーヒー", false},
        {u"十", u"十", false},                  // no neighbour: the engine's choice
        {u"Ａー技術", u"ＡＩ技術", true},       // vertical: the turned bar beside a capital
        {u"コーヒー", u"コーヒー", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseForLine(c.engine, c.vertical), c.expected) << (c.vertical ? "vertical" : "horizontal");
    }
}

// 一 drawn after kana and before a kanji is the numeral, not the long vowel
// mark ("で一番" came out "でー番", "コーヒー一杯" "コーヒーー杯"); a long
// vowel mark after katakana before a kanji stays ("コピー機"). The truth
// recogniser, like the engine, answers 一 for both bars.
TEST(ReadPage, TheNumeralOneAfterKanaBeforeAKanjiStaysOne) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"で一番", U"コーヒー一杯", U"コピー機", U"らーめん"}, 20);
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "で一番\nコーヒー一杯\nコピー機\nらーめん\n");
}

// A full-width colon after a kanji and before half-width digits stays full
// width, without a space ("価格：1,980円" came out "価格 :1,980円"); a
// half-width one in a run of digits stays half-width ("10:30").
TEST(ReadPage, AFullWidthColonBeforeDigitsStaysFullWidth) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"価格：1,980円", U"朝10:30発"}, 20);
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "価格：1,980円\n朝10:30発\n");
}

// At 16 px the engine may read the digit 1 as a prime ′ ("′月′日"): a mark
// of the top of the line as tall as a digit is the stroke it looks like,
// the candidate that is one or else １, and among kanji the digit.
TEST(ReadPage, APrimeAsTallAsADigitIsTheDigitOne) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"1月1日"}, 0, 16);
    for (const bool strokeBehind : {true, false}) {
        AdjustedTruth engine(page, 128, [strokeBehind](const PackedGlyph&, CharGuess* g) {
            if (g->codes[0] != 0xFF11) return;
            g->codes[0] = 0x2032;  // ′
            g->codes[1] = strokeBehind ? 0xFF11 : 0x2019;
            g->scores[1] = 45;
            g->count = 2;
        });
        // Full-width: at 16 px the line's ink is 13 pixels high, and the
        // lone digit's width is judged against that pitch.
        EXPECT_EQ(pageText(readAt128(page.image, engine)), "１月１日\n") << strokeBehind;
    }
}

// In a column the long vowel mark is an upright stroke, and the engine may
// read it as l, I or a closing bracket (ー came out 1, I, l or ]): beside
// katakana, or after hiragana, such a thin cell is the long vowel mark; a 1
// stays, and so does a real closing bracket after katakana.
TEST(ReadPage, AStrokeBesideKatakanaInAColumnIsTheLongVowelMark) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderOptions o;
    o.fontPath = kGothic;
    o.vertical = true;
    o.pixelSize = 40;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"コーヒー", U"らーめん", U"第1章", U"を1インチ", U"「パン」"}, o, &page, &error)) << error;
    const uint16_t strokes[] = {0xFF4C, 0xFF29, 0xFF3D, 0x300D};  // ｌ Ｉ ］ 」
    for (const uint16_t stroke : strokes) {
        AdjustedTruth engine(page, 128, [stroke](const PackedGlyph&, CharGuess* g) {
            if (g->codes[0] == 0x4E00) g->codes[0] = stroke;  // the truth answers 一 for ー
        });
        ReadOptions options;
        options.threshold = 128;
        options.vertical = true;
        ReadPage read;
        ASSERT_EQ(readGreyPage(page.image, options, engine, &read), kPageOk);
        EXPECT_EQ(pageText(read), "コーヒー\nらーめん\n第１章\nを１インチ\n「パン」\n") << stroke;
    }
}

// A face without vertical forms sets every glyph of a column as horizontal
// text has it (ー flat, small kana low and left in their cells, the dots of
// … across, parentheses upright: Hanazono Mincho's ー and small kana and VL
// Gothic's … and parentheses as Pillow sets them), and the engine, which in
// vertical text
// offers the turned brackets for a flat glyph and no upright ones, reads
// ー as 」, … as 一 and the parentheses as く and ＞: the column's geometry
// reads them back, and the small kana by their size.
TEST(ReadPage, AColumnWithoutVerticalFormsIsReadByItsGeometry) {
    if (!exists(kMincho)) GTEST_SKIP() << "IPA Mincho not installed";
    RenderOptions o;
    o.fontPath = kMincho;
    o.vertical = true;
    o.verticalForms = false;
    o.pixelSize = 32;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"ちょっと待ってね", U"キャッチボールの", U"コーヒー（熱い）…", U"漢字ァィゥェォ漢字ャュョ", U"漢字ぁぃぅぇぉ漢字ゃゅょ", U"漢字アイウエオ漢字ヤユヨ", U"漢字あいうえお漢字やゆよ"}, o, &page, &error)) << error;
    AdjustedTruth engine(page, 128, [](const PackedGlyph&, CharGuess* g) {
        if (g->codes[0] == 0x4E00) g->codes[0] = 0x300D;  // the truth answers 一 for ー
        if (g->codes[0] == 0xFF08) g->codes[0] = 0x304F;
        if (g->codes[0] == 0xFF09) g->codes[0] = 0xFF1E;
        if (g->codes[0] == 0x2026) g->codes[0] = 0x4E00;
    });
    ReadOptions options;
    options.threshold = 128;
    options.vertical = true;
    ReadPage read;
    ASSERT_EQ(readGreyPage(page.image, options, engine, &read), kPageOk);
    EXPECT_EQ(pageText(read), "ちょっと待ってね\nキャッチボールの\nコーヒー（熱い）…\n漢字ァィゥェォ漢字ャュョ\n"
                              "漢字ぁぃぅぇぉ漢字ゃゅょ\n漢字アイウエオ漢字ヤユヨ\n漢字あいうえお漢字やゆよ\n");
}

// Latin marks set upright in a column, as a face without vertical forms of
// them sets them (VL Gothic's ． and －): the full stop at the foot of its
// cell's left side, which the engine reads as the middle dot, and the
// hyphen a hairline across the column, which it finds empty (drawn as the
// ASCII one: IPA Mincho's full-width hyphen is as long as the long vowel
// mark).
TEST(ReadPage, LatinMarksSetUprightInAColumnAreKeptByTheirPlace) {
    if (!exists(kMincho)) GTEST_SKIP() << "IPA Mincho not installed";
    RenderOptions o;
    o.fontPath = kMincho;
    o.vertical = true;
    o.verticalForms = false;
    o.pixelSize = 32;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"２．２．取り消しの例", U"挿入-メディア-スキャン"}, o, &page, &error)) << error;
    AdjustedTruth engine(page, 128, [](const PackedGlyph& glyph, CharGuess* g) {
        if (g->codes[0] == 0xFF0E) g->codes[0] = 0x30FB;
        if (glyph.height <= 4 && glyph.width > 8) answerEmpty(g);
    });
    ReadOptions options;
    options.threshold = 128;
    options.vertical = true;
    ReadPage read;
    ASSERT_EQ(readGreyPage(page.image, options, engine, &read), kPageOk);
    EXPECT_EQ(pageText(read), "２．２．取り消しの例\n挿入－メディア－スキャン\n");
}

// An underscore lies at the foot of the kanji beside it, a hyphen at
// mid-height; the engine reads both as the same bar.
TEST(ReadPage, ABarBelowTheLineIsAnUnderscore) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"関数ISEVEN_ADDとfoo-barを使う"});
    AdjustedTruth truth(page, 128, [](const PackedGlyph&, CharGuess* g) {
        if (g->codes[0] == '_' || g->codes[0] == 0xFF3F) g->codes[0] = 0xFF0D;
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "関数ISEVEN_ADDとfoo-barを使う\n");
}

// A list's bullet, larger than the middle dot, opens its line before a gap;
// the engine, which has no bullet, reads it as the middle dot. A middle
// dot between words stays one.
TEST(ReadPage, ABulletOpeningALineIsABullet) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawGothic({U"•　項目を選びます", U"• 設定・変更を行う", U"・日本の首都"}, 16);
    AdjustedTruth truth(page, 128, [](const PackedGlyph&, CharGuess* g) {
        if (g->codes[0] == 0x2022) g->codes[0] = 0x30FB;
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "•項目を選びます\n•設定・変更を行う\n・日本の首都\n");
}

// VL Gothic's bullet is of a middle dot's size, too small for the engine at
// this size (no answers); its en dash reads as a hyphen. A blot of the
// bullet's size in the margin before a paragraph's line is a speck.
TEST(ReadPage, SmallBulletsEnDashesAndAMarginSpeck) {
    const char kVlGothic[] = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
    if (!exists(kVlGothic)) GTEST_SKIP() << "VL Gothic not installed";
    RenderOptions o;
    o.fontPath = kVlGothic;
    o.pixelSize = 32;
    o.margin = 64;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"本文の行です", U"•　項目を選ぶ", U"•　19–25の値", U"本文の行です"}, o, &page, &error)) << error;
    const RenderedChar first = page.chars.front();
    const int32_t middle = (first.ink.top + first.ink.bottom) / 2;
    for (int32_t y = middle - 3; y < middle + 3; ++y) {
        for (int32_t x = first.ink.left - 40; x < first.ink.left - 34; ++x) {
            page.image.pixels[static_cast<size_t>(y) * page.image.width + x] = 0;
        }
    }
    AdjustedTruth truth(page, 128, [](const PackedGlyph&, CharGuess* g) {
        if (g->codes[0] == 0x2022 || g->codes[0] == '?') {  // the bullet, and the blot that is no glyph
            g->count = 1;
            g->codes[0] = 0x0020;
            g->scores[0] = 254;
        }
        if (g->codes[0] == 0x2013) g->codes[0] = 0xFF0D;
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "本文の行です\n•項目を選ぶ\n•19–25の値\n本文の行です\n");
}

// At 20 px 。 and 、 are of one size; the ring of the full stop encloses
// paper, the comma's stroke does not.
TEST(ReadPage, ALowRingIsAFullStopAndACommaStays) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = 20;
    RenderedPage page;
    std::string error;
    ASSERT_TRUE(renderText({U"されます。次に、選ぶ"}, o, &page, &error)) << error;
    AdjustedTruth truth(page, 128, [](const PackedGlyph&, CharGuess* g) {
        if (g->codes[0] == 0x3002) g->codes[0] = 0x3001;
    });
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "されます。次に、選ぶ\n");
}

// A speck of a scan above one character joins its cell and stretches the
// line: the full-size kana beside it must not turn small (い→ぃ, あ→ぁ,
// や→ゃ came out so on dusty scans). The speck is drawn 3 pixels above 漢
// and is part of its cell, as the engine still reads 漢 with it.
TEST(ReadPage, ASpeckAboveOneCharacterDoesNotMakeTheKanaSmall) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    RenderedPage page = drawGothic({U"あいやの漢字です"});
    for (RenderedChar& c : page.chars) {
        if (c.code != U'漢') continue;
        const Box speck{c.ink.left + 10, c.ink.top - 7, c.ink.left + 14, c.ink.top - 3};
        for (int32_t y = speck.top; y < speck.bottom; ++y) {
            for (int32_t x = speck.left; x < speck.right; ++x) page.image.pixels[static_cast<size_t>(y) * page.image.width + x] = 0;
        }
        c.ink = c.ink.united(speck);
    }
    TruthRecogniser truth(page, 128);
    EXPECT_EQ(pageText(readAt128(page.image, truth)), "あいやの漢字です\n");
}

TEST(ReadPage, BlankAndOversizedPagesAreRefused) {
    GreyImage white;
    white.width = 50;
    white.height = 20;
    white.pixels.assign(1000, 255);
    const RenderedPage nothing;
    TruthRecogniser none(nothing, 128);
    ReadPage read;
    EXPECT_EQ(readGreyPage(white, ReadOptions{}, none, &read), kPageBlank);
    EXPECT_EQ(none.calls, 0);
    EXPECT_EQ(checkPageSize(kMaxSide, kMaxPixels / kMaxSide), kPageOk);
    EXPECT_EQ(checkPageSize(kMaxSide + 1, 10), kPageTooLarge);
    EXPECT_EQ(checkPageSize(20000, 20000), kPageTooLarge);
}

// Pages with ink but no text say what they hold, and none reaches the
// recogniser: 1-pixel stripes (a page of rules, once called blank), an
// all-ink page (a threshold above every grey), a checkerboard of more runs
// than the budget, and a ruled box around nothing.
TEST(ReadPage, PagesOfInkWithoutTextSayWhatTheyHold) {
    auto page = [](int32_t width, int32_t height, auto ink) {
        GreyImage g;
        g.width = width;
        g.height = height;
        g.pixels.resize(static_cast<size_t>(width) * height);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) g.pixels[static_cast<size_t>(y) * width + x] = ink(x, y) ? 0 : 255;
        }
        return g;
    };
    const int32_t side = 2900;  // a checkerboard of side² runs on 2 side x side, beyond kMaxRuns
    static_assert(int64_t{side} * side > kMaxRuns, "the checkerboard exceeds the budget");
    struct Case {
        const char* name;
        GreyImage grey;
        int32_t threshold;
        int32_t expected;
    };
    const Case cases[] = {
        {"stripes", page(3000, 500, [](int32_t, int32_t y) { return y % 2 == 0; }), -1, kPageOnlyRules},
        {"vertical stripes", page(500, 600, [](int32_t x, int32_t) { return x % 3 == 0; }), -1, kPageOnlyRules},
        {"all ink at 256", page(64, 40, [](int32_t x, int32_t) { return x < 10; }), 256, kPageAllInk},
        {"checkerboard", page(side * 2, side, [](int32_t x, int32_t y) { return (x + y) % 2 == 0; }), -1,
         kPageFragmented},
        {"empty frame", page(400, 300, [](int32_t x, int32_t y) {
             return (x >= 10 && x < 390 && (y == 10 || y == 289)) || (y >= 10 && y < 290 && (x == 10 || x == 389));
         }), -1, kPageOnlyRules},
    };
    for (const Case& c : cases) {
        const RenderedPage nothing;
        TruthRecogniser none(nothing, 128);
        ReadOptions options;
        options.threshold = c.threshold;
        ReadPage read;
        EXPECT_EQ(readGreyPage(c.grey, options, none, &read), c.expected) << c.name;
        EXPECT_EQ(none.calls, 0) << c.name;
    }
}

TEST(ReadPage, RecogniserFailureIsReported) {
    struct Failing : CharRecogniser {
        int32_t recognise(const PackedGlyph&, bool, CharGuess*) override { return 4; }
    } failing;
    const GreyImage g = greyFromArt({"......", ".##...", ".##...", "......"});
    ReadPage read;
    EXPECT_EQ(readGreyPage(g, ReadOptions{}, failing, &read), 4);
}

}  // namespace
}  // namespace nokari::page
