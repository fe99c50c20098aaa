// choose_in_context_test.cpp - the choice table's line search with a model
// estimated from the small test corpus: geometry decides marks and small
// kana, a speck is dropped, two cells the cutter split are read as one.
#include <gtest/gtest.h>

#include <vector>

#include "choose_in_context.h"
#include "choose_lookalikes.h"
#include "small_corpus.h"

namespace nokari::page {
namespace {

const lm::LanguageModel& testModel() {
    const lm::LanguageModel& model = lm::testing::smallLoadedModel();
    EXPECT_TRUE(model.loaded());
    return model;
}

// A cell: the engine's answers (score 30, then `gap` apart) and its box, in
// a line 40 high whose kana are 30 high (the body).
struct Drawn {
    std::u16string answers;
    Box box;
    int16_t gap = 8;
};

Drawn full(int k, std::u16string answers) { return Drawn{std::move(answers), Box{40 * k + 5, 5, 40 * k + 35, 35}}; }

CharGuess guessOf(const std::u16string& answers, int16_t gap) {
    CharGuess g;
    for (char16_t c : answers) {
        g.codes[g.count] = c;
        g.scores[g.count] = static_cast<int16_t>(30 + gap * g.count);
        ++g.count;
    }
    return g;
}

std::u16string read(const std::vector<Drawn>& line, const CharGuess* joined = nullptr, size_t joinedAt = 0,
                    bool vertical = false) {
    std::vector<LineChar> chars;
    int32_t right = 0;
    for (const Drawn& d : line) {
        LineChar c;
        c.lineSpaceBox = d.box;
        c.guess = guessOf(d.answers, d.gap);
        chars.push_back(c);
        right = std::max(right, d.box.right);
    }
    if (joined != nullptr) {
        chars[joinedAt].joined = *joined;
        chars[joinedAt].joinedBox = chars[joinedAt].lineSpaceBox.united(chars[joinedAt + 1].lineSpaceBox);
    }
    const lm::ContextModel context(&testModel(), nullptr);
    chooseLookalikes(chars, LineMetrics{Box{0, 0, right, 40}, 40, vertical}, &context);
    std::u16string text;
    for (const LineChar& c : chars) text.push_back(static_cast<char16_t>(c.code));
    return text;
}

TEST(ChooseInContext, GeometryAndTheModelChooseTogether) {
    // A dot 5 pixels wide on the baseline between digits, read as 、: the
    // Latin full stop (then half-width beside half-width digits).
    EXPECT_EQ(read({full(0, u"カ"), full(1, u"ー"), full(2, u"ネ"), Drawn{u"６", Box{125, 8, 140, 35}},
                    Drawn{u"、・", Box{143, 30, 148, 35}}, Drawn{u"１", Box{151, 8, 166, 35}}, full(5, u"で")}),
              u"カーネ6.1で");
    // The engine leans to ツ, the cell is small and low: ッ.
    EXPECT_EQ(read({full(0, u"ボ"), Drawn{u"ツッ", Box{48, 16, 70, 35}}, full(2, u"ト")}), u"ボット");
}

TEST(ChooseInContext, ASpeckIsDropped) {
    // Three pixels of dust between two kana, read as a middle dot.
    EXPECT_EQ(read({full(0, u"パ"), Drawn{u"ッツ", Box{48, 16, 70, 35}}, Drawn{u"・", Box{76, 14, 79, 17}, 8}, full(2, u"ケ"),
                    full(3, u"ー"), full(4, u"ジ")}),
              u"パッケージ");
}

TEST(ChooseInContext, AMarkPlacedByItsGeometryIsKept) {
    // An upright full stop at the left of a column (line space: across it
    // top to bottom), small enough to be a speck, read as the middle dot.
    EXPECT_EQ(read({full(0, u"２"), Drawn{u"・", Box{44, 6, 50, 12}}, full(2, u"取"), full(3, u"り"), full(4, u"消")},
                   nullptr, 0, true),
              u"２．取り消");
    // Alone between kana and kanji, such a dot is a speck of a scan as often.
    EXPECT_EQ(read({full(0, u"取"), Drawn{u"・", Box{44, 6, 50, 12}}, full(2, u"り"), full(3, u"消"), full(4, u"し")},
                   nullptr, 0, true)
                  .find(u'．'),
              std::u16string::npos);
    // An underscore at the foot of the kanji, read as the hyphen.
    EXPECT_EQ(read({full(0, u"関"), full(1, u"数"), Drawn{u"－ー", Box{82, 34, 118, 36}}, full(3, u"名")}),
              u"関数＿名");
}

TEST(ChooseInContext, ACellARuleFoundNoSpeckIsKept) {
    // The dust of ASpeckIsDropped, as a rule that found it in the place of
    // its answer marks it: the search keeps a code for it.
    const std::vector<Drawn> line = {full(0, u"パ"), Drawn{u"ッ", Box{48, 16, 70, 35}}, Drawn{u"・", Box{76, 14, 79, 17}},
                                     full(2, u"ケ")};
    for (const bool noSpeck : {false, true}) {
        std::vector<LineChar> chars;
        for (const Drawn& d : line) {
            LineChar c;
            c.lineSpaceBox = d.box;
            c.guess = guessOf(d.answers, d.gap);
            c.code = c.guess.codes[0];
            chars.push_back(c);
        }
        chars[2].noSpeck = noSpeck;
        const std::vector<std::vector<Alternative>> alternatives = {
            {{u'パ', true}}, {{u'ッ', true}}, {{u'・', true}}, {{u'ケ', true}}};
        const lm::ContextModel context(&testModel(), nullptr);
        chooseInContext(chars, alternatives, std::vector<std::vector<Alternative>>(4),
                        std::vector<std::vector<std::vector<Alternative>>>(4), std::vector<uint16_t>(4), 0,
                        context, {}, LineMetrics{Box{0, 0, 160, 40}, 40, false});
        EXPECT_EQ(chars[2].code, noSpeck ? u'・' : 0) << noSpeck;
    }
}

TEST(ChooseInContext, TwoCellsTheCutterSplitReadAsOne) {
    // パ cut into ハ and its handakuten (read as 。); joined, the engine
    // reads パ.
    const CharGuess joined = guessOf(u"パペ", 6);
    EXPECT_EQ(read({full(0, u"の"), Drawn{u"ハ", Box{45, 8, 72, 35}}, Drawn{u"。・", Box{72, 4, 78, 10}},
                    Drawn{u"ッツ", Box{88, 16, 110, 35}}, full(3, u"ケ"), full(4, u"ー"), full(5, u"ジ")},
                   &joined, 1),
              u"のパッケージ");
    // Not offered, the two cells stay two.
    EXPECT_NE(read({full(0, u"の"), Drawn{u"ハ", Box{45, 8, 72, 35}}, Drawn{u"。・", Box{72, 4, 78, 10}},
                    Drawn{u"ッツ", Box{88, 16, 110, 35}}, full(3, u"ケ"), full(4, u"ー"), full(5, u"ジ")}),
              u"のパッケージ");
}

TEST(ChooseInContext, ALineOfLatinTextAloneHasNoBodyToMeasureCellsAgainst) {
    // "such as web, mail": x-height letters 20 high in a line 40 high, a
    // comma of 4 by 8 pixels. Without kana or kanji the cells' geometry
    // tells nothing: the comma is no speck and the letters keep their case.
    auto letter = [](int x, std::u16string answers) { return Drawn{std::move(answers), Box{x, 15, x + 14, 35}}; };
    const std::vector<Drawn> line = {
        letter(0, u"ｗＷ"),  letter(18, u"ｅ"),  Drawn{u"ｂ", Box{36, 5, 50, 35}}, Drawn{u"，、", Box{54, 31, 58, 39}},
        letter(70, u"ｍ"),   letter(88, u"ａ"), Drawn{u"ｉ", Box{106, 5, 110, 35}}, Drawn{u"ｌ", Box{114, 5, 118, 35}},
        letter(122, u"ｓＳ"), letter(140, u"ｃＣ")};
    EXPECT_EQ(read(line), u"web,mailsc");
}

}  // namespace
}  // namespace nokari::page
