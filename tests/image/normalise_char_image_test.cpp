// Normalisation into the 52 x 52 grey image: the worked frame, lines and
// blocks of each shape class, the empty answer, a box that fills the whole
// bitmap, and a box large enough to overflow 32-bit centroid sums.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap_art.h"
#include "char_art.h"
#include "core/engine_ops.h"
#include "engine/kernel_tables.h"
#include "image/capture_char_image.h"
#include "image/normalise_char_image.h"
#include "image/sampled_columns.h"

namespace nokari {
namespace {

using test_image::drawArt;
using test_image::OwnedBitmap;

std::vector<std::string> frameArt(bool solid) {
    std::vector<std::string> art;
    for (int y = 0; y < 20; ++y) {
        std::string line;
        for (int x = 0; x < 10; ++x) {
            const bool ink = solid || x < 2 || x > 7 || y < 2 || y > 17;
            line += ink ? '#' : '.';
        }
        art.push_back(line);
    }
    return art;
}

std::vector<std::string> solidArt(int width, int height) {
    return std::vector<std::string>(static_cast<std::size_t>(height), std::string(width, '#'));
}

// Runs the normalisation on `art` drawn at the origin of a bitmap one pixel
// larger than it, with the whole art as the first box.
struct Normalised {
    int32_t shape = 0;
    NormBox box = {-5, -5, -5, -5};
};

Normalised normaliseArt(const std::vector<std::string>& art) {
    OwnedBitmap work(test_image::artSide(art));
    drawArt(work.bitmap, art);
    const CharBox first{0, 0, static_cast<int32_t>(art[0].size()) - 1,
                        static_cast<int32_t>(art.size()) - 1};
    std::memset(normImage, 0x5A, sizeof normImage);  // must be cleared
    Normalised out;
    out.shape = normaliseCharImage(work.bitmap, first, out.box, normImage);
    return out;
}

void expectNormBox(const NormBox& box, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(box.left, left);
    EXPECT_EQ(box.top, top);
    EXPECT_EQ(box.right, right);
    EXPECT_EQ(box.bottom, bottom);
}

// 255 inside the box, 0 outside.
void expectSolidBox(const NormBox& box) {
    for (int32_t y = 0; y < kNormSize; ++y) {
        for (int32_t x = 0; x < kNormSize; ++x) {
            const bool inside = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            ASSERT_EQ(normImage[kNormSize * y + x], inside ? 255 : 0) << "row " << y << " column " << x;
        }
    }
}

std::vector<int32_t> imageRow(int32_t row, int32_t from, int32_t to) {
    return std::vector<int32_t>(normImage + kNormSize * row + from, normImage + kNormSize * row + to);
}

TEST(AspectTable, HoldsTheLargestIntegerCubeRoot) {
    const int32_t listed[][2] = {{0, 100}, {10, 125}, {20, 144}, {40, 170}, {70, 200}, {99, 221}};
    for (const auto& entry : listed) EXPECT_EQ(aspectTable[entry[0]], entry[1]) << "t = " << entry[0];
    for (int64_t t = 0; t < 100; ++t) {
        const int64_t v = aspectTable[t];
        EXPECT_LE(v * v * v, 100000 * (10 + t)) << "t = " << t;
        EXPECT_GT((v + 1) * (v + 1) * (v + 1), 100000 * (10 + t)) << "t = " << t;
    }
}

TEST(NormaliseCharImage, FrameTenByTwentyMatchesTheWorkedValues) {
    const Normalised n = normaliseArt(frameArt(false));
    EXPECT_EQ(n.shape, kShapeNormal);
    expectNormBox(n.box, 6, 0, 46, 52);

    std::vector<int32_t> columns(52), rows(52);
    for (int i = 0; i < 52; ++i) {
        columns[i] = i < 6 ? 0 : i < 26 ? 4 + 5 * (i - 6) : i < 45 ? 104 + 7 * (i - 26) : 234;
        rows[i] = i < 26 ? 9 * i : i < 50 ? 234 + 11 * (i - 26) : 494;
    }
    EXPECT_EQ(std::vector<int32_t>(columnMap, columnMap + 52), columns);
    EXPECT_EQ(std::vector<int32_t>(rowMap, rowMap + 52), rows);

    std::vector<int32_t> row10(52, 0);
    for (int k = 6; k <= 10; ++k) row10[k] = 255;
    const int32_t fall[] = {225, 176, 127, 78, 29};
    for (int k = 0; k < 5; ++k) row10[11 + k] = fall[k];
    const int32_t rise[] = {58, 127, 196};
    for (int k = 0; k < 3; ++k) row10[38 + k] = rise[k];
    for (int k = 41; k <= 45; ++k) row10[k] = 255;
    EXPECT_EQ(imageRow(10, 0, 52), row10);
    EXPECT_EQ(imageRow(5, 11, 18), (std::vector<int32_t>{233, 197, 161, 125, 90, 68, 68}));
    // Outside the NormBox the image stays cleared.
    for (int32_t y = 0; y < kNormSize; ++y) {
        for (int32_t x : {0, 5, 46, 51}) ASSERT_EQ(normImage[kNormSize * y + x], 0);
    }
}

TEST(NormaliseCharImage, SolidTwinOfTheFrameFillsItsBox) {
    const Normalised n = normaliseArt(frameArt(true));
    EXPECT_EQ(n.shape, kShapeNormal);
    expectNormBox(n.box, 6, 0, 46, 52);
    EXPECT_EQ(columnMap[6], 4);
    EXPECT_EQ(columnMap[26], 104);
    EXPECT_EQ(rowMap[26], 234);
    EXPECT_EQ(rowMap[51], 494);
    expectSolidBox(n.box);
}

TEST(NormaliseCharImage, LonePixelFillsTheWholeImage) {
    const Normalised n = normaliseArt({"......", "......", "...#..", "......", "......"});
    EXPECT_EQ(n.shape, kShapeWide);
    expectNormBox(n.box, 0, 0, 52, 52);
    for (int i = 0; i < 52; ++i) {
        ASSERT_EQ(rowMap[i], 26 * 2) << i;
        ASSERT_EQ(columnMap[i], 26 * 3) << i;
    }
    expectSolidBox(n.box);
}

TEST(NormaliseCharImage, VerticalLineIsTallAndNarrowest) {
    const Normalised n = normaliseArt(std::vector<std::string>(20, ".#."));
    EXPECT_EQ(n.shape, kShapeTall);
    expectNormBox(n.box, 15, 0, 37, 52);  // t capped at 99, J = 11
    for (int i = 0; i < 52; ++i) ASSERT_EQ(columnMap[i], 26) << i;
    expectSolidBox(n.box);
}

TEST(NormaliseCharImage, HorizontalLineIsWide) {
    const Normalised n = normaliseArt({"............", "############", "............"});
    EXPECT_EQ(n.shape, kShapeWide);
    expectNormBox(n.box, 0, 15, 52, 37);
    for (int i = n.box.top; i < n.box.bottom; ++i) ASSERT_EQ(rowMap[i], 26) << i;
    expectSolidBox(n.box);
}

TEST(NormaliseCharImage, Block30By6UsesTheAspectTable) {
    const Normalised n = normaliseArt(solidArt(30, 6));
    EXPECT_EQ(n.shape, kShapeWide);
    expectNormBox(n.box, 0, 11, 52, 41);  // t = 40, s = 170, J = 15
    expectSolidBox(n.box);
}

TEST(NormaliseCharImage, SamplesThePixelsAfterSmoothing) {
    // The bump on the bar is erased before sampling: row 4, column 26 reads
    // bitmap row 0 with weight 22 and row 1 with weight 4 at column 2.
    const Normalised n = normaliseArt({"..#..", "#####", "#####"});
    EXPECT_EQ(n.shape, kShapeNormal);
    expectNormBox(n.box, 0, 4, 52, 48);  // t = 6, s = 116, J = 22
    EXPECT_EQ(rowMap[4], 4);
    EXPECT_EQ(columnMap[26], 52);
    EXPECT_EQ(normImage[kNormSize * 4 + 26], 39);  // 255 had the bump stayed
}

TEST(NormaliseCharImage, InkFreeBoxIsEmptyAndLeavesTheBox) {
    const Normalised n = normaliseArt({".....", ".....", ".....", "....."});
    EXPECT_EQ(n.shape, kShapeEmpty);
    expectNormBox(n.box, -5, -5, -5, -5);
    for (int i = 0; i < kNormPixels; ++i) ASSERT_EQ(normImage[i], 0) << i;
}

TEST(NormaliseCharImage, OneColumnBoxIsEmpty) {
    const Normalised n = normaliseArt({"#", "#", "#"});
    EXPECT_EQ(n.shape, kShapeEmpty);
    expectNormBox(n.box, -5, -5, -5, -5);
    for (int i = 0; i < kNormPixels; ++i) ASSERT_EQ(normImage[i], 0) << i;
}

// A box as wide and high as the bitmap: the reads one row below and one
// column right of it fall outside the block and must answer background, as
// in a bitmap with one spare row and column. Side 16 leaves no spare bits in
// a row, so a stray read of column 16 would land in the next row's bytes
// (and past the block for the last row, which AddressSanitizer reports).
TEST(NormaliseCharImage, BoxFillingTheWholeSideReadsNothingOutside) {
    std::vector<std::string> art(16, std::string(16, '.'));
    for (int i = 0; i < 16; ++i) {
        art[i][15] = '#';
        art[15][i] = '#';
        art[i][0] = '#';
        art[i][i] = '#';
    }
    const test_support::ArtImage image = test_support::renderArt(art, 3);
    CharImageRequest request = image.request();
    request.extentA = 15;  // side 16: the box fills it
    request.extentB = 15;

    OwnedBitmap exact(16);
    ASSERT_EQ(exact.bytes.size(), 32u);
    const CharBox first = captureCharImage(request, exact.bitmap);
    NormBox box{};
    const int32_t shape = normaliseCharImage(exact.bitmap, first, box, normImage);
    const std::vector<uint8_t> image16(normImage, normImage + kNormPixels);

    OwnedBitmap roomy(17);
    const CharBox first17 = captureCharImage(request, roomy.bitmap);
    NormBox box17{};
    EXPECT_EQ(normaliseCharImage(roomy.bitmap, first17, box17, normImage), shape);
    expectNormBox(box, box17.left, box17.top, box17.right, box17.bottom);
    EXPECT_EQ(std::vector<uint8_t>(normImage, normImage + kNormPixels), image16);
    EXPECT_EQ(shape, kShapeNormal);
}

// 2100 x 2100 ink pixels: the sum of x is about 4.6e9, beyond int32.
// Ink in the bitmap bytes the first box shares, left and right of it, and
// in the row below it changes nothing: the frame at columns 3 .. 12 gives
// the same maps and image with and without that ink.
TEST(NormaliseCharImage, InkBesideTheFirstBoxIsIgnored) {
    struct Run {
        int32_t shape;
        NormBox box;
        std::vector<int32_t> rows, columns;
        std::vector<uint8_t> image;
    };
    const auto run = [](bool stray) {
        OwnedBitmap work(21);
        const std::vector<std::string> frame = frameArt(false);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 10; ++x)
                if (frame[y][x] == '#') setWorkPixel(work.bitmap, 3 + x, y);
        if (stray) {
            for (int32_t y = 0; y < 20; ++y)
                for (int32_t x : {0, 1, 2, 13, 14, 15}) setWorkPixel(work.bitmap, x, y);
            for (int32_t x = 0; x < 21; ++x) setWorkPixel(work.bitmap, x, 20);
        }
        Run r;
        r.shape = normaliseCharImage(work.bitmap, CharBox{3, 0, 12, 19}, r.box, normImage);
        r.rows.assign(rowMap, rowMap + kNormSize);
        r.columns.assign(columnMap, columnMap + kNormSize);
        r.image.assign(normImage, normImage + kNormPixels);
        return r;
    };
    const Run clean = run(false);
    const Run stray = run(true);
    EXPECT_EQ(clean.shape, kShapeNormal);
    EXPECT_EQ(stray.shape, clean.shape);
    expectNormBox(stray.box, clean.box.left, clean.box.top, clean.box.right, clean.box.bottom);
    EXPECT_EQ(stray.rows, clean.rows);
    EXPECT_EQ(stray.columns, clean.columns);
    EXPECT_EQ(stray.image, clean.image);
}

TEST(NormaliseCharImage, LargeBoxCentroidNeedsWideSums) {
    OwnedBitmap work(2101);
    for (int32_t y = 0; y < 2100; ++y)
        for (int32_t x = 0; x < 2100; ++x) setWorkPixel(work.bitmap, x, y);
    NormBox box{};
    EXPECT_EQ(normaliseCharImage(work.bitmap, CharBox{0, 0, 2099, 2099}, box, normImage), kShapeNormal);
    EXPECT_EQ(rowMap[26], 26 * 1049);
    EXPECT_EQ(columnMap[26], 26 * 1049);
    expectSolidBox(box);
}

// The sampled grey against the bilinear formula on the greys 0 and 255, for
// every corner pattern and every pair of fractions.
TEST(NormaliseCharImage, BilinearGreyEqualsTheFormulaOnGreys) {
    for (int corners = 0; corners < 16; ++corners) {
        const int16_t q[4] = {static_cast<int16_t>(corners & 1), static_cast<int16_t>(corners >> 1 & 1),
                              static_cast<int16_t>(corners >> 2 & 1), static_cast<int16_t>(corners >> 3 & 1)};
        for (int16_t fy = 0; fy < 26; ++fy) {
            for (int16_t fx = 0; fx < 26; ++fx) {
                const int32_t a = 26 * 255 * q[0] + (255 * q[2] - 255 * q[0]) * fy;
                const int32_t b = 26 * 255 * q[1] + (255 * q[3] - 255 * q[1]) * fy;
                const int32_t v = 26 * a + (b - a) * fx;
                ASSERT_EQ(bilinearGrey(q[0], q[1], q[2], q[3], fy, fx), v / 676)
                    << "corners " << corners << " fy " << fy << " fx " << fx;
            }
        }
    }
}

// A vector variant's NormImage row against the formula of the scalar loop,
// for every fraction fy, on rows of sums from 0 to 26 (random, all 0, all
// 26): only the row's 52 bytes written.
TEST(NormaliseCharImage, VectorRowsMatchTheRowFormula) {
    uint32_t state = 31337u;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 16; };
    for (const KernelVariant v : {KernelVariant::sse2, KernelVariant::avx2}) {
        if (!kernelVariantSupported(v) || kernelTable(v).sampledRow == nullptr) continue;
        for (int16_t fy = 0; fy < 26; ++fy) {
            for (int32_t round = 0; round < 12; ++round) {
                int16_t upper[64], lower[64];
                for (int32_t k = 0; k < 64; ++k) {
                    upper[k] = static_cast<int16_t>(round == 0 ? 0 : round == 1 ? 26 : next() % 27);
                    lower[k] = static_cast<int16_t>(round == 0 ? 26 : round == 1 ? 26 : next() % 27);
                }
                uint8_t out[kNormSize + 16];
                std::memset(out, 0xAB, sizeof out);
                kernelTable(v).sampledRow(upper, lower, fy, out);
                for (int32_t k = 0; k < kNormSize; ++k) {
                    const uint32_t w = static_cast<uint32_t>((26 - fy) * upper[k] + fy * lower[k]);
                    ASSERT_EQ(out[k], (w * 49443u) >> 17) << kernelTable(v).name << " fy " << fy << " k " << k;
                }
                for (int32_t k = kNormSize; k < kNormSize + 16; ++k) ASSERT_EQ(out[k], 0xAB) << "written past the row";
            }
        }
    }
}

