// The one-pass smoothing filter, case by case on small drawn bitmaps. Each
// case gives the art, the box handed to the filter (by default the whole art)
// and the art expected afterwards.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "bitmap_art.h"
#include "image/smooth_bitmap.h"

namespace nokari {
namespace {

using test_image::bitmapArt;
using test_image::drawArt;
using test_image::OwnedBitmap;

struct SmoothCase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    CharBox box = {-1, -1, -1, -1};  // left -1: the whole art
};

void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }

class SmoothBitmapTest : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothBitmapTest, GivesTheExpectedPixels) {
    const SmoothCase& c = GetParam();
    const int32_t width = static_cast<int32_t>(c.before[0].size());
    const int32_t height = static_cast<int32_t>(c.before.size());
    OwnedBitmap work(test_image::artSide(c.before));
    drawArt(work.bitmap, c.before);
    const CharBox box = c.box.left >= 0 ? c.box : CharBox{0, 0, width - 1, height - 1};
    smoothBitmap(work.bitmap, box);
    EXPECT_EQ(bitmapArt(work.bitmap, width, height), c.after);
    OwnedBitmap plain(test_image::artSide(c.before));
    drawArt(plain.bitmap, c.before);
    smoothBitmapReference(plain.bitmap, box);
    EXPECT_EQ(bitmapArt(plain.bitmap, width, height), c.after) << "pixel by pixel";
}

// The row-buffer pass against the pixel-by-pixel one on random bitmaps:
// noise of several densities (every rule and long runs of changes next to
// each other) and strokes (the edges of printed characters), in boxes that
// cover the bitmap or leave a margin of ink outside them, of widths around
// the eight-pixel steps of the scan, around the widest box of its row
// buffers and wider (taken in spans of 256 columns).
TEST(SmoothBitmap, RowBufferPassEqualsPixelByPixel) {
    uint32_t state = 20261222;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 16; };
    for (int round = 0; round < 600; ++round) {
        // Every 50th round a box about as wide as the row buffers, and as
        // often one of one to three spans with edges around theirs.
        const int32_t side = round % 50 == 0    ? 246 + round / 50
                             : round % 50 == 25 ? 250 + 256 * (round / 50 % 3) + static_cast<int32_t>(next() % 16)
                                                : 1 + static_cast<int32_t>(next() % 70);
        OwnedBitmap a(side), b(side);
        const uint32_t density = next() % 100;
        if (round % 2 == 0) {
            for (uint8_t& byte : a.bytes) byte = 0;
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    if (next() % 100 < density) setWorkPixel(a.bitmap, x, y);
        } else {
            for (int s = 0; s < 6; ++s) {
                const int32_t x0 = static_cast<int32_t>(next() % side), y0 = static_cast<int32_t>(next() % side);
                const int32_t len = static_cast<int32_t>(next() % side), thick = 1 + static_cast<int32_t>(next() % 5);
                const bool across = next() % 2 == 0;
                for (int32_t t = 0; t < len; ++t)
                    for (int32_t k = 0; k < thick; ++k) {
                        const int32_t x = across ? x0 + t : x0 + k, y = across ? y0 + k : y0 + t;
                        if (x < side && y < side && next() % 100 >= density / 8) setWorkPixel(a.bitmap, x, y);
                    }
            }
        }
        b.bytes = a.bytes;
        CharBox box{0, 0, side - 1, side - 1};
        // Left edges at every place within a byte.
        if (round % 3 == 1 && side > 20) {
            box = CharBox{static_cast<int32_t>(next() % 10), static_cast<int32_t>(next() % 3),
                          side - 1 - static_cast<int32_t>(next() % 10), side - 1 - static_cast<int32_t>(next() % 3)};
        }
        smoothBitmap(a.bitmap, box);
        smoothBitmapReference(b.bitmap, box);
        ASSERT_EQ(bitmapArt(a.bitmap, side, side), bitmapArt(b.bitmap, side, side))
            << "round " << round << " side " << side << " density " << density;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SmoothBitmapTest,
    ::testing::Values(
        SmoothCase{"OnePixelBoxUnchanged", {"."}, {"."}},
        SmoothCase{"LonePixelUnchanged", {"...", ".#.", "..."}, {"...", ".#.", "..."}},
        // The row above the box counts as background: the notch fills.
        SmoothCase{"NotchInTopEdgeFills", {"##.##", "#####", "#####"}, {"#####", "#####", "#####"}},
        SmoothCase{"NotchInLeftEdgeFills", {"###", "###", ".##", "###"}, {"###", "###", "###", "###"}},
        // The upper slot pixel fills (its SS is ink); the lower one is then
        // enclosed and stays, as a hole. A copy-based pass would fill both.
        SmoothCase{"SlotTwoDeepFromTopBecomesHole",
                   {"##.##", "##.##", "#####", "#####"},
                   {"#####", "##.##", "#####", "#####"}},
        SmoothCase{"SlotTwoDeepFromLeftBecomesHole",
                   {"####", "####", "..##", "####", "####"},
                   {"####", "####", "#.##", "####", "####"}},
        SmoothCase{"SlotThreeDeepFromTopStaysOpen",
                   {"##.##", "##.##", "##.##", "#####", "#####"},
                   {"##.##", "##.##", "##.##", "#####", "#####"}},
        SmoothCase{"BumpOnTopOfBarErased", {"..#..", "#####", "#####"}, {".....", "#####", "#####"}},
        SmoothCase{"BumpLeftOfBarErased",
                   {".##", "###", ".##"},
                   {".##", ".##", ".##"}},
        SmoothCase{"BumpBelowBarErased", {"#####", "#####", "..#.."}, {"#####", "#####", "....."}},
        SmoothCase{"BumpRightOfBarErased",
                   {"##.", "###", "##."},
                   {"##.", "##.", "##."}},
        // The lower spur pixel goes (N ink, NN background); the upper one,
        // examined first while still supported, is left isolated.
        SmoothCase{"TwoPixelSpurLosesLowerPixel",
                   {"..#..", "..#..", "#####", "#####"},
                   {"..#..", ".....", "#####", "#####"}},
        SmoothCase{"OnePixelHoleStays", {"###", "#.#", "###"}, {"###", "#.#", "###"}},
        SmoothCase{"CornerPixelWithThreeNeighboursStays", {".##", "###", "###"}, {".##", "###", "###"}},
        // Only S background, SSW background and SSE ink: fills; the pixel
        // below then has only SW background and fills too.
        SmoothCase{"GapOpenToSouthFillsWhenSswBackground",
                   {"###", "#.#", "#.#", ".##"},
                   {"###", "###", "###", ".##"}},
        SmoothCase{"GapOpenToSouthStaysWhenSswAndSseInk",
                   {"###", "#.#", "#.#", "###"},
                   {"###", "#.#", "#.#", "###"}},
        // Far pixels outside the box are background even when the bitmap has
        // ink there: SS lies below the box, EE right of it.
        SmoothCase{"SlotInLastTwoRowsSeesNoSs",
                   {"##.##", "##.##", "#####"},
                   {"##.##", "##.##", "#####"},
                   {0, 0, 4, 1}},
        SmoothCase{"SlotInLastTwoColumnsSeesNoEe",
                   {"###", "###", "..#", "###", "###"},
                   {"###", "###", "..#", "###", "###"},
                   {0, 0, 1, 4}},
        SmoothCase{"SameSlotInsideTheBoxFills",
                   {"##.##", "##.##", "#####"},
                   {"#####", "##.##", "#####"}}),
    [](const ::testing::TestParamInfo<SmoothCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nokari
