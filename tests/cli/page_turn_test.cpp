// page_turn_test.cpp - turning the ink by quarters and mapping boxes back;
// the mean score that tells a turned page.
#include <gtest/gtest.h>

#include "page_turn.h"
#include "page_status.h"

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

TEST(PageTurn, APoorReadingIsSuspectAndATurnMustReadClearlyBetter) {
    struct Row {
        double upright;
        double turned;
        bool suspect;
        bool kept;
    };
    const Row rows[] = {
        {63.5, 40, false, true},   // the worst upright page of the benchmark: read once
        {79.9, 30, false, true},
        {80, 60, true, true},
        {150, 131, true, false},   // 19 better: not enough
        {150, 130, true, true},
        {150, 160, true, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(suspectTurned(row.upright), row.suspect) << row.upright;
        EXPECT_EQ(turnReadsBetter(row.upright, row.turned), row.kept) << row.upright << " " << row.turned;
    }
}

// A page that reads as poorly in every turn: each turn is given up after
// as many recognitions as the page's trial, and the page is kept as read.
TEST(PageTurn, TurnsThatReadNoBetterAreGivenUpAfterTheirTrial) {
    struct Poor : CharRecogniser {
        int32_t calls = 0;
        int32_t recognise(const PackedGlyph&, bool, CharGuess* guess) override {
            ++calls;
            *guess = CharGuess{};
            guess->count = 1;
            guess->codes[0] = 0x30ED;  // ロ
            guess->scores[0] = 200;
            return 0;
        }
    };
    // Rows of small squares, each a character cell.
    InkImage ink;
    ink.width = 800;
    ink.height = 300;
    ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    for (int32_t y = 10; y + 12 < ink.height; y += 24) {
        for (int32_t x = 10; x + 12 < ink.width; x += 20) {
            for (int32_t j = 0; j < 12; ++j) {
                for (int32_t i = 0; i < 12; ++i) ink.pixels[static_cast<size_t>(y + j) * ink.width + x + i] = 1;
            }
        }
    }
    Poor once;
    ReadOptions upright;
    upright.findTurn = false;
    ReadPage asItIs;
    ASSERT_EQ(readPageAnyTurn(ink, upright, once, &asItIs, nullptr), kPageOk);
    ASSERT_GT(once.calls, 2 * kTurnTrialRecognitions) << "the page is too small for the test";
    Poor turns;
    ReadPage read;
    int32_t quarters = -1;
    ASSERT_EQ(readPageAnyTurn(ink, ReadOptions{}, turns, &read, &quarters), kPageOk);
    EXPECT_EQ(quarters, 0);
    EXPECT_EQ(turns.calls, once.calls + 3 * kTurnTrialRecognitions);
    EXPECT_EQ(read.lines.size(), asItIs.lines.size());
}

// A page upside down: the half turn reads it well; the quarter turns read
// better than the page as it came but no better than the half turn's first
// recognitions, so they are given up after their trial.
TEST(PageTurn, ATurnMustBeatTheBestTrialSoFar) {
    // Reads an L (ink to the left and below) well, a quarter turn of it
    // fairly, an L upside down poorly.
    struct ReadsL : CharRecogniser {
        int32_t calls = 0;
        int32_t recognise(const PackedGlyph& g, bool, CharGuess* guess) override {
            ++calls;
            int64_t sx = 0, sy = 0, n = 0;
            for (int32_t y = 0; y < g.height; ++y) {
                for (int32_t x = 0; x < g.width; ++x) {
                    if (!g.get(x, y)) continue;
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
            const bool left = 2 * sx < n * (g.width - 1);
            const bool low = 2 * sy > n * (g.height - 1);
            *guess = CharGuess{};
            guess->count = 1;
            guess->codes[0] = 0x004C;
            guess->scores[0] = static_cast<int16_t>(left && low ? 20 : !left && !low ? 200 : 100);
            return 0;
        }
    };
    InkImage ink;  // rows of L's
    ink.width = 800;
    ink.height = 300;
    ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
    for (int32_t y = 10; y + 12 < ink.height; y += 24) {
        for (int32_t x = 10; x + 12 < ink.width; x += 20) {
            for (int32_t j = 0; j < 12; ++j) {
                for (int32_t i = 0; i < 12; ++i) {
                    if (i < 3 || j >= 9) ink.pixels[static_cast<size_t>(y + j) * ink.width + x + i] = 1;
                }
            }
        }
    }
    const InkImage upsideDown = turnInk(ink, 2);
    ReadOptions once;
    once.findTurn = false;
    ReadsL asItCame, turnedBack;
    ReadPage read;
    ASSERT_EQ(readPageAnyTurn(upsideDown, once, asItCame, &read, nullptr), kPageOk);
    ASSERT_TRUE(suspectTurned(meanBestScore(read)));
    ASSERT_EQ(readPageAnyTurn(ink, once, turnedBack, &read, nullptr), kPageOk);
    ReadsL turns;
    int32_t quarters = -1;
    ASSERT_EQ(readPageAnyTurn(upsideDown, ReadOptions{}, turns, &read, &quarters), kPageOk);
    EXPECT_EQ(quarters, 2);
    EXPECT_EQ(turns.calls, asItCame.calls + turnedBack.calls + 2 * kTurnTrialRecognitions);
}

TEST(PageTurn, MeanScoreCountsTheCharactersWithCandidates) {
    ReadPage page;
    EXPECT_EQ(meanBestScore(page), 254.0);
    ReadLine line;
    ReadChar a;
    a.guess.count = 2;
    a.guess.scores[0] = 10;
    a.guess.scores[1] = 200;
    ReadChar space;  // no candidates
    ReadChar b;
    b.guess.count = 1;
    b.guess.scores[0] = 30;
    line.chars = {a, space, b};
    page.lines.push_back(line);
    EXPECT_EQ(meanBestScore(page), 20.0);
}

}  // namespace
}  // namespace nokari::page
