// stroke_weight_test.cpp - the width of a page's strokes, the rules that
// keep a page's weight, drawn lines blurred and thresholded light, and the
// ink made one pixel bolder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "binarise.h"
#include "ink_art.h"
#include "lines.h"
#include "page_status.h"
#include "pieces.h"
#include "stroke_weight.h"
#include "text_render.h"

namespace nokari::page {
namespace {

using testing::inkFromArt;

const char kGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char kMincho[] = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

StrokeWeight weightOf(int64_t runs, double width, int64_t whole, int64_t thickness) {
    StrokeWeight w;
    w.runs = runs;
    w.meanWidth = width;
    w.whole = whole;
    w.lineThickness = thickness;
    return w;
}

TEST(StrokeWeight, EachKeepWeightRuleDecidesItsRows) {
    struct Row {
        const char* rule;  // the rule that keeps the weight; null: made bolder
        StrokeWeight weight;
    };
    // Measured on 24 px pages: a light scan of a Mincho (threads 1.75 px
    // wide, whole characters 14 px in lines 21 px thick), the same Mincho
    // printed (2.1 px, 20 px of 22), a Gothic scanned light (2.7 px).
    const Row rows[] = {
        {nullptr, weightOf(9000, 1.75, 14, 21)},
        {"few strokes", weightOf(150, 1.75, 14, 21)},
        {"few strokes", weightOf(9000, 1.75, 0, 21)},
        {"few strokes", weightOf(9000, 1.75, 14, 0)},
        {"strokes not thin", weightOf(9000, 2.7, 14, 21)},
        {"characters whole", weightOf(9000, 2.1, 20, 22)},
        // At the bounds: thin at 0.14 of a whole character, broken at 0.71
        // of the line's thickness (40 of 57 is 0.702, 40 of 56 is 0.714).
        {nullptr, weightOf(9000, 0.14 * 40, 40, 57)},
        {"strokes not thin", weightOf(9000, 0.15 * 40, 40, 57)},
        {"characters whole", weightOf(9000, 0.14 * 40, 40, 56)},
    };
    for (const Row& row : rows) {
        const char* rule = keepWeightRule(row.weight);
        EXPECT_STREQ(rule, row.rule) << row.weight.meanWidth << " px of " << row.weight.whole << " in "
                                     << row.weight.lineThickness;
    }
    const std::vector<const char*> names = keepWeightRuleNames();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"few strokes", "strokes not thin", "characters whole"}));
}

TEST(StrokeWeight, StrokesAreMeasuredAcrossThePagesRowsAndSpecksAreLeftOut) {
    // In oriented coordinates: a bar 3 wide and 8 long down the rows and a
    // bar 2 thick and 10 long along them; then a piece of 3 pixels.
    const InkImage ink = inkFromArt({
        "###.............",
        "###...##########",
        "###...##########",
        "###.............",
        "###.............",
        "###.............",
        "###.............",
        "###.............",
    });
    PagePieces pieces;
    ASSERT_EQ(findPieces(ink, &pieces), kPageOk);
    Component dots;
    dots.box = Box{14, 5, 15, 8};
    dots.runs = {{5, 14, 15}, {6, 14, 15}, {7, 14, 15}};
    dots.pixelCount = 3;
    pieces.components.push_back(dots);
    pieces.whole = 12;  // pieces of (12 / 6)^2 = 4 pixels or more are measured
    // Horizontal text: the oriented rows are the page's; the upright bar
    // measures 3 (8 runs), the flat one 10 (2 runs): 44 pixels in 10 runs.
    const StrokeWeight across = strokeWeightOf(pieces, {}, false);
    EXPECT_EQ(across.runs, 10);
    EXPECT_DOUBLE_EQ(across.meanWidth, 4.4);
    // Vertical text: the oriented columns are the page's rows; the upright
    // bar measures 8 (3 runs), the flat one 2 (10 runs).
    const StrokeWeight down = strokeWeightOf(pieces, {}, true);
    EXPECT_EQ(down.runs, 13);
    EXPECT_DOUBLE_EQ(down.meanWidth, 44.0 / 13.0);
    EXPECT_EQ(down.lineThickness, 0);
    TextLine a;
    a.box = Box{0, 0, 10, 20};
    TextLine b;
    b.box = Box{0, 30, 10, 52};
    TextLine c;
    c.box = Box{0, 60, 10, 81};
    EXPECT_EQ(strokeWeightOf(pieces, {a, b, c}, false).lineThickness, 21);
}

