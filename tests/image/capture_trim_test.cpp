// Capture of the host's box into the WorkBitmap, trimming and shape class.
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "bitmap_art.h"
#include "char_art.h"
#include "image/capture_char_image.h"
#include "image/trim_char_box.h"

namespace nokari {
namespace {

using test_image::bitmapArt;
using test_image::drawArt;
using test_image::OwnedBitmap;
using test_support::renderArt;

// Edges are inclusive pixel indices, so a box from 0 to 9 is ten columns wide. The checks are
// EXPECT rather than ASSERT, so one call reports every edge that differs.
void expectBox(const CharBox& box, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.right, right);
    EXPECT_EQ(box.bottom, bottom);
}

// Starts the art inside a byte so that the copy has to shift across byte boundaries: ten pixels
// from column 13 touch bytes 1 and 2 of the image row, but must arrive in bytes 0 and 1 of the
// bitmap row.
TEST(CaptureCharImage, BoxAtColumn13LandsShiftedToColumnZero) {
    const std::vector<std::string> art = {
        "#...#.##.#",
        ".#.#..#..#",
        "..#...####",
    };
    const test_support::ArtImage image = renderArt(art, 13, 2);
    // Image pixel 13 is bit 0x04 of byte 1.
    ASSERT_EQ(image.rowBytes[2][1], 0x04);
    // Side 11 is one more than the ten columns of art, giving a stride of 2 bytes and leaving a
    // spare column and spare rows in which stray ink would show.
    OwnedBitmap work(11);
    const CharBox box = captureCharImage(image.request(), work.bitmap);
    expectBox(box, 0, 0, 9, 2);
    EXPECT_EQ(work.bytes[0] & 0x80, 0x80);  // request pixel 13 -> bitmap pixel 0
    std::vector<std::string> expected = {
        "#...#.##.#.", ".#.#..#..#.", "..#...####.",
    };
    // The rows below the art are compared as background too, so a copy running past the third row
    // fails here.
    expected.resize(11, std::string(11, '.'));
    EXPECT_EQ(bitmapArt(work.bitmap, 11, 11), expected);
}

// A width of 0 and a width of 1 give the same CharBox, because its right edge is inclusive and
// does not go below the left one. Only the ink count tells them apart: 4 pixels for 1 x 4, none
// for 0 x 4.
TEST(CaptureCharImage, OnePixelAndEmptyBoxesCollapseToALine) {
    const test_support::ArtImage image = renderArt({"###", "###", "###", "###"}, 5);
    struct Case {
        int32_t width, height;
        CharBox box;
    };
    const Case cases[] = {
        {1, 4, {0, 0, 0, 3}},  // one column wide
        {3, 1, {0, 0, 2, 0}},  // one row high
        {0, 4, {0, 0, 0, 3}},  // right = left: nothing copied
        {3, 0, {0, 0, 2, 0}},  // bottom = top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CharImageRequest request = image.request();
        // The request's right and bottom are exclusive, unlike those of the CharBox: left + 3 here
        // becomes right = 2 in the result.
        request.right = request.left + c.width;
        request.bottom = request.top + c.height;
        OwnedBitmap work(5);
        const CharBox first = captureCharImage(request, work.bitmap);
        expectBox(first, c.box.left, c.box.top, c.box.right, c.box.bottom);
        int32_t inkCount = 0;
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x) inkCount += workPixel(work.bitmap, x, y);
        // The source art is solid ink, so the area of the requested box is exactly the number of
        // pixels copied. The count covers the whole bitmap and so also catches ink outside the
        // box.
        EXPECT_EQ(inkCount, c.width * c.height);
        // Trimming calls it empty whatever the ink, and hands the box back.
        CharBox out{-7, -7, -7, -7};
        EXPECT_EQ(trimCharBox(work.bitmap, first, out), kShapeEmpty);
        expectBox(out, first.left, first.top, first.right, first.bottom);
    }
}

// The pairs straddle the limits: at height 3 the class turns wide between widths 6 and 7, and at
// width 2 it turns tall between heights 8 and 9. The listed cases fit width - 1 >= 3 * (height -
// 1) for wide and height > 4 * width for tall; a single pixel counts as wide.
TEST(ShapeClassOf, WideAndTallAreNotMirrorImages) {
    struct Case {
        int32_t width, height, shape;
    };
    const Case cases[] = {
        {1, 1, kShapeWide},   {9, 1, kShapeWide},   {3, 2, kShapeNormal}, {4, 2, kShapeWide},
        {6, 3, kShapeNormal}, {7, 3, kShapeWide},   {1, 2, kShapeNormal}, {1, 4, kShapeNormal},
        {1, 5, kShapeTall},   {2, 8, kShapeNormal}, {2, 9, kShapeTall},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shapeClassOf(c.width, c.height), c.shape) << c.width << " x " << c.height;
    }
}

// The art needs at least one row, and rows of equal length, since the input box takes its width
// from the first row alone.
struct TrimCase {
    const char* name;
    std::vector<std::string> art;  // the input box is the whole art
    CharBox trimmed;
    int32_t shape;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrimCase.
void PrintTo(const TrimCase& c, std::ostream* os) { *os << c.name; }

class TrimCharBoxTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimCharBoxTest, GivesTheInkBoundsAndClass) {
    const TrimCase& c = GetParam();
    OwnedBitmap work(test_image::artSide(c.art));
    drawArt(work.bitmap, c.art);
    const std::vector<std::string> before = bitmapArt(work.bitmap, work.bitmap.side, work.bitmap.side);
    const CharBox in{0, 0, static_cast<int32_t>(c.art[0].size()) - 1,
                     static_cast<int32_t>(c.art.size()) - 1};
    // No expected box has an edge of -1, so an output left unwritten fails.
    CharBox out{-1, -1, -1, -1};
    EXPECT_EQ(trimCharBox(work.bitmap, in, out), c.shape);
    expectBox(out, c.trimmed.left, c.trimmed.top, c.trimmed.right, c.trimmed.bottom);
    EXPECT_EQ(bitmapArt(work.bitmap, work.bitmap.side, work.bitmap.side), before);  // reads only
}

