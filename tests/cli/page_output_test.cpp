// page_output_test.cpp - what every document format is built from: the
// confidence of a character, the overlay's confidence bands, the words,
// lines and blocks of a page, and text made safe for XML.
#include <gtest/gtest.h>

#include <vector>

#include "page_layout.h"
#include "write_overlay.h"

namespace nokari::page::output {
namespace {

NokariPageChar charOf(uint32_t code, NokariPageBox box, std::vector<std::pair<uint16_t, int16_t>> candidates) {
    NokariPageChar c{};
    c.box = box;
    c.code = code;
    c.candidateCount = static_cast<int32_t>(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        c.codes[i] = candidates[i].first;
        c.scores[i] = candidates[i].second;
    }
    return c;
}

TEST(PageOutput, ConfidenceComesFromTheScoreOfTheChosenCharacter) {
    struct Row {
        const char* name;
        NokariPageChar c;
        double confidence;
    };
    const Row rows[] = {
        {"best score", charOf(0x65E5, {}, {{0x65E5, 0}, {0x76EE, 30}}), 100.0},
        {"worst score", charOf(0x65E5, {}, {{0x65E5, 254}}), 0.0},
        {"the chosen second candidate", charOf(0x76EE, {}, {{0x65E5, 10}, {0x76EE, 127}}), 50.0},
        {"a look-alike none of the candidates", charOf(0x3041, {}, {{0x3042, 127}}), 50.0},
        {"no candidates (a hairline bar)", charOf(0x2015, {}, {}), 0.0},
    };
    for (const Row& row : rows) EXPECT_DOUBLE_EQ(charConfidence(row.c), row.confidence) << row.name;
}

TEST(PageOutput, OverlayBandsByConfidence) {
    struct Row {
        double confidence;
        double floor;
        bool labelled;
    };
    const Row rows[] = {{100, 80, false}, {80, 80, false}, {79.9, 60, true}, {60, 60, true}, {59.9, 0, true},
                        {0, 0, true}};
    for (const Row& row : rows) {
        const ConfidenceBand& band = confidenceBandOf(row.confidence);
        EXPECT_EQ(band.floor, row.floor) << row.confidence;
        EXPECT_EQ(band.labelled, row.labelled) << row.confidence;
    }
}

TEST(PageOutput, WordsLinesAndBlocksOfAPage) {
    // Block 0: "ab cd" (a space between) under a ruby line; block 1: "x".
    const std::vector<NokariPageChar> ruby = {charOf(0x3075, {10, 0, 14, 4}, {{0x3075, 20}})};
    const std::vector<NokariPageChar> first = {
        charOf('a', {10, 10, 20, 30}, {{'a', 0}}), charOf('b', {20, 12, 30, 30}, {{'b', 127}}),
        charOf(' ', {30, 10, 40, 30}, {}), charOf('c', {40, 10, 50, 30}, {{'c', 0}}),
        charOf('d', {50, 10, 60, 31}, {{'d', 0}})};
    const std::vector<NokariPageChar> second = {charOf('x', {100, 10, 110, 30}, {{'x', 0}})};
    const NokariPageLine lines[] = {
        {{10, 0, 14, 4}, 1, ruby.data(), 1, 0, 0},
        {{10, 10, 60, 31}, 5, first.data(), -1, 0, 0},
        {{100, 10, 110, 30}, 1, second.data(), -1, 1, 0},
    };
    const NokariPage page{200, 100, 128, 0, 3, lines, 0};
    const std::vector<LayoutBlock> blocks = layoutOf(page);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_EQ(blocks[0].lines.size(), 1u);  // the ruby line is left out
    const LayoutLine& line = blocks[0].lines[0];
    EXPECT_EQ(line.text, "ab cd");
    ASSERT_EQ(line.words.size(), 2u);
    EXPECT_EQ(line.words[0].text, "ab");
    EXPECT_EQ(line.words[0].box.right, 30);
    EXPECT_EQ(line.words[0].confidence, 50.0);  // its least confident character
    EXPECT_EQ(line.words[1].box.bottom, 31);
    ASSERT_EQ(line.spaces.size(), 1u);
    EXPECT_EQ(line.spaces[0].left, 30);
    EXPECT_EQ(blocks[0].box.left, 10);
    EXPECT_EQ(blocks[1].lines[0].text, "x");
}

TEST(PageOutput, XmlTextEscapesMarkupAndDropsWhatXmlCannotHold) {
    EXPECT_EQ(xmlEscaped("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
    EXPECT_EQ(xmlEscaped(std::string("x\x01y\tz", 5)), "x\xEF\xBF\xBDy\tz");
    EXPECT_EQ(utf8Of(0), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8Of(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8Of(0x65E5), "\xE6\x97\xA5");
}

}  // namespace
}  // namespace nokari::page::output