TEST(StrokeWeight, BolderInkGrowsRightAndDownWithinThePage) {
    const InkImage ink = inkFromArt({
        "#...",
        "..#.",
        "...#",
    });
    const InkImage bold = boldInk(ink);
    const InkImage expected = inkFromArt({
        "##..",
        "####",
        "..##",
    });
    EXPECT_EQ(bold.width, 4);
    EXPECT_EQ(bold.height, 3);
    EXPECT_EQ(bold.pixels, expected.pixels);
}

// A line drawn grey, blurred by a Gaussian of `sigma` pixels and thresholded
// at `threshold`, as a light scan is.
InkImage scannedLight(const std::string& font, const std::u32string& text, double sigma, int32_t threshold) {
    RenderOptions o;
    o.fontPath = font;
    o.pixelSize = 24;
    RenderedPage page;
    std::string error;
    EXPECT_TRUE(renderText({text, text}, o, &page, &error)) << error;
    GreyImage& g = page.image;
    if (sigma > 0) {
        const int32_t reach = static_cast<int32_t>(std::ceil(3 * sigma));
        std::vector<double> kernel;
        double sum = 0;
        for (int32_t i = -reach; i <= reach; ++i) {
            kernel.push_back(std::exp(-0.5 * i * i / (sigma * sigma)));
            sum += kernel.back();
        }
        for (double& k : kernel) k /= sum;
        for (const bool rows : {true, false}) {
            const std::vector<uint8_t> from = g.pixels;
            for (int32_t y = 0; y < g.height; ++y) {
                for (int32_t x = 0; x < g.width; ++x) {
                    double v = 0;
                    for (int32_t i = -reach; i <= reach; ++i) {
                        const int32_t sx = rows ? std::clamp(x + i, 0, g.width - 1) : x;
                        const int32_t sy = rows ? y : std::clamp(y + i, 0, g.height - 1);
                        v += kernel[i + reach] * from[static_cast<size_t>(sy) * g.width + sx];
                    }
                    g.pixels[static_cast<size_t>(y) * g.width + x] = static_cast<uint8_t>(std::lround(v));
                }
            }
        }
    }
    return binarise(g, threshold);
}

TEST(StrokeWeight, OnlyAMinchoScannedLightIsMadeBolder) {
    if (!exists(kMincho) || !exists(kGothic)) GTEST_SKIP() << "IPA fonts not installed";
    const std::u32string text = U"デジタル化されたスキャンの一行、がパッと読める";
    struct Case {
        const char* name;
        const char* font;
        double sigma;
        int32_t threshold;
        const char* rule;
    };
    const Case cases[] = {
        {"Mincho scanned light", kMincho, 0.6, 120, nullptr},
        {"Mincho printed", kMincho, 0, 128, "characters whole"},
        {"Gothic scanned light", kGothic, 0.6, 120, "strokes not thin"},
    };
    for (const Case& c : cases) {
        const InkImage ink = scannedLight(c.font, text, c.sigma, c.threshold);
        PagePieces pieces;
        ASSERT_EQ(findPieces(ink, &pieces), kPageOk) << c.name;
        const PageLines lines = findPageLines(pieces, ink.height, false);
        const StrokeWeight w = strokeWeightOf(pieces, lines.lines, false);
        EXPECT_STREQ(keepWeightRule(w), c.rule) << c.name << ": " << w.runs << " runs of " << w.meanWidth
                                                 << " px, whole " << w.whole << " in lines " << w.lineThickness;
    }
}

}  // namespace
}  // namespace nokari::page