// An ink-free box larger than one line is not classed as empty: its edges meet at the bottom-right
// pixel, {4, 3, 4, 3} for 5 x 4, and that 1 x 1 result is wide. The names become part of the test
// names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimCharBoxTest,
    ::testing::Values(
        TrimCase{"InkFreeEndsAtBottomRightPixel", {".....", ".....", ".....", "....."}, {4, 3, 4, 3},
                 kShapeWide},
        TrimCase{"LonePixelIsWide", {".....", "..#..", ".....", "....."}, {2, 1, 2, 1}, kShapeWide},
        TrimCase{"InkOnlyInLastColumn", {".....", "....#", "....#", "....."}, {4, 1, 4, 2},
                 kShapeNormal},
        TrimCase{"InkOnlyInFirstRowAndColumn", {"#....", ".....", "....."}, {0, 0, 0, 0}, kShapeWide},
        TrimCase{"Block7x3IsWide",
                 {".........", ".#######.", ".#######.", ".#######.", "........."},
                 {1, 1, 7, 3},
                 kShapeWide},
        TrimCase{"Block6x3IsNormal", {"........", "..######", "..######", "..######"}, {2, 1, 7, 3},
                 kShapeNormal},
        TrimCase{"Block2x9IsTall",
                 {"....", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##.", ".##."},
                 {1, 1, 2, 9},
                 kShapeTall},
        TrimCase{"Block2x8IsNormal",
                 {"##..", "##..", "##..", "##..", "##..", "##..", "##..", "##.."},
                 {0, 0, 1, 7},
                 kShapeNormal},
        TrimCase{"DiagonalStrokesSpanTheirBounds", {"......", ".#....", "...#..", "....#.", "......"},
                 {1, 1, 4, 3},
                 kShapeNormal}),
    [](const ::testing::TestParamInfo<TrimCase>& info) { return std::string(info.param.name); });

// The OR-of-rows column tests and byte-wise row tests against the
// pixel-by-pixel walks, on random sparse ink (a few pixels or short strokes,
// so every edge moves by varying amounts, or no ink at all) in bitmaps of
// every side from 2 to 90 whose spare row bits are set, with input boxes
// anywhere inside them, edges at every place within a byte.
TEST(TrimCharBox, ByteWiseTestsEqualPixelWalks) {
    uint32_t state = 24681357u;
    // The high 16 bits are returned because the low bits of such a generator repeat after short
    // periods. The fixed seed makes a failing round reproducible.
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 16; };
    for (int round = 0; round < 3000; ++round) {
        // The 89 sides are an odd number, so each side falls on even and odd rounds in turn and
        // meets both the whole-bitmap box and the random one.
        const int32_t side = 2 + round % 89;
        OwnedBitmap work(side);
        const int32_t marks = static_cast<int32_t>(next() % 6);
        for (int32_t m = 0; m < marks; ++m) {
            const int32_t x0 = static_cast<int32_t>(next() % side), y0 = static_cast<int32_t>(next() % side);
            const int32_t len = 1 + static_cast<int32_t>(next() % 4);
            const bool across = next() % 2 == 0;
            for (int32_t t = 0; t < len; ++t) {
                const int32_t x = across ? x0 + t : x0, y = across ? y0 : y0 + t;
                // Strokes are clipped at the right and bottom sides; one starting in the last
                // column and running across leaves a single pixel.
                if (x < side && y < side) setWorkPixel(work.bitmap, x, y);
            }
        }
        // For side 13 the last byte of a row holds five pixels and the mask is 0xFF >> 5 = 0x07,
        // the three spare bits. A side divisible by 8 is skipped, since the mask would then be
        // 0xFF and overwrite eight real pixels.
        if (side % 8 != 0) {
            for (int32_t y = 0; y < side; ++y)
                work.bitmap.bits[y * work.bitmap.stride + work.bitmap.stride - 1] |= 0xFF >> (side % 8);
        }
        CharBox in{0, 0, side - 1, side - 1};
        // As l and t are below side, the remainders are taken by at least 1 and the far edges stay
        // at most side - 1. Boxes of a single row or column can occur.
        if (round % 2 == 1) {
            const int32_t l = static_cast<int32_t>(next() % side), t = static_cast<int32_t>(next() % side);
            in = CharBox{l, t, l + static_cast<int32_t>(next() % (side - l)), t + static_cast<int32_t>(next() % (side - t))};
        }
        // Both outputs start with the same values, so an edge written by just one of the two
        // functions shows up as a difference.
        CharBox fast{-9, -9, -9, -9}, plain{-9, -9, -9, -9};
        ASSERT_EQ(trimCharBox(work.bitmap, in, fast), trimCharBoxReference(work.bitmap, in, plain)) << "round " << round;
        ASSERT_EQ(fast.left, plain.left) << "round " << round;
        ASSERT_EQ(fast.top, plain.top) << "round " << round;
        ASSERT_EQ(fast.right, plain.right) << "round " << round;
        ASSERT_EQ(fast.bottom, plain.bottom) << "round " << round;
    }
}

}  // namespace
}  // namespace nokari
