// page_turn_test.cpp - turning the ink by quarters and mapping boxes back;
// the rules that tell a reading of a turned page from one of text; the turn
// search that judges each reading on its first lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "binarise.h"
#include "language_model.h"
#include "page_turn.h"
#include "text_render.h"
#include "truth_recogniser.h"
#include "user_words.h"

namespace nokari::page {
namespace {

TEST(PageTurn, EveryPixelMapsBackToWhereItWasBeforeTheTurn) {
    // A 3 x 2 page with one ink pixel at each place in turn.
    for (int32_t quarters = 0; quarters < 4; ++quarters) {
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                InkImage ink;
                ink.width = 3;
                ink.height = 2;
                ink.pixels.assign(6, 0);
                ink.pixels[static_cast<size_t>(y) * 3 + x] = 1;
                const InkImage turned = turnInk(ink, quarters);
                ASSERT_EQ(turned.width, quarters % 2 == 0 ? 3 : 2);
                ASSERT_EQ(turned.height, quarters % 2 == 0 ? 2 : 3);
                int32_t tx = -1;
                int32_t ty = -1;
                for (int32_t j = 0; j < turned.height; ++j) {
                    for (int32_t i = 0; i < turned.width; ++i) {
                        if (turned.at(i, j) != 0) {
                            tx = i;
                            ty = j;
                        }
                    }
                }
                const Box back = boxBeforeTurn(Box{tx, ty, tx + 1, ty + 1}, quarters, turned.width, turned.height);
                EXPECT_EQ(back, (Box{x, y, x + 1, y + 1})) << quarters << " quarters, pixel " << x << "," << y;
            }
        }
    }
    // Clockwise: the top left corner goes to the top right.
    InkImage corner;
    corner.width = 3;
    corner.height = 2;
    corner.pixels = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(turnInk(corner, 1).at(1, 0), 1);
}

// A look without the language model: `n` characters scoring `mean` on
// average, `confident` of them confidently.
ReadingLook look(int64_t n, double mean, double confident) {
    ReadingLook l;
    l.characters = n;
    l.meanScore = mean;
    l.confidentShare = confident;
    return l;
}

ReadingLook modelled(ReadingLook l, double rareKanji, double bits) {
    l.modelled = true;
    l.rareKanjiShare = rareKanji;
    l.bitsPerChar = bits;
    return l;
}

TEST(PageTurn, EachTextRuleDecidesItsRows) {
    struct Row {
        const char* rule;  // the rule that says "not text"; null: it looks like text
        ReadingLook look;
    };
    const Row rows[] = {
        {"no characters", look(0, 254, 0)},
        // A horizontal page turned a quarter, read in lines: a few blocks of
        // text taken for 鰯雛薪鱗 with fair scores.
        {"rare kanji", modelled(look(4, 60, 0.25), 1.0, 23.8)},
        {"rare kanji", modelled(look(300, 40, 0.8), 0.15, 5)},
        // Blocks and specks read as 筆｝「 or ・「}}}}「■.
        {"unlikely text", modelled(look(8, 36, 0.88), 0, 10.6)},
        {"unlikely text", modelled(look(300, 40, 0.8), 0.14, 10)},
        // Turned a half: wrong characters with poor scores.
        {"poor scores", modelled(look(350, 125, 0.1), 0.1, 9)},
        {"poor scores", look(350, 80, 0.6)},
        {"few confident characters", look(350, 70, 0.2)},
        // Without the model, four blocks of which two are confident.
        {"few characters, unsure", look(4, 52, 0.5)},
        {"few characters, unsure", look(15, 40, 0.74)},
        // Upright pages: clean, grainy (salt and pepper) at 20 px, dusty.
        {nullptr, modelled(look(350, 27, 0.96), 0, 3.9)},
        {nullptr, modelled(look(361, 61, 0.36), 0.03, 7.05)},
        {nullptr, modelled(look(350, 37, 0.85), 0.02, 6.8)},
        {nullptr, look(350, 79.9, 0.25)},
        // A title of a few characters that read well.
        {nullptr, modelled(look(6, 20, 1.0), 0, 8)},
        {nullptr, look(16, 40, 0.5)},
    };
    for (const Row& row : rows) {
        const char* got = notTextRule(row.look);
        EXPECT_STREQ(got == nullptr ? "text" : got, row.rule == nullptr ? "text" : row.rule)
            << row.look.characters << " characters, mean " << row.look.meanScore;
    }
    EXPECT_EQ(textRuleNames().size(), 6u);
}

