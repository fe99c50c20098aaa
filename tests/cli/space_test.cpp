// space_test.cpp - word spaces of Latin text from the boxes of a line:
// monospaced letters on a grid of half-width cells, proportional ones by
// their ink gaps, and none inside Japanese text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "space.h"
#include "text.h"

namespace nokari::page {
namespace {

// A character of a line 40 pixels high: its code and its ink's columns.
struct Ink {
    char16_t code;
    int32_t left;
    int32_t right;
};

std::string spaced(const std::vector<Ink>& line, bool vertical = false) {
    std::vector<LineChar> chars;
    for (const Ink& ink : line) {
        LineChar c;
        c.code = ink.code;
        c.guess.count = 1;
        c.guess.codes[0] = ink.code;
        c.lineSpaceBox = Box{ink.left, 2, ink.right, 38};
        chars.push_back(c);
    }
    std::string text;
    for (const LineChar& c : withWordSpaces(chars, LineMetrics{Box{0, 0, 400, 40}, 40, vertical})) {
        appendUtf8(text, c.code);
    }
    return text;
}

// Kana 40 pixels apart from `left`: the line's em.
std::vector<Ink> kana(const std::u16string& text, int32_t left) {
    std::vector<Ink> out;
    for (const char16_t c : text) {
        out.push_back(Ink{c, left + 2, left + 38});
        left += 40;
    }
    return out;
}

std::vector<Ink> operator+(std::vector<Ink> a, const std::vector<Ink>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(WordSpaces, MonospacedAndProportionalLatinAreSpacedAsAReaderSeesThem) {
    struct Row {
        const char* what;
        std::vector<Ink> line;
        const char* expected;
    };
    const Row rows[] = {
        // Half-width cells of 20: i and l narrow in the middle of theirs, 16
        // apart, a word space a whole empty cell.
        {"monospaced, narrow letters",
         {{'i', 8, 12}, {'l', 28, 32}, {'l', 48, 52}, {'i', 88, 92}, {'l', 108, 112}, {'l', 128, 132}},
         "ill ill"},
        // Letters 3 apart by their own widths, a word space of 12 (0.3 em).
        {"proportional, beside kana",
         kana(u"表の", 0) + std::vector<Ink>{{'t', 84, 92}, {'h', 95, 107}, {'i', 110, 114}, {'s', 117, 127},
                                              {'i', 139, 143}, {'s', 146, 156}} +
             kana(u"です", 160),
         "表のthis isです"},
        // Proportional digits in cells of 22: the two 1 of "11" stand 18
        // apart by their ink, a cell's width by their cells.
        {"proportional, tabular digits",
         kana(u"表の", 0) + std::vector<Ink>{{'o', 84, 96}, {'f', 99, 107}, {'1', 127, 131}, {'1', 149, 153},
                                              {'r', 168, 175}, {'o', 178, 190}, {'w', 193, 209}} +
             kana(u"です", 214),
         "表のof 11 rowです"},
        // One pair alone: a space where the inks stand 0.4 em apart.
        {"too few to tell, wide", kana(u"表の", 0) + std::vector<Ink>{{'A', 84, 98}, {'B', 118, 130}} + kana(u"です", 140),
         "表のA Bです"},
        {"too few to tell, narrow", kana(u"表の", 0) + std::vector<Ink>{{'A', 84, 98}, {'B', 110, 122}} + kana(u"です", 130),
         "表のABです"},
        // Each run by its own letters: "ill" on the grid, "What" not.
        {"a monospaced run beside a proportional one",
         std::vector<Ink>{{'i', 8, 12}, {'l', 28, 32}, {'l', 48, 52}} + kana(u"との", 60) +
             std::vector<Ink>{{'W', 144, 164}, {'h', 166, 176}, {'a', 178, 188}, {'t', 190, 196}} + kana(u"です", 200),
         "illとのWhatです"},
        {"Japanese text", kana(u"日本語の", 0) + kana(u"文章", 170), "日本語の文章"},
    };
    for (const Row& row : rows) EXPECT_EQ(spaced(row.line), row.expected) << row.what;
    EXPECT_EQ(spaced(rows[0].line, /*vertical=*/true), "illill");
}

}  // namespace
}  // namespace nokari::page
