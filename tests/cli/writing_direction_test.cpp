// writing_direction_test.cpp - horizontal or vertical by the layout: the
// gaps beside and below whole characters, and the rules that read them.
#include <gtest/gtest.h>

#include "connected_components.h"
#include "writing_direction.h"

namespace nokari::page {
namespace {

// `lines` lines of `perLine` 10 x 10 blocks, `along` pixels apart within a
// line and `between` pixels apart from line to line.
InkImage blockLines(int32_t lines, int32_t perLine, int32_t along, int32_t between) {
    InkImage ink;
    ink.width = 10 + perLine * (10 + along);
    ink.height = 10 + lines * (10 + between);
    ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    for (int32_t l = 0; l < lines; ++l) {
        for (int32_t k = 0; k < perLine; ++k) {
            const int32_t x0 = 5 + k * (10 + along);
            const int32_t y0 = 5 + l * (10 + between);
            for (int32_t y = y0; y < y0 + 10; ++y) {
                for (int32_t x = x0; x < x0 + 10; ++x) ink.pixels[static_cast<size_t>(y) * ink.width + x] = 1;
            }
        }
    }
    return ink;
}

TEST(WritingDirection, LinesAreWhereTheCharactersStandClose) {
    struct Case {
        const char* name;
        InkImage ink;
        bool vertical;
    };
    const Case cases[] = {
        {"lines set solid, 0.6 apart", blockLines(6, 20, 1, 6), false},
        {"the same transposed: columns", transposeInk(blockLines(6, 20, 1, 6)), true},
        {"columns 0.8 apart, characters 0.2", transposeInk(blockLines(4, 12, 2, 8)), true},
        {"one line", blockLines(1, 20, 1, 6), false},
        {"one column", transposeInk(blockLines(1, 20, 1, 6)), true},
        {"a grid as far apart both ways", blockLines(6, 6, 5, 5), false},
        {"three characters", transposeInk(blockLines(1, 3, 1, 6)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(layoutIsVertical(measureLayout(c.ink)), c.vertical) << c.name;
}

TEST(WritingDirection, RulesInOrder) {
    struct Row {
        DirectionLayout layout;
        bool vertical;
    };
    const Row rows[] = {
        {{5, 100, 0.1}, false},    // too few characters, however close down
        {{200, 0.1, 0.6}, false},  // close along the rows
        {{200, 0.3, 0.6}, false},  // half the gap between the lines
        {{200, 0.8, 0.2}, true},   // close down the columns
        {{200, 100, 0.1}, true},   // one column: nothing beside
        {{200, 0.5, 0.6}, false},  // no clear direction: horizontal
    };
    for (const Row& r : rows) {
        EXPECT_EQ(layoutIsVertical(r.layout), r.vertical)
            << r.layout.characters << " " << r.layout.across << " " << r.layout.down;
    }
    // Told by the gaps, or the default of too few characters or no clear direction.
    EXPECT_FALSE(readDirection({5, 100, 0.1}).told);
    EXPECT_TRUE(readDirection({200, 0.1, 0.6}).told);
    EXPECT_TRUE(readDirection({200, 0.8, 0.2}).told);
    EXPECT_FALSE(readDirection({200, 0.5, 0.6}).told);
}

}  // namespace
}  // namespace nokari::page
