// direction_regions_test.cpp - pages mixing lines and columns cut into
// regions of one direction each, in reading order; pages of one direction
// left whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "direction_regions.h"

namespace nokari::page {
namespace {

// A block of 10 x 10 squares at (x0, y0): `lines` lines (columns when
// `vertical`) of `perLine` squares, 1 pixel apart along the line and 6
// pixels apart from line to line.
struct Block {
    int32_t x0, y0, lines, perLine;
    bool vertical;
};

InkImage pageOf(int32_t width, int32_t height, const std::vector<Block>& blocks) {
    InkImage ink;
    ink.width = width;
    ink.height = height;
    ink.pixels.assign(static_cast<size_t>(width) * height, 0);
    for (const Block& b : blocks) {
        for (int32_t l = 0; l < b.lines; ++l) {
            for (int32_t k = 0; k < b.perLine; ++k) {
                const int32_t along = k * 11;
                const int32_t across = l * 16;
                const int32_t x = b.x0 + (b.vertical ? across : along);
                const int32_t y = b.y0 + (b.vertical ? along : across);
                for (int32_t dy = 0; dy < 10; ++dy) {
                    for (int32_t dx = 0; dx < 10; ++dx) ink.pixels[static_cast<size_t>(y + dy) * width + x + dx] = 1;
                }
            }
        }
    }
    return ink;
}

// The regions as "H" or "V" each, in reading order, with the left edge of
// each region's box.
std::string regionsOf(const DirectionRegions& found) {
    std::string out;
    for (const DirectionRegion& r : found.regions) out += (r.vertical ? "V" : "H") + std::to_string(r.box.left) + " ";
    return out;
}

TEST(DirectionRegions, MixedPagesAreCutIntoRegionsInReadingOrder) {
    struct Case {
        const char* name;
        InkImage ink;
        bool vertical;       // the page's direction
        std::string regions;  // kind and left edge, in reading order
    };
    const Case cases[] = {
        // A title line, 8 columns under it 30 pixels down, a caption of two lines.
        {"title, columns, caption",
         pageOf(160, 250, {{10, 10, 1, 12, false}, {10, 50, 8, 12, true}, {10, 210, 2, 12, false}}), true,
         "H0 V0 H0 "},
        // 8 lines of 20, a sidebar of 3 columns 30 pixels to the right.
        {"lines, sidebar to the right", pageOf(300, 150, {{10, 10, 8, 20, false}, {250, 10, 3, 12, true}}), false,
         "H0 V239 "},
        // 8 columns of 12, a note of 6 short lines 30 pixels to their left.
        {"columns, note to the left", pageOf(260, 150, {{10, 10, 6, 6, false}, {116, 10, 8, 12, true}}), true,
         "V95 H0 "},
        // A title of three characters tells by its shape.
        {"a short title over columns", pageOf(160, 200, {{10, 10, 1, 3, false}, {10, 50, 8, 12, true}}), true,
         "H0 V0 "},
    };
    for (const Case& c : cases) {
        const DirectionRegions found = findDirectionRegions(c.ink);
        EXPECT_TRUE(found.mixed) << c.name;
        EXPECT_EQ(found.vertical, c.vertical) << c.name;
        EXPECT_EQ(regionsOf(found), c.regions) << c.name;
        // The regions tile the page.
        int64_t area = 0;
        for (const DirectionRegion& r : found.regions) area += int64_t{r.box.width()} * r.box.height();
        EXPECT_EQ(area, int64_t{c.ink.width} * c.ink.height) << c.name;
    }
}

TEST(DirectionRegions, PagesOfOneDirectionStayWhole) {
    struct Case {
        const char* name;
        InkImage ink;
        bool vertical;
    };
    const Case cases[] = {
        {"lines", pageOf(250, 150, {{10, 10, 8, 20, false}}), false},
        {"columns", pageOf(150, 160, {{10, 10, 8, 12, true}}), true},
        {"two paragraphs of lines far apart", pageOf(250, 200, {{10, 10, 4, 20, false}, {10, 110, 4, 20, false}}),
         false},
        {"two blocks of columns side by side", pageOf(300, 160, {{10, 10, 6, 12, true}, {160, 10, 6, 12, true}}),
         true},
        // A wide space inside each line cuts no region off.
        {"lines with a wide space inside",
         pageOf(300, 150, {{10, 10, 6, 8, false}, {150, 10, 6, 8, false}}), false},
        // Columns and a lone mark far below, too small to tell.
        {"columns and one square below", pageOf(150, 220, {{10, 10, 8, 12, true}, {70, 190, 1, 1, false}}), true},
    };
    for (const Case& c : cases) {
        const DirectionRegions found = findDirectionRegions(c.ink);
        EXPECT_FALSE(found.mixed) << c.name;
        EXPECT_TRUE(found.regions.empty()) << c.name;
        EXPECT_EQ(found.vertical, c.vertical) << c.name;
    }
}

TEST(DirectionRegions, RegionRulesInOrder) {
    struct Row {
        const char* name;
        RegionMeasure measure;
        RegionVerdict verdict;
    };
    const auto measure = [](int32_t characters, bool told, bool vertical, int32_t rows, int32_t columns) {
        RegionMeasure m;
        m.layout.characters = characters;
        m.reading = DirectionReading{vertical, told};
        m.rows = rows;
        m.columns = columns;
        return m;
    };
    const Row rows[] = {
        {"the gaps tell lines, whatever the bands", measure(40, true, false, 20, 2), RegionVerdict::kHorizontal},
        {"the gaps tell columns", measure(40, true, true, 2, 20), RegionVerdict::kVertical},
        {"a short line", measure(3, false, false, 1, 3), RegionVerdict::kHorizontal},
        {"two short columns", measure(5, false, false, 4, 2), RegionVerdict::kVertical},
        {"one character", measure(1, false, false, 1, 3), RegionVerdict::kPage},
        {"bands alike both ways", measure(8, false, false, 3, 4), RegionVerdict::kPage},
        {"gaps unclear, bands tell", measure(20, false, false, 2, 9), RegionVerdict::kHorizontal},
    };
    for (const Row& r : rows) EXPECT_EQ(regionVerdict(r.measure), r.verdict) << r.name;
}

TEST(DirectionRegions, CropInkKeepsTheBoxPixels) {
    const InkImage ink = pageOf(40, 30, {{5, 5, 1, 2, false}});
    const InkImage crop = cropInk(ink, Box{3, 4, 20, 20});
    ASSERT_EQ(crop.width, 17);
    ASSERT_EQ(crop.height, 16);
    for (int32_t y = 0; y < crop.height; ++y) {
        for (int32_t x = 0; x < crop.width; ++x) ASSERT_EQ(crop.at(x, y), ink.at(x + 3, y + 4)) << x << "," << y;
    }
}

}  // namespace
}  // namespace nokari::page
