// latin_splits_test.cpp - which cells of a Latin run are offered cut, and
// where they are cut.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "latin_splits.h"

namespace nokari::page {
namespace {

struct Row {
    const char* rule;  // null: not offered
    SplitSubject cell;
};

TEST(LatinSplits, EachRuleOffersItsRows) {
    // code, score, width, height, run height, Latin before, Latin after.
    const Row rows[] = {
        // "oo" at x-height read as ∞ after a letter; "ap" as 叩 before one.
        {"wide kanji or symbol", {u'∞', 40, 20, 10, 15, true, false}},
        {"wide kanji or symbol", {u'叩', 60, 19, 14, 15, false, true}},
        // "rl" read as 目 between letters: taller than wide.
        {"kanji or symbol between letters", {u'目', 50, 9, 15, 15, true, true}},
        // "rn" read as m, poorly.
        {"wide letter read poorly", {u'ｍ', 50, 14, 10, 15, true, true}},
        // An m that fits, a kanji as wide as tall beside one letter, a kana
        // after a word, a cell taller than its run, no Latin neighbour.
        {nullptr, {u'ｍ', 20, 14, 10, 15, true, true}},
        {nullptr, {u'上', 30, 15, 15, 15, true, false}},
        {nullptr, {u'の', 30, 20, 12, 15, true, true}},
        {nullptr, {u'∞', 40, 30, 20, 15, true, false}},
        {nullptr, {u'∞', 40, 20, 10, 0, false, false}},
        // A narrow letter read poorly is one letter.
        {nullptr, {u'ａ', 50, 10, 10, 15, true, true}},
    };
    for (const Row& r : rows) {
        const char* got = splitRuleFor(r.cell);
        if (r.rule == nullptr) {
            EXPECT_EQ(got, nullptr) << "U+" << std::hex << r.cell.code << " offered by " << got;
        } else {
            ASSERT_NE(got, nullptr) << r.rule;
            EXPECT_STREQ(got, r.rule);
        }
    }
}

TEST(LatinSplits, CutsFallOnTheThinnestColumnsAwayFromTheEdges) {
    // Two bowls touching by a one-pixel bridge at column 5; the edges are
    // thinner still but within a piece's width of the cell's sides.
    const std::vector<int32_t> oo = {1, 4, 6, 6, 4, 1, 4, 6, 6, 4, 1};
    EXPECT_EQ(thinnestColumns(oo, 3, false), std::vector<int32_t>{5});
    // Three letters: the second cut at the thinner of the sides' minima.
    const std::vector<int32_t> ini = {5, 5, 0, 4, 4, 4, 1, 4, 4, 4, 2, 5, 5};
    EXPECT_EQ(thinnestColumns(ini, 2, true), (std::vector<int32_t>{2, 6}));
    // Too narrow for two pieces.
    EXPECT_TRUE(thinnestColumns({3, 1, 3}, 2, false).empty());
}

TEST(LatinSplits, TwoStrokesOfOneLetterAreOfferedJoined) {
    struct Pair {
        char16_t a;
        Box aBox;
        char16_t b;
        Box bBox;
        bool joined;
    };
    const Pair pairs[] = {
        // n at x-height 10, cut into its stem and its arm, read as ll.
        {u'ｌ', Box{0, 5, 3, 15}, u'ｌ', Box{4, 5, 8, 15}, true},
        {u'１', Box{0, 5, 3, 15}, u'Ｉ', Box{5, 5, 8, 15}, true},
        // The ll of "all": too narrow for one letter.
        {u'ｌ', Box{0, 0, 2, 15}, u'ｌ', Box{4, 0, 6, 15}, false},
        // Strokes a word space apart, and a stroke beside another letter.
        {u'ｌ', Box{0, 5, 3, 15}, u'ｌ', Box{7, 5, 10, 15}, false},
        {u'ｌ', Box{0, 5, 3, 15}, u'ｏ', Box{4, 5, 8, 15}, false},
    };
    for (const Pair& p : pairs) {
        EXPECT_EQ(strokesOfOneLetter(p.a, p.aBox, p.b, p.bBox), p.joined)
            << p.aBox.left << ".." << p.bBox.right << " gap " << p.bBox.left - p.aBox.right;
    }
}

}  // namespace
}  // namespace nokari::page
