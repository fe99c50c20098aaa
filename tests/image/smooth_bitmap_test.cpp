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
