// Ruby lines from line boxes and codes alone.
#include "find_ruby.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nokari::page {
namespace {

RubyCandidateLine line(Box box, const std::u16string& text, int32_t block = 0) {
    RubyCandidateLine l;
    l.box = box;
    l.block = block;
    l.codes.assign(text.begin(), text.end());
    return l;
}

// The base line of every case: kanji and kana 40 pixels thick, at y 100.
const Box kBase{20, 100, 420, 140};

struct RubyCase {
    const char* name;
    bool vertical;
    RubyCandidateLine first;
    bool isRuby;  // the first line is the ruby of the base line after it
};

TEST(FindRuby, SmallKanaCloseOnTheRubySideOfALineWithKanji) {
    const std::vector<RubyCase> cases = {
        {"kana above, 4 pixels off", false, line({30, 76, 300, 96}, u"とうきょうだいがく"), true},
        {"katakana and one mark", false, line({30, 76, 300, 96}, u"トウキョウ・ダイ"), true},
        {"touching the line", false, line({30, 84, 300, 102}, u"とうきょう"), true},
        {"reaching a little past its start", false, line({0, 76, 200, 96}, u"とうきょう"), true},
        {"vertical: after it in line space, the page's right", true, line({30, 144, 300, 164}, u"とうきょう"), true},
        {"vertical: before it is the next column's side", true, line({30, 76, 300, 96}, u"とうきょう"), false},
        {"horizontal: below it is no ruby", false, line({30, 144, 300, 164}, u"とうきょう"), false},
        {"more than half its thickness away", false, line({30, 56, 300, 76}, u"とうきょう"), false},
        {"thicker than 0.65 of it", false, line({30, 68, 300, 96}, u"とうきょう"), false},
        {"small kanji, a caption", false, line({30, 76, 300, 96}, u"東京大学"), false},
        {"half kana, half letters", false, line({30, 76, 300, 96}, u"とうABCD"), false},
        {"reaching far past its end", false, line({30, 76, 520, 96}, u"とうきょう"), false},
        {"another block", false, line({30, 76, 300, 96}, u"とうきょう", 1), false},
    };
    for (const RubyCase& c : cases) {
        const std::vector<int32_t> rubyOf =
            findRuby({c.first, line(kBase, u"東京の大学で勉強する")}, c.vertical);
        ASSERT_EQ(rubyOf.size(), 2u) << c.name;
        EXPECT_EQ(rubyOf[0], c.isRuby ? 1 : -1) << c.name;
        EXPECT_EQ(rubyOf[1], -1) << c.name;
    }
}

TEST(FindRuby, JudgesThicknessByTheCharactersNotASpeckWidenedBox) {
    // A full-size line above a line whose box a speck below it stretched to
    // 64 pixels: by their characters (40 against 40) neither is the other's ruby.
    RubyCandidateLine first = line({30, 52, 300, 92}, u"とうきょうの");
    first.charThickness = 40;
    RubyCandidateLine base = line({20, 96, 420, 160}, u"東京の大学で勉強する");
    base.charThickness = 40;
    EXPECT_EQ(findRuby({first, base}, false), (std::vector<int32_t>{-1, -1}));
    // Real ruby keeps its place: characters 18 thick beside 40.
    RubyCandidateLine ruby = line({30, 76, 300, 94}, u"とうきょう");
    ruby.charThickness = 18;
    EXPECT_EQ(findRuby({ruby, base}, false), (std::vector<int32_t>{1, -1}));
}

TEST(FindRuby, NeedsKanjiInTheLineItGlosses) {
    const std::vector<int32_t> rubyOf =
        findRuby({line({30, 76, 300, 96}, u"ちいさな"), line(kBase, u"ひらがなだけのぎょう")}, false);
    EXPECT_EQ(rubyOf, (std::vector<int32_t>{-1, -1}));
}

TEST(FindRuby, EveryLineOfAPageWithRubyAndALineThatHasRubyIsNoRuby) {
    // Ruby over line 1; line 1, small kana with a kanji close above line 2,
    // would be its ruby but has ruby itself; ruby over line 3.
    const std::vector<RubyCandidateLine> lines = {
        line({30, 84, 200, 96}, u"ひがし"),
        line({20, 100, 300, 124}, u"かなかな東"),
        line({20, 128, 420, 168}, u"東京の大学"),
        line({30, 204, 300, 224}, u"べんきょう"),
        line({20, 228, 420, 268}, u"勉強する"),
    };
    EXPECT_EQ(findRuby(lines, false), (std::vector<int32_t>{1, -1, -1, 4, -1}));
}

}  // namespace
}  // namespace nokari::page