TEST(PageTurn, ATurnThatDoesNotReadAsTextEitherMustScoreClearlyBetter) {
    EXPECT_TRUE(turnReadsBetter(150, 130));
    EXPECT_FALSE(turnReadsBetter(150, 131));
    EXPECT_FALSE(turnReadsBetter(150, 160));
}

ReadChar readChar(uint16_t code, int16_t score) {
    ReadChar c;
    c.code = code;
    c.guess.count = 1;
    c.guess.codes[0] = code;
    c.guess.scores[0] = score;
    return c;
}

ReadPage pageOf(const std::vector<std::vector<ReadChar>>& lines) {
    ReadPage page;
    for (const std::vector<ReadChar>& chars : lines) {
        ReadLine line;
        line.chars = chars;
        page.lines.push_back(line);
    }
    return page;
}

TEST(PageTurn, TheLookCountsTheCharactersWithCandidates) {
    EXPECT_EQ(lookOf(ReadPage{}, nullptr).meanScore, 254.0);
    ReadChar space;  // no candidates
    const ReadingLook l = lookOf(pageOf({{readChar(u'日', 10), space, readChar(u'本', 60)}, {readChar(u'語', 50)}}), nullptr);
    EXPECT_EQ(l.characters, 3);
    EXPECT_EQ(l.meanScore, 40.0);
    EXPECT_DOUBLE_EQ(l.confidentShare, 2.0 / 3.0);
    EXPECT_FALSE(l.modelled);
}

TEST(PageTurn, TheModelFindsRareKanjiAndUnlikelyText) {
    lm::LanguageModel model;
    std::string error;
    ASSERT_TRUE(model.load(std::string(NOKARI_TEST_DATA_DIR) + "/" + lm::kModelFileName, &error)) << error;
    const lm::UserWords words;
    const lm::ContextModel context(&model, &words);
    // What h-VLGothic-32-1 of the tuning part read as, turned a quarter, and
    // a sentence of Japanese text.
    const ReadingLook blocks = lookOf(pageOf({{readChar(u'鰯', 73), readChar(u'雛', 80)},
                                              {readChar(u'薪', 75), readChar(u'鱗', 78)}}),
                                      &context);
    EXPECT_TRUE(blocks.modelled);
    EXPECT_GE(blocks.rareKanjiShare, 0.5);
    EXPECT_GT(blocks.bitsPerChar, kMaxBitsPerChar);
    EXPECT_STREQ(notTextRule(blocks), "rare kanji");
    std::vector<ReadChar> line;
    for (char16_t c : std::u16string(u"パッケージをインストールする前に設定を確認します。")) line.push_back(readChar(c, 30));
    const ReadingLook text = lookOf(pageOf({line}), &context);
    EXPECT_EQ(text.rareKanjiShare, 0.0);
    EXPECT_LT(text.bitsPerChar, kMaxBitsPerChar / 2);
    EXPECT_TRUE(looksLikeText(text));
}

// Twelve lines of 24 drawn characters in IPA Gothic; false when the face is
// not installed.
bool twelveLines(RenderedPage* page) {
    const char* gothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    struct stat info;
    if (stat(gothic, &info) != 0) return false;
    const std::u32string line = U"日本語の文字を読む速さと正しさを確かめる頁です";
    RenderOptions o;
    o.fontPath = gothic;
    o.pixelSize = 28;
    std::string error;
    EXPECT_TRUE(renderText(std::vector<std::u32string>(12, line), o, page, &error)) << error;
    return true;
}

std::u32string textOf(const ReadPage& page) {
    std::u32string text;
    for (const ReadLine& line : page.lines)
        for (const ReadChar& c : line.chars) text.push_back(c.code);
    return text;
}

