// denoise_test.cpp - the binarise stage on noisy and unevenly lit pages:
// the noise and paper rules, the speck cleanup, and drawn pages read through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "binarise.h"
#include "denoise.h"
#include "ink_art.h"
#include "page_reader.h"
#include "text.h"
#include "text_render.h"
#include "truth_recogniser.h"
#include "uneven_paper.h"

namespace nokari::page {
namespace {

using testing::inkFromArt;

using testing::TruthRecogniser;

const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

bool exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

GreyImage greyOf(const InkImage& ink) {
    GreyImage g;
    g.width = ink.width;
    g.height = ink.height;
    for (uint8_t v : ink.pixels) g.pixels.push_back(v != 0 ? 0 : 255);
    return g;
}

RenderedPage drawnPage(bool binary) {
    RenderOptions o;
    o.fontPath = kGothic;
    o.pixelSize = 32;
    o.binary = binary;
    std::vector<std::u32string> lines = {U"設定した画面の表示を確認します", U"次の項目を選ぶと変更できます"};
    RenderedPage page;
    std::string error;
    EXPECT_TRUE(renderText(lines, o, &page, &error)) << error;
    return page;
}

std::string readOf(const GreyImage& grey, const RenderedPage& truthPage) {
    TruthRecogniser truth(truthPage, 128);
    ReadOptions options;  // Otsu's threshold, as a scan is read
    ReadPage read;
    EXPECT_EQ(readGreyPage(grey, options, truth, &read), kPageOk);
    return pageText(read);
}

// A small generator of its own, so the noise is the same everywhere.
struct Lcg {
    uint32_t state;
    uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

TEST(NoiseRules, ChooseTheCleanupByFarSpecksAndGrain) {
    const GreyImage twoLevels = greyOf(inkFromArt({"#...", "...."}));
    const GreyImage grey{4, 2, {0, 255, 128, 255, 255, 255, 255, 255}};
    struct Row {
        const char* what;
        NoiseEstimate noise;
        const GreyImage* page;
        Cleanup want;
        const char* rule;
    };
    // area 1 000 000: 40 far specks per 100 000 pixels are 400.
    const Row rows[] = {
        {"no lone pixel", {1000000, 80000, 0, 0}, &twoLevels, Cleanup::kNone, nullptr},
        {"speckled 1-bit", {1000000, 80000, 500, 400}, &twoLevels, Cleanup::kClearSpecks, "speckled 1-bit page"},
        {"one far speck short", {1000000, 80000, 500, 399}, &twoLevels, Cleanup::kNone, nullptr},
        {"far specks on a small page, too few", {100000, 8000, 63, 63}, &twoLevels, Cleanup::kNone, nullptr},
        {"far specks on a small page, just enough", {100000, 8000, 64, 64}, &twoLevels, Cleanup::kClearSpecks,
         "speckled 1-bit page"},
        {"grain of a 1-bit page with specks near strokes", {1000000, 80000, 1600, 300}, &twoLevels,
         Cleanup::kSmoothGrain, "grainy page"},
        {"far specks on a grey page are grain", {1000000, 80000, 1600, 1600}, &grey, Cleanup::kSmoothGrain,
         "grainy page"},
        {"far specks on a grey page, too few for grain", {1000000, 80000, 1599, 1599}, &grey, Cleanup::kNone,
         nullptr},
    };
    for (const Row& r : rows) {
        const char* rule = "unset";
        EXPECT_EQ(chooseCleanup(r.noise, *r.page, &rule), r.want) << r.what;
        if (r.rule == nullptr) {
            EXPECT_EQ(rule, nullptr) << r.what;
        } else {
            ASSERT_NE(rule, nullptr) << r.what;
            EXPECT_STREQ(rule, r.rule) << r.what;
        }
    }
    EXPECT_TRUE(hasTwoLevels(twoLevels));
    EXPECT_FALSE(hasTwoLevels(grey));
}

TEST(PaperRules, OnlyPaperThatDarkensGraduallyIsFlattened) {
    struct Row {
        const char* what;
        PaperSpread spread;  // range, step, darkest
        bool uneven;
        const char* rule;
    };
    const Row rows[] = {
        {"white paper", {0, 0, 255}, false, "paper of one level"},
        {"nearly even", {19, 5, 230}, false, "paper of one level"},
        {"a gradient and a shadow", {70, 9, 180}, true, "paper darkens gradually"},
        {"light only just uneven", {20, 10, 200}, true, "paper darkens gradually"},
        {"a page printed light on dark", {255, 255, 0}, false, "a tile too dark for paper"},
        {"a dark corner below paper", {160, 12, 95}, false, "a tile too dark for paper"},
        {"the darkest paper", {100, 12, 96}, true, "paper darkens gradually"},
        {"a dark band: one step", {28, 28, 227}, false, "levels jump between tiles"},
        {"steps too large", {120, 17, 130}, false, "levels jump between tiles"},
        {"range of fewer than two steps", {30, 16, 200}, false, "levels jump between tiles"},
    };
    for (const Row& r : rows) {
        const char* rule = nullptr;
        EXPECT_EQ(paperIsUneven(r.spread, &rule), r.uneven) << r.what;
        ASSERT_NE(rule, nullptr) << r.what;
        EXPECT_STREQ(rule, r.rule) << r.what;
    }
}

TEST(PaperRules, FlatteningDividesByTheLevelBetweenTileCentres) {
    // Two tiles side by side, of levels 128 and 255, over a page of grey 128
    // 8 pixels wide: their centres fall between pixels 1 and 2 and between
    // 5 and 6; outside them the level stays the outer tile's.
    PaperLevels paper;
    paper.columns = 2;
    paper.rows = 1;
    paper.level = {128, 255};
    const GreyImage grey{8, 2, std::vector<uint8_t>(16, 128)};
    const GreyImage flat = flattenPaper(grey, paper);
    // Levels 128, 128, 143.9, 175.6, 207.4, 239.1, 255, 255 (an eighth, three
    // eighths ... of the way); 128 * 255 / level, rounded.
    const std::vector<uint8_t> row = {255, 255, 227, 186, 157, 136, 128, 128};
    for (int32_t y = 0; y < 2; ++y) {
        EXPECT_EQ(std::vector<uint8_t>(flat.pixels.begin() + 8 * y, flat.pixels.begin() + 8 * y + 8), row) << y;
    }
}

TEST(PaperRules, ATilesLevelIsItsPaperThoughInkCoversMostOfIt) {
    // Two tiles of 32 x 32: the left one ink (grey 30) on its top 24 rows
    // and paper of 200 below, the right one paper of 240 with ink on every
    // third row.
    GreyImage g{64, 32, std::vector<uint8_t>(64 * 32)};
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 64; ++x) {
            const bool ink = x < 32 ? y < 24 : y % 3 == 0;
            g.pixels[static_cast<size_t>(y) * 64 + x] = ink ? 30 : x < 32 ? 200 : 240;
        }
    }
    const PaperLevels paper = estimatePaper(g);
    ASSERT_EQ(paper.columns, 2);
    ASSERT_EQ(paper.rows, 1);
    EXPECT_EQ(paper.at(0, 0), 200);
    EXPECT_EQ(paper.at(1, 0), 240);
}

TEST(Denoise, LoneSpecksGoPinHolesFillAndHairlinesStay) {
    InkImage ink = inkFromArt({
        "..........................",
        ".#......#####.............",  // a lone speck; a bar with a pin hole
        "........#####....#.#......",  // two pixels with a one-pixel gap
        "........##.##.............",
        "........#####..#######.#..",  // a hairline; a speck beside it, apart
        "........#####.............",
        "...#.#....................",  // two specks two apart: both lone
        "..........................",
    });
    const NoiseEstimate noise = estimateNoise(ink);
    EXPECT_EQ(noise.area, 26 * 8);
    EXPECT_EQ(noise.ink, 1 + 24 + 2 + 7 + 1 + 2);
    EXPECT_EQ(noise.lone, 6);
    // Far from all other ink: (1, 1) only; the others have ink two away.
    EXPECT_EQ(noise.farLone, 1);
    EXPECT_EQ(clearSpecksAndPinholes(ink), 7);
    const InkImage want = inkFromArt({
        "..........................",
        "........#####.............",
        "........#####.............",
        "........#####.............",
        "........#####..#######....",
        "........#####.............",
        "..........................",
        "..........................",
    });
    EXPECT_EQ(ink.pixels, want.pixels);
}

// Salt and pepper on a 1-bit page: specks on the paper, pin holes inside
// strokes. The page keeps its strokes exactly and reads as drawn.
TEST(Denoise, ASpeckledOneBitPageReadsRight) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawnPage(true);
    const InkImage clean = binarise(page.image, 128);
    InkImage noisy = clean;
    Lcg lcg{20270101};
    const int32_t w = clean.width;
    int32_t specks = 0;
    int32_t holes = 0;
    for (int32_t y = 2; y + 2 < clean.height; ++y) {
        for (int32_t x = 2; x + 2 < w; ++x) {
            // Specks on 0.6 % of the paper, holes in 15 % of the solid ink.
            const uint32_t draw = lcg.next() % 1000;
            if (draw >= 150) continue;
            const size_t i = static_cast<size_t>(y) * w + x;
            bool blank = true;
            bool solid = clean.pixels[i] != 0;
            for (int32_t dy = -2; dy <= 2; ++dy) {
                for (int32_t dx = -2; dx <= 2; ++dx) {
                    const size_t j = static_cast<size_t>(y + dy) * w + x + dx;
                    blank = blank && noisy.pixels[j] == 0;
                    const bool near = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1;
                    if (near) solid = solid && clean.pixels[j] != 0 && noisy.pixels[j] != 0;
                }
            }
            if (blank && draw < 6) {
                noisy.pixels[i] = 1;
                ++specks;
            } else if (solid) {
                noisy.pixels[i] = 0;
                ++holes;
            }
        }
    }
    ASSERT_GT(specks, 200);
    ASSERT_GT(holes, 20);
    // The drawn page has no lone pixel or pin hole of its own.
    InkImage drawn = clean;
    ASSERT_EQ(clearSpecksAndPinholes(drawn), 0);
    const GreyImage scan = greyOf(noisy);
    const BinarisedPage b = binarisePage(scan, -1);
    EXPECT_EQ(b.ink.pixels, clean.pixels);
    EXPECT_EQ(readOf(scan, page), "設定した画面の表示を確認します\n次の項目を選ぶと変更できます\n");
}