// The sampling's rows summed across before down against every pixel from
// its four corners read bit by bit, on random strokes and noise in bitmaps
// of every side from 1 to 80, some up to 378 and some from 500 to 1075
// (rows that end inside a byte, whose spare bits are set here and must read
// as background), with first boxes that cover the bitmap or a part of it;
// with the row sums of every kernel variant installed (the vector ones read
// windows of codes while the sampled columns lie close enough together, the
// table otherwise, and every variant reads the rows of the widest boxes bit
// by bit).
TEST(NormaliseCharImage, UnpackedRowsEqualBitByBitReads) {
    uint32_t state = 987654321u;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 16; };
    const EngineOps saved = engineOps;
    for (int round = 0; round < 924; ++round) {
        // The last rounds' boxes are wide enough that the sampled columns
        // lie more than 512 pixels apart, so their rows are read bit by bit.
        const int32_t side = round < 800 ? 1 + round % 80 : round < 900 ? 81 + 3 * (round - 800) : 500 + 25 * (round - 900);
        OwnedBitmap a(side), b(side);
        const uint32_t density = next() % 100;
        if (round % 2 == 0) {
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    if (next() % 100 < density) setWorkPixel(a.bitmap, x, y);
        } else {
            for (int s = 0; s < 5; ++s) {
                const int32_t x0 = static_cast<int32_t>(next() % side), y0 = static_cast<int32_t>(next() % side);
                const int32_t len = static_cast<int32_t>(next() % side), thick = 1 + static_cast<int32_t>(next() % 4);
                const bool across = next() % 2 == 0;
                for (int32_t t = 0; t < len; ++t)
                    for (int32_t k = 0; k < thick; ++k) {
                        const int32_t x = across ? x0 + t : x0 + k, y = across ? y0 + k : y0 + t;
                        if (x < side && y < side) setWorkPixel(a.bitmap, x, y);
                    }
            }
        }
        // The spare bits right of the last column: ink that is not there.
        if (side % 8 != 0) {
            for (int32_t y = 0; y < side; ++y) a.bitmap.bits[y * a.bitmap.stride + a.bitmap.stride - 1] |= 0xFF >> (side % 8);
        }
        b.bytes = a.bytes;
        CharBox first{0, 0, side - 1, side - 1};
        // A part of the bitmap; every other one reaches the right side from
        // a left edge anywhere in a byte.
        if (round % 3 == 1) {
            const int32_t l = static_cast<int32_t>(next() % side), t = static_cast<int32_t>(next() % side);
            const int32_t r = round % 2 == 0 ? side - 1 : l + static_cast<int32_t>(next() % (side - l));
            first = CharBox{l, t, r, t + static_cast<int32_t>(next() % (side - t))};
        }
        const std::vector<uint8_t> original = a.bytes;
        uint8_t plain[kNormPixels];
        NormBox plainBox{-5, -5, -5, -5};
        const int32_t shape = normaliseCharImageReference(b.bitmap, first, plainBox, plain);
        for (const KernelVariant v : {KernelVariant::scalar, KernelVariant::sse2, KernelVariant::avx2}) {
            if (!kernelVariantSupported(v)) continue;
            installKernelVariant(engineOps, v);
            a.bytes = original;
            uint8_t fast[kNormPixels];
            NormBox fastBox{-5, -5, -5, -5};
            ASSERT_EQ(normaliseCharImage(a.bitmap, first, fastBox, fast), shape) << "round " << round;
            expectNormBox(fastBox, plainBox.left, plainBox.top, plainBox.right, plainBox.bottom);
            ASSERT_EQ(std::memcmp(fast, plain, kNormPixels), 0)
                << kernelTable(v).name << " round " << round << " side " << side;
        }
        engineOps = saved;
    }
    engineOps = saved;
}

}  // namespace
}  // namespace nokari
