// Blocks of a page set in columns, from component boxes alone.
#include "find_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokari::page {
namespace {

// Components from boxes; each is named by one letter for the expectations.
struct Layout {
    std::vector<Component> components;
    std::string names;
    void add(char name, Box box) {
        Component c;
        c.box = box;
        c.pixelCount = int64_t{box.width()} * box.height();
        components.push_back(c);
        names.push_back(name);
    }
    // A row of `count` characters 20 pixels square, 24 apart, from (x, y).
    void row(char name, int32_t x, int32_t y, int count) {
        for (int i = 0; i < count; ++i) add(name, Box{x + 24 * i, y, x + 24 * i + 20, y + 20});
    }
};

// The blocks as the names of their components, "|" between blocks.
std::string blocksOf(const Layout& page, bool partsBottomUp) {
    std::string out;
    for (const std::vector<int32_t>& block : findBlocks(page.components, 20, partsBottomUp)) {
        if (!out.empty()) out += '|';
        std::string names;
        for (int32_t index : block) names += page.names[static_cast<size_t>(index)];
        // One letter per row is enough: keep each name once, in order.
        std::string once;
        for (char c : names) {
            if (once.find(c) == std::string::npos) once += c;
        }
        out += once;
    }
    return out;
}

TEST(FindBlocks, ColumnsAreReadOneAfterTheOther) {
    struct Case {
        const char* name;
        int32_t gutter;  // blank pixels between the columns
        int rows;        // rows per column
        bool heading;    // a row across both columns above them
        int32_t headingGap;
        bool bottomUp;
        std::string expected;
    };
    const Case cases[] = {
        {"two columns, gutter of 3 sizes", 60, 3, false, 0, false, "abc|ABC"},
        {"a gutter under 2 sizes is a wide space", 36, 3, false, 0, false, "aAbBcC"},
        {"a single row with a wide gap is one block", 60, 1, false, 0, false, "aA"},
        {"a heading across the columns, then the columns", 60, 3, true, 40, false, "h|abc|ABC"},
        {"a heading too close above them: one block", 60, 3, true, 20, false, "haAbBcC"},
        {"parts bottom up (vertical text, transposed)", 60, 3, true, 40, true, "abc|ABC|h"},
    };
    for (const Case& c : cases) {
        Layout page;
        int32_t y = 0;
        if (c.heading) {
            page.row('h', 0, 0, 12);
            y = 20 + c.headingGap;
        }
        const char left[] = "abc";
        const char right[] = "ABC";
        for (int r = 0; r < c.rows; ++r) {
            page.row(left[r], 0, y + 30 * r, 5);
            page.row(right[r], 5 * 24 - 4 + c.gutter, y + 30 * r, 5);
        }
        EXPECT_EQ(blocksOf(page, c.bottomUp), c.expected) << c.name;
    }
}

TEST(FindBlocks, OneColumnWithParagraphGapsStaysOneBlock) {
    Layout page;
    page.row('a', 0, 0, 8);
    page.row('b', 0, 30, 8);
    page.row('c', 0, 120, 8);  // after a gap of 70 pixels
    EXPECT_EQ(blocksOf(page, false), "abc");
    EXPECT_TRUE(findBlocks({}, 20, false).empty());
}

}  // namespace
}  // namespace nokari::page