// Paper from white down to grey 130 across the page, ink at grey 80: one
// threshold over the page takes the dark end of the paper for ink.
TEST(Denoise, APageWhosePaperDarkensReadsRight) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    const RenderedPage page = drawnPage(true);
    GreyImage lit = page.image;
    for (int32_t y = 0; y < lit.height; ++y) {
        for (int32_t x = 0; x < lit.width; ++x) {
            uint8_t& v = lit.pixels[static_cast<size_t>(y) * lit.width + x];
            const int32_t paper = 255 - 125 * x / (lit.width - 1);
            v = static_cast<uint8_t>(v < 128 ? 80 : paper);
        }
    }
    const char* rule = nullptr;
    ASSERT_TRUE(paperIsUneven(paperSpread(estimatePaper(lit)), &rule)) << rule;
    EXPECT_EQ(binarisePage(lit, -1).ink.pixels, binarise(page.image, 128).pixels);
    EXPECT_EQ(readOf(lit, page), "設定した画面の表示を確認します\n次の項目を選ぶと変更できます\n");
    // A threshold given is the page's own grey level: no flattening.
    EXPECT_EQ(binarisePage(lit, 200).ink.pixels, binarise(lit, 200).pixels);
}

// A blank sheet under uneven light, bare or with grain, flattens to paper:
// no threshold of it is ink, so it is a blank page, not a page of specks.
TEST(Denoise, ABlankSheetUnderUnevenLightIsBlank) {
    for (const int32_t grain : {0, 24}) {
        GreyImage sheet{600, 400, std::vector<uint8_t>(600 * 400)};
        Lcg lcg{7};
        for (int32_t y = 0; y < sheet.height; ++y) {
            for (int32_t x = 0; x < sheet.width; ++x) {
                const int32_t noise = grain == 0 ? 0 : static_cast<int32_t>(lcg.next() >> 16) % (2 * grain + 1) - grain;
                const int32_t v = 230 - 100 * x / 599 + noise;  // 106 .. 254
                sheet.pixels[static_cast<size_t>(y) * 600 + x] = static_cast<uint8_t>(v);
            }
        }
        ASSERT_TRUE(paperIsUneven(paperSpread(estimatePaper(sheet)))) << grain;
        const BinarisedPage b = binarisePage(sheet, -1);
        EXPECT_EQ(b.threshold, -1) << grain;
        EXPECT_TRUE(b.ink.pixels.empty()) << grain;
        const RenderedPage nothing;
        TruthRecogniser none(nothing, 128);
        ReadPage read;
        EXPECT_EQ(readGreyPage(sheet, ReadOptions{}, none, &read), kPageBlank) << grain;
    }
}

// Clean pages meet neither gate: the ink is Otsu's, byte for byte.
TEST(Denoise, CleanPagesKeepOtsusInk) {
    if (!exists(kGothic)) GTEST_SKIP() << "IPA Gothic not installed";
    for (const bool binary : {false, true}) {
        const RenderedPage page = drawnPage(binary);
        const int32_t otsu = otsuThreshold(page.image);
        const BinarisedPage b = binarisePage(page.image, -1);
        EXPECT_EQ(b.threshold, otsu) << binary;
        EXPECT_EQ(b.ink.pixels, binarise(page.image, otsu).pixels) << binary;
        EXPECT_FALSE(paperIsUneven(paperSpread(estimatePaper(page.image)))) << binary;
        EXPECT_EQ(chooseCleanup(estimateNoise(b.ink), page.image), Cleanup::kNone) << binary;
    }
}

}  // namespace
}  // namespace nokari::page