// The truth's answers, but '?' with a poor score for the first `poor` calls.
class PoorAtFirst : public CharRecogniser {
public:
    PoorAtFirst(CharRecogniser& truth, int poor) : truth_(truth), poor_(poor) {}
    int32_t recognise(const PackedGlyph& glyph, bool vertical, CharGuess* guess) override {
        if (poor_-- <= 0) return truth_.recognise(glyph, vertical, guess);
        *guess = CharGuess{};
        guess->count = 1;
        guess->codes[0] = '?';
        guess->scores[0] = 200;
        return 0;
    }

private:
    CharRecogniser& truth_;
    int poor_;
};

TEST(PageTurn, ATurnedPageIsReadInFullOnlyUpright) {
    RenderedPage drawn;
    if (!twelveLines(&drawn)) GTEST_SKIP() << "IPA Gothic not installed";
    const InkImage ink = binarise(drawn.image, 128);
    ReadOptions options;
    testing::TruthRecogniser uprightTruth(drawn, 128);
    ReadPage upright;
    ASSERT_EQ(readPageAnyTurn(ink, options, uprightTruth, &upright, nullptr), kPageOk);
    ASSERT_EQ(upright.lines.size(), 12u);
    for (const int32_t quarters : {1, 2, 3}) {
        testing::TruthRecogniser truth(drawn, 128);
        ReadPage read;
        int32_t found = -1;
        ASSERT_EQ(readPageAnyTurn(turnInk(ink, quarters), options, truth, &read, &found), kPageOk);
        EXPECT_EQ(found, (4 - quarters) % 4) << quarters;
        EXPECT_EQ(textOf(read), textOf(upright)) << quarters;
        // The wrong turns end after their first lines: all of it costs less
        // than two readings of the page.
        EXPECT_LT(truth.calls, 2 * uprightTruth.calls) << quarters;
    }
}

TEST(PageTurn, LinesAcrossTheGivenDirectionTryTheQuarterTurnsFirst) {
    RenderedPage drawn;
    if (!twelveLines(&drawn)) GTEST_SKIP() << "IPA Gothic not installed";
    const InkImage ink = binarise(drawn.image, 128);
    using Order = std::array<int32_t, 3>;
    const Order usual{2, 1, 3};
    const Order across{1, 3, 2};
    struct Row {
        int32_t quarters;
        bool vertical;
        bool findDirection;
        Order order;
    };
    const Row rows[] = {
        {0, false, false, usual},  {2, false, false, usual}, {1, false, false, across}, {3, false, false, across},
        {0, true, false, across},  {1, true, false, usual},  {1, false, true, usual},
    };
    for (const Row& row : rows) {
        ReadOptions options;
        options.vertical = row.vertical;
        options.findDirection = row.findDirection;
        EXPECT_EQ(trialTurnOrder(turnInk(ink, row.quarters), options), row.order)
            << row.quarters << " " << row.vertical << " " << row.findDirection;
    }
}

TEST(PageTurn, APageWhoseFirstLinesReadPoorlyIsReadInFullWhenNoTurnReadsAsText) {
    RenderedPage drawn;
    if (!twelveLines(&drawn)) GTEST_SKIP() << "IPA Gothic not installed";
    const InkImage ink = binarise(drawn.image, 128);
    ReadOptions options;
    testing::TruthRecogniser plainTruth(drawn, 128);
    ReadPage plain;
    ASSERT_EQ(readPageAnyTurn(ink, options, plainTruth, &plain, nullptr), kPageOk);
    // The first three lines read poorly, so the page's trial ends it; no
    // turn reads as text, and the page read again in full is kept as it is.
    testing::TruthRecogniser truth(drawn, 128);
    PoorAtFirst poorStart(truth, 64);
    ReadPage read;
    int32_t found = -1;
    ASSERT_EQ(readPageAnyTurn(ink, options, poorStart, &read, &found), kPageOk);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(textOf(read), textOf(plain));
}

}  // namespace
}  // namespace nokari::page
