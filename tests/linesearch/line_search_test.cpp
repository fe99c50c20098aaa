// line_search_test.cpp - the line search on small lattices whose best path
// is known, with a model estimated from the small test corpus.
#include <gtest/gtest.h>

#include "line_search.h"
#include "small_corpus.h"

namespace nokari::search {
namespace {

const lm::LanguageModel& testModel() {
    const lm::LanguageModel& model = lm::testing::smallLoadedModel();
    EXPECT_TRUE(model.loaded());
    return model;
}

// A cell between cut points `from` and `to` with its candidates as
// (character, engine log-likelihood, geometry log-likelihood).
Cell cell(int from, int to, std::vector<Candidate> candidates, double cut = 0) {
    return Cell{from, to, cut, std::move(candidates)};
}
// One cell per character, each the only candidate of its cell, from `from`.
std::vector<Cell> plain(int from, const std::u32string& text) {
    std::vector<Cell> cells;
    for (char32_t c : text) {
        cells.push_back(cell(from, from + 1, {{c, 0, 0}}));
        ++from;
    }
    return cells;
}
std::vector<Cell> joined(std::initializer_list<std::vector<Cell>> parts) {
    std::vector<Cell> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct SearchCase {
    const char* name;
    std::vector<Cell> cells;
    int points;
    bool context;
    std::vector<std::u32string> userWords;
    std::u32string expected;
    double prior = 0;  // Weights::prior: 1 as the page reader reads
};

std::u32string textOf(const Path& path, const std::vector<Cell>& cells) {
    std::u32string text;
    for (const Step& s : path.steps) {
        const char32_t code = cells[s.cell].candidates[s.candidate].code;
        if (code != 0) text.push_back(code);  // 0: a speck, no character
    }
    return text;
}

class LineSearchCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(LineSearchCases, FindsTheKnownBestPath) {
    const SearchCase& c = GetParam();
    lm::UserWords words;
    for (const std::u32string& w : c.userWords) ASSERT_TRUE(words.add(w));
    const lm::ContextModel context(c.context ? &testModel() : nullptr, &words);
    Weights weights;
    weights.prior = c.prior;
    const Path path = bestPath(c.cells, c.points, &context, weights);
    EXPECT_EQ(lm::encodeUtf8(textOf(path, c.cells)), lm::encodeUtf8(c.expected));
}

const SearchCase kCases[] = {
    // The engine leans to the kanji by two score points; the katakana word
    // around it decides.
    {"context_flips_a_lookalike",
     joined({plain(0, U"プ"), {cell(1, 2, {{U'口', -0.1, 0}, {U'ロ', -0.3, 0}})}, plain(2, U"グラム")}), 6, true, {},
     U"プログラム"},
    {"context_flips_it_back",
     joined({plain(0, U"駅の入"), {cell(3, 4, {{U'ロ', -0.1, 0}, {U'口', -0.3, 0}})}, plain(4, U"で")}), 6, true, {},
     U"駅の入口で"},
    // 120 score points apart: the engine is sure, the context must not
    // overrule it.
    {"clear_engine_answer_stands",
     joined({plain(0, U"駅の入"), {cell(3, 4, {{U'ロ', 0, 0}, {U'口', -12.0, 0}})}, plain(4, U"で")}), 6, true, {},
     U"駅の入ロで"},
    {"without_context_each_cell_alone",
     joined({plain(0, U"プ"), {cell(1, 2, {{U'口', -0.1, 0}, {U'ロ', -0.3, 0}})}, plain(2, U"グラム")}), 6, false, {},
     U"プ口グラム"},
    // The engine sees ツ and ッ alike; the cell is small and low.
    {"geometry_tells_small_kana",
     joined({plain(0, U"ロボ"), {cell(2, 3, {{U'ツ', -0.1, -4.0}, {U'ッ', -0.2, 0}})}, plain(3, U"ト")}), 5, true, {},
     U"ロボット"},
    // A dot of 0.15 em on the baseline: the engine leans to 、, the size to
    // the Latin full stop ("2.4").
    {"geometry_tells_a_full_stop_from_the_comma",
     joined({plain(0, U"第2"), {cell(2, 3, {{U'、', -0.1, -6.0}, {U'.', -0.4, 0}})}, plain(3, U"4節")}), 6, true, {},
     U"第2.4節"},
    // A bar on the baseline is the underscore, one at mid-height the hyphen;
    // the model, which counts what the text says and not how rare the
    // character is, does not overrule either.
    {"geometry_tells_the_underscore_from_the_hyphen",
     joined({plain(0, U"ab"), {cell(2, 3, {{U'-', -0.1, -5.0}, {U'_', -0.3, 0}})}, plain(3, U"cd")}), 6, true, {},
     U"ab_cd", 1.0},
    {"geometry_tells_the_hyphen_from_the_underscore",
     joined({plain(0, U"ab"), {cell(2, 3, {{U'_', -0.1, -5.0}, {U'-', -0.3, 0}})}, plain(3, U"cd")}), 6, true, {},
     U"ab-cd", 1.0},
    // A small cell the engine reads as a middle dot but whose size and place
    // fit a speck: nothing, and the word around it is whole.
    {"a_speck_reads_as_nothing",
     joined({plain(0, U"日本"), {cell(2, 3, {{0, -0.5, 2.0}, {U'・', -0.3, -1.0}})}, plain(3, U"語")}), 5, true, {},
     U"日本語"},
    // The same speck but the engine sure of its mark: the mark stays.
    {"a_clear_mark_is_no_speck",
     joined({plain(0, U"日本"), {cell(2, 3, {{0, -6.0, 2.0}, {U'・', -0.1, 1.0}})}, plain(3, U"語")}), 5, true, {},
     U"日本・語", 1.0},
    // A name the corpus never saw: the user's word list has it.
    {"user_word_wins",
     joined({{cell(0, 1, {{U'ニ', -0.1, 0}, {U'二', -0.3, 0}})}, plain(1, U"ノ宮")}), 4, true, {U"二ノ宮"},
     U"二ノ宮"},
    {"user_word_needs_its_letters",
     joined({{cell(0, 1, {{U'ニ', -0.1, 0}, {U'二', -0.3, 0}})}, plain(1, U"ノ宮")}), 4, true, {U"二ノ国"},
     U"ニノ宮"},
    // Two narrow pieces read as one cell or as two: ハ reads better than
    // ノ and ＼ together, and the context agrees.
    {"search_chooses_among_cuts",
     {cell(0, 2, {{U'ハ', -0.5, 0}}), cell(0, 1, {{U'ノ', -0.4, 0}}), cell(1, 2, {{U'＼', -0.4, 0}}),
      cell(2, 3, {{U'イ', 0, 0}}), cell(3, 4, {{U'ブ', 0, 0}})},
     5, true, {}, U"ハイブ"},
    {"no_path_joins_the_ends", {cell(0, 1, {{U'a', 0, 0}}), cell(2, 3, {{U'b', 0, 0}})}, 4, true, {}, U""},
};

INSTANTIATE_TEST_SUITE_P(Lattices, LineSearchCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line that continues the one before it: the end of that line is the
// context of its first cell (the word プログラム broken after プ).
TEST(LineSearch, TheTextBeforeTheLineDecidesItsFirstCell) {
    const lm::ContextModel context(&testModel(), nullptr);
    const std::vector<Cell> cells = joined({{cell(0, 1, {{U'口', -0.1, 0}, {U'ロ', -0.3, 0}})}, plain(1, U"グラム")});
    EXPECT_EQ(textOf(bestPath(cells, 5, &context, Weights{}, 16, U"ボットのプ"), cells), U"ログラム");
    EXPECT_EQ(textOf(bestPath(cells, 5, &context, Weights{}, 16, U"駅の入"), cells), U"口グラム");
}

TEST(LineSearch, ANarrowBeamStillFindsAPath) {
    const lm::ContextModel context(&testModel(), nullptr);
    const std::vector<Cell> cells =
        joined({plain(0, U"プ"), {cell(1, 2, {{U'口', -0.1, 0}, {U'ロ', -0.3, 0}})}, plain(2, U"グラム")});
    const Path path = bestPath(cells, 6, &context, Weights{}, 1);
    ASSERT_EQ(path.steps.size(), 5u);
    EXPECT_EQ(textOf(path, cells), U"プログラム");
}

}  // namespace
}  // namespace nokari::search
