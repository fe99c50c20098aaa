// choice_rules_test.cpp - each choice rule decides its own rows: the line's
// engine answers and boxes, the character looked at, what it becomes and
// the rule that made it so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "choose_lookalikes.h"

namespace nokari::page {
namespace {

// A cell: the engine's best answer (score 30), optionally a runner-up
// `gap` behind, and its box in a line 40 pixels high with a pitch of 40.
// No answer at all (engine 0) is a bar too thin for the engine.
struct Cell {
    char16_t engine;
    Box box;
    char16_t second = 0;
    int16_t gap = 10;
    int32_t pieces = 0;
    bool ring = false;  // its ink encloses paper
    bool unread = false;  // a dot too small for the engine (code 0)
};

// A full-size cell at column k, 40 pixels apart.
Cell at(int k, char16_t engine) { return Cell{engine, Box{40 * k + 4, 5, 40 * k + 36, 35}}; }

struct Row {
    const char* rule;
    std::vector<Cell> line;
    size_t index;
    char16_t expected;
    bool vertical = false;
};

TEST(ChoiceRules, EachRuleDecidesItsRows) {
    const Row rows[] = {
        // foo_bar: a bar at the foot of the kanji, read as a hyphen or too
        // thin for the engine.
        {"bar below the line is an underscore", {at(0, u'日'), Cell{u'－', Box{42, 34, 78, 36}}, at(2, u'本')}, 1,
         u'＿'},
        {"bar below the line is an underscore", {at(0, u'日'), Cell{0, Box{42, 35, 78, 36}}, at(2, u'本')}, 1, u'＿'},
        // ２．２: a round dot at the left of a column, read as the middle dot.
        {"upright full stop in a column", {at(0, u'２'), Cell{u'・', Box{44, 6, 50, 12}}, at(2, u'取'), at(3, u'り'),
                                            at(4, u'消')},
         1, u'．', true},
        // A dot 10 across (a third of the kanji's 30) first in the line.
        {"bullet opening a line", {Cell{u'・', Box{4, 15, 14, 25}}, at(1, u'項'), at(2, u'目')}, 0, u'•'},
        // A bullet of a middle dot's size (5 across, a sixth of the kanji),
        // 35 before the text; binarised square, or too small to be read.
        {"bullet opening a line", {Cell{u'・', Box{4, 18, 9, 23}}, at(1, u'項'), at(2, u'目')}, 0, u'•'},
        {"bullet opening a line", {Cell{u'■', Box{4, 18, 9, 23}}, at(1, u'項'), at(2, u'目')}, 0, u'•'},
        {"bullet opening a line", {Cell{0, Box{4, 18, 9, 23}, 0, 10, 0, false, true}, at(1, u'項'), at(2, u'目')}, 0,
         u'•'},
        // A ring of 7 pixels low after its kana, read as the comma.
        {"low ring is a full stop", {at(0, u'す'), Cell{u'、', Box{44, 28, 51, 35}, 0, 10, 0, true}, at(2, u'次')}, 1,
         u'。'},
        {"thin bar by length", {at(0, u'コ'), Cell{0, Box{44, 19, 74, 21}}, at(2, u'ヒ')}, 1, u'ー'},
        // A hyphen set upright in a column: across it (the line's y), 12 long.
        {"thin bar by length", {at(0, u'挿'), Cell{0, Box{59, 14, 61, 26}}, at(2, u'入'), at(3, u'メ')}, 1, u'－',
         true},
        {"thin bar by length", {at(0, u'日'), Cell{0, Box{48, 19, 66, 21}}, at(2, u'本')}, 1, u'－'},
        // "Zm" read as Ｚ皿 with m 4 behind: the letter beside the word.
        {"letter beside a word", {at(0, u'Ｚ'), Cell{u'皿', Box{44, 18, 76, 35}, u'ｍ', 4}}, 1, u'ｍ'},
        {"ring between letters", {at(0, u'Ｈ'), Cell{u'。', Box{50, 15, 70, 35}}, at(2, u'Ｌ')}, 1, u'ｏ'},
        // Low and small, read as a middle dot with a full stop behind it.
        {"mark by place", {at(0, u'日'), Cell{u'・', Box{44, 26, 54, 36}, u'。'}, at(2, u'本')}, 1, u'。'},
        // A 1 of small print read as a prime, as tall as the line.
        {"tall mark is a stroke", {at(0, u'月'), Cell{u'′', Box{56, 5, 64, 35}}, at(2, u'日')}, 1, u'１'},
        {"tiny full stop is a comma", {at(0, u'日'), Cell{u'。', Box{44, 30, 50, 36}}, at(2, u'本')}, 1, u'、'},
        // 買つた: the small つ, 18 high with its foot on the baseline.
        {"kana size", {at(0, u'買'), Cell{u'つ', Box{44, 17, 63, 35}, u'っ', 8}, at(2, u'た')}, 1, u'っ'},
        {"kana size", {at(0, u'買'), Cell{u'っ', Box{44, 5, 76, 35}, u'つ', 8}, at(2, u'た')}, 1, u'つ'},
        {"letter case by height", {at(0, u'Ａ'), Cell{u'Ｃ', Box{44, 19, 70, 35}}, at(2, u'Ｂ')}, 1, u'ｃ'},
        {"edge bar at mid-height", {at(0, u'コ'), Cell{u'＿', Box{42, 18, 78, 22}}, at(2, u'ヒ')}, 1, u'ー'},
        {"bar by length", {at(0, u'日'), Cell{u'ー', Box{54, 18, 66, 22}}, at(2, u'本')}, 1, u'－'},
        {"decimal point or separator", {at(0, u'１'), Cell{u'。', Box{44, 29, 50, 35}}, at(2, u'５')}, 1, u'．'},
        // The end of a section number, "1.8.新しい": after a digit, whatever follows.
        {"decimal point or separator", {at(0, u'８'), Cell{u'、', Box{64, 29, 70, 35}}, at(2, u'新')}, 1, u'．'},
        // 2026年: digits 20 apart and 28 high are half-width.
        {"Latin width",
         {Cell{u'２', Box{0, 6, 16, 34}}, Cell{u'０', Box{20, 6, 36, 34}}, Cell{u'２', Box{40, 6, 56, 34}},
          Cell{u'６', Box{60, 6, 76, 34}}, Cell{u'年', Box{84, 5, 116, 35}}},
         0, u'2'},
        {"characters in context", {at(0, u'協'), at(1, u'カ')}, 1, u'力'},
        {"characters in context", {at(0, u'ト'), at(1, u'口'), at(2, u'ン')}, 1, u'ロ'},
        {"cross, angle and hyphen", {at(0, u'１'), at(1, u'十'), at(2, u'１')}, 1, u'＋'},
        {"rings and strokes", {at(0, u'２'), at(1, u'Ｏ')}, 1, u'０'},
        // 19–25: a bar 16 long, over half the kanji's 30; too thin for the
        // engine or read as a hyphen.
        {"en dash by length", {at(0, u'１'), Cell{u'－', Box{48, 19, 64, 21}}, at(2, u'２')}, 1, u'–'},
        {"en dash by length", {at(0, u'Ｍ'), Cell{0, Box{48, 20, 64, 21}}, at(2, u'Ｙ')}, 1, u'–'},
        // Columns (line space: along the column left to right, across it top
        // to bottom). A face without vertical forms sets small kana where
        // horizontal text does, not in the upper right: their size tells.
        {"kana size", {at(0, u'買'), Cell{u'つ', Box{44, 10, 64, 30}, u'っ', 8}, at(2, u'た'), at(3, u'の')}, 1,
         u'っ', true},
        {"kana size", {at(0, u'買'), Cell{u'っ', Box{44, 5, 76, 35}, u'つ', 8}, at(2, u'た'), at(3, u'の')}, 1,
         u'つ', true},
        // ウェブ: the small ェ, upper right in its cell, read as 工.
        {"kana size", {at(0, u'ウ'), Cell{u'工', Box{44, 14, 62, 35}, u'エ', 1}, at(2, u'ブ'), at(3, u'の')}, 1,
         u'ェ', true},
        // A bar across the column read as a turned bracket (its serif for
        // the bracket's end): 一, which the line search tells from ー.
        {"flat bar in a column", {at(0, u'第'), Cell{u'」', Box{56, 6, 62, 34}}, at(2, u'章'), at(3, u'の')}, 1,
         u'一', true},
        {"flat bar in a column", {at(0, u'第'), Cell{u'］', Box{56, 6, 62, 34}}, at(2, u'章'), at(3, u'の')}, 1,
         u'一', true},
        // The dots of an ellipsis across a column, read as the bar.
        {"dots across a column", {at(0, u'と'), Cell{u'一', Box{56, 6, 62, 34}, 0, 10, 3}, at(2, u'言'), at(3, u'う')},
         1, u'…', true},
        {"dots across a column", {at(0, u'と'), Cell{u'」', Box{56, 6, 62, 34}, 0, 10, 2}, at(2, u'言'), at(3, u'う')},
         1, u'‥', true},
        // Parentheses set upright in a column: narrow angles.
        {"upright parenthesis in a column", {at(0, u'と'), Cell{u'く', Box{44, 14, 76, 25}}, at(2, u'あ'), at(3, u'る')},
         1, u'（', true},
        {"upright parenthesis in a column", {at(0, u'と'), Cell{u'＞', Box{44, 15, 76, 26}}, at(2, u'画'), at(3, u'像')},
         1, u'）', true},
        // An upright ｃ in a column: 16 along against the frame's 32.
        {"letter case by height", {at(0, u'文'), Cell{u'Ｃ', Box{52, 8, 68, 32}}, at(2, u'字'), at(3, u'の')}, 1,
         u'ｃ', true},
        // Along the column (the line's x) 30 long, across it 4 thick.
        {"long vowel mark in a column", {at(0, u'コ'), Cell{u'ｌ', Box{45, 18, 75, 22}}, at(2, u'ヒ')}, 1, u'ー', true},
        {"long vowel mark in a column", {at(0, u'ら'), Cell{u'］', Box{45, 18, 75, 22}}, at(2, u'め')}, 1, u'ー', true},
    };
    std::vector<std::string> named;
    for (const char* name : choiceRuleNames()) named.push_back(name);
    for (const Row& row : rows) {
        std::vector<LineChar> chars;
        int32_t right = 0;
        for (const Cell& cell : row.line) {
            LineChar c;
            c.lineSpaceBox = cell.box;
            c.pieces = cell.pieces;
            c.enclosesPaper = cell.ring;
            right = std::max(right, cell.box.right);
            if (cell.engine != 0) {
                c.guess.codes[0] = cell.engine;
                c.guess.scores[0] = 30;
                c.guess.count = 1;
                if (cell.second != 0) {
                    c.guess.codes[1] = cell.second;
                    c.guess.scores[1] = static_cast<int16_t>(30 + cell.gap);
                    c.guess.count = 2;
                }
            }
            if (cell.unread) c.code = 0;
            chars.push_back(c);
        }
        chooseLookalikes(chars, LineMetrics{Box{0, 0, right, 40}, 40, row.vertical});
        const LineChar& c = chars[row.index];
        EXPECT_EQ(c.code, row.expected) << row.rule;
        EXPECT_STREQ(c.rule, row.rule) << row.rule;
        EXPECT_NE(std::find(named.begin(), named.end(), row.rule), named.end()) << row.rule;
    }
}

// What the bullet and en dash rules leave alone: a small dot with no more
// than a cell's gap after it (・ opening a Japanese list, set in its cell),
// a hyphen a third of the kanji long or tight in a word, and a dot too small for the engine
// anywhere but first (dropped).
TEST(ChoiceRules, SmallDotsAndShortBarsStayWhatTheyAre) {
    struct Case {
        std::vector<Cell> line;
        size_t index;
        char16_t expected;
        size_t count;
    };
    const Case cases[] = {
        {{Cell{u'・', Box{20, 18, 25, 23}}, at(1, u'項'), at(2, u'目')}, 0, u'・', 3},
        {{at(0, u'ａ'), Cell{u'－', Box{46, 19, 56, 21}}, at(2, u'ｂ')}, 1, u'－', 3},
        // As long as an en dash, but tight between letters: fixed-width
        // IPA Gothic's hyphen (foo-bar).
        {{at(0, u'ｏ'), Cell{u'－', Box{37, 19, 54, 21}}, at(2, u'ｂ')}, 1, u'－', 3},
        {{at(0, u'項'), Cell{0, Box{44, 18, 49, 23}, 0, 10, 0, false, true}, at(2, u'目')}, 1, u'目', 2},
    };
    for (const Case& k : cases) {
        std::vector<LineChar> chars;
        int32_t right = 0;
        for (const Cell& cell : k.line) {
            LineChar c;
            c.lineSpaceBox = cell.box;
            right = std::max(right, cell.box.right);
            if (cell.engine != 0) {
                c.guess.codes[0] = cell.engine;
                c.guess.scores[0] = 30;
                c.guess.count = 1;
            }
            if (cell.unread) c.code = 0;
            chars.push_back(c);
        }
        chooseLookalikes(chars, LineMetrics{Box{0, 0, right, 40}, 40, false});
        ASSERT_EQ(chars.size(), k.count);
        EXPECT_EQ(chars[k.index].code, k.expected);
    }
}

}  // namespace
}  // namespace nokari::page
