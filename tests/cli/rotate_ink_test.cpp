// rotate_ink_test.cpp - turning the ink or the grey of a page laid far
// askew: sloped lines become rows, and boxes map back onto the ink they
// came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "rotate_grey.h"
#include "rotate_ink.h"

namespace nokari::page {
namespace {

InkImage blank(int32_t width, int32_t height) {
    InkImage ink;
    ink.width = width;
    ink.height = height;
    ink.pixels.assign(static_cast<size_t>(width) * height, 0);
    return ink;
}

TEST(RotateInk, ASlopedLineBecomesARowAndItsBoxMapsBackOntoIt) {
    for (const double slope : {0.27, -0.14, 0.06}) {
        // A bar two pixels thick falling by `slope` across a 300 x 200 page.
        InkImage ink = blank(300, 200);
        auto rowAt = [&](int32_t x) { return 100 + static_cast<int32_t>(std::lround((x - 150) * slope)); };
        for (int32_t x = 20; x < 280; ++x) {
            for (int32_t y = rowAt(x); y < rowAt(x) + 2; ++y) ink.pixels[static_cast<size_t>(y) * 300 + x] = 1;
        }
        const RotatedInk turned = rotateInk(ink, slope);
        Box bar;
        for (int32_t y = 0; y < turned.ink.height; ++y) {
            for (int32_t x = 0; x < turned.ink.width; ++x) {
                if (turned.ink.at(x, y) != 0) bar = bar.united(Box{x, y, x + 1, y + 1});
            }
        }
        EXPECT_LE(bar.height(), 4) << slope;
        EXPECT_NEAR(bar.width(), 260 * std::sqrt(1 + slope * slope), 3) << slope;
        // The bar's box on the page holds the whole bar and little more.
        const Box back = turned.toPage(bar);
        EXPECT_LE(back.left, 20) << slope;
        EXPECT_GE(back.right, 280) << slope;
        EXPECT_LE(back.top, std::min(rowAt(20), rowAt(279))) << slope;
        EXPECT_GE(back.bottom, std::max(rowAt(20), rowAt(279)) + 2) << slope;
        EXPECT_LE(back.width(), 264) << slope;
        EXPECT_LE(back.height(), std::abs(rowAt(279) - rowAt(20)) + 8) << slope;
    }
}

TEST(RotateInk, EveryPixelComesBackWhereItWas) {
    // One ink pixel (a 3 x 3 dot, so that nearest sampling keeps it) at
    // places across the page; the box of its turned ink maps back onto it.
    for (const double slope : {0.27, -0.27}) {
        for (const int32_t at : {10, 60, 110}) {
            InkImage ink = blank(160, 120);
            const int32_t x0 = at;
            const int32_t y0 = at * 3 / 4;
            for (int32_t y = y0; y < y0 + 3; ++y) {
                for (int32_t x = x0; x < x0 + 3; ++x) ink.pixels[static_cast<size_t>(y) * 160 + x] = 1;
            }
            const RotatedInk turned = rotateInk(ink, slope);
            EXPECT_EQ(turned.ink.width, static_cast<int32_t>(std::ceil(160 * turned.cosine + 120 * std::fabs(turned.sine))));
            Box dot;
            for (int32_t y = 0; y < turned.ink.height; ++y) {
                for (int32_t x = 0; x < turned.ink.width; ++x) {
                    if (turned.ink.at(x, y) != 0) dot = dot.united(Box{x, y, x + 1, y + 1});
                }
            }
            ASSERT_FALSE(dot.empty()) << slope << " " << at;
            const Box back = turned.toPage(dot);
            EXPECT_LE(back.left, x0) << slope << " " << at;
            EXPECT_LE(back.top, y0) << slope << " " << at;
            EXPECT_GE(back.right, x0 + 3) << slope << " " << at;
            EXPECT_GE(back.bottom, y0 + 3) << slope << " " << at;
            EXPECT_LE(back.width(), 6) << slope << " " << at;
            EXPECT_LE(back.height(), 6) << slope << " " << at;
        }
    }
}

// A grey page of smooth shading and sharp edges: every interpolation weight matters.
GreyImage shadedPage(int32_t width, int32_t height) {
    GreyImage grey;
    grey.width = width;
    grey.height = height;
    grey.pixels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t level = (x * 7 + y * 3) % 256;
            grey.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x / 9 + y / 7) % 2 ? level : 255 - level);
        }
    }
    return grey;
}

TEST(RotateGrey, EachPixelIsTheCubicLevelUnderItsCentre) {
    // The same turn in double precision: the page point under each turned
    // pixel's centre, its 4 x 4 neighbours weighted by Catmull-Rom's cubic,
    // outside the page 255; where the four nearest are one level, that level.
    const GreyImage grey = shadedPage(90, 70);
    auto weight = [](double t) {
        t = std::fabs(t);
        return t <= 1 ? (1.5 * t - 2.5) * t * t + 1 : t < 2 ? ((-0.5 * t + 2.5) * t - 4) * t + 2 : 0.0;
    };
    auto at = [&](int32_t px, int32_t py) -> int32_t {
        return px >= 0 && py >= 0 && px < grey.width && py < grey.height ? grey.at(px, py) : 255;
    };
    for (const double slope : {0.27, -0.14, 0.06}) {
        const TurnedGrey turned = rotateGrey(grey, false, slope, Box{}, 255);
        const RotatedInk& t = turned.turn;
        ASSERT_EQ(turned.grey.width, t.width);
        ASSERT_EQ(turned.grey.height, t.height);
        int32_t worst = 0;
        for (int32_t v = 0; v < t.height; ++v) {
            for (int32_t u = 0; u < t.width; ++u) {
                const double du = u + 0.5 - t.width / 2.0;
                const double dv = v + 0.5 - t.height / 2.0;
                const double x = grey.width / 2.0 + du * t.cosine - dv * t.sine - 0.5;
                const double y = grey.height / 2.0 + du * t.sine + dv * t.cosine - 0.5;
                const auto fx = static_cast<int32_t>(std::floor(x));
                const auto fy = static_cast<int32_t>(std::floor(y));
                double level = 0;
                for (int32_t j = -1; j <= 2; ++j) {
                    for (int32_t i = -1; i <= 2; ++i) level += weight(x - fx - i) * weight(y - fy - j) * at(fx + i, fy + j);
                }
                const int32_t nearest = at(fx, fy);
                if (nearest == at(fx + 1, fy) && nearest == at(fx, fy + 1) && nearest == at(fx + 1, fy + 1)) level = nearest;
                const auto want = static_cast<int32_t>(std::clamp(std::lround(level), 0L, 255L));
                worst = std::max(worst, std::abs(turned.grey.at(u, v) - want));
            }
        }
        EXPECT_LE(worst, 3) << slope;  // positions in 1/256ths, weights in 1/1024ths
    }
}

TEST(RotateGrey, APartOrATransposedReadingIsTheSameTurnBitForBit) {
    const GreyImage grey = shadedPage(120, 80);
    GreyImage transposed;
    transposed.width = grey.height;
    transposed.height = grey.width;
    transposed.pixels.resize(grey.pixels.size());
    for (int32_t y = 0; y < transposed.height; ++y) {
        for (int32_t x = 0; x < transposed.width; ++x) transposed.pixels[static_cast<size_t>(y) * transposed.width + x] = grey.at(y, x);
    }
    for (const double slope : {0.27, -0.2}) {
        const TurnedGrey whole = rotateGrey(grey, false, slope, Box{}, 200);
        // Read transposed, the page is its transposed copy.
        EXPECT_EQ(rotateGrey(transposed, true, slope, Box{}, 200).grey.pixels, whole.grey.pixels) << slope;
        // A part: the turned box of `keep`, each pixel as in the whole turn,
        // and boxes mapped back alike.
        const Box keep{30, 20, 70, 50};
        const TurnedGrey part = rotateGrey(grey, false, slope, keep, 200);
        const RotatedInk& t = part.turn;
        ASSERT_GT(t.left, 0);
        ASSERT_GT(t.top, 0);
        ASSERT_LT(part.grey.width * part.grey.height, whole.grey.width * whole.grey.height / 2);
        for (int32_t v = 0; v < part.grey.height; ++v) {
            for (int32_t u = 0; u < part.grey.width; ++u) {
                ASSERT_EQ(part.grey.at(u, v), whole.grey.at(u + t.left, v + t.top)) << slope << " " << u << "," << v;
            }
        }
        const Box back = t.toPage(Box{0, 0, part.grey.width, part.grey.height});
        EXPECT_LE(back.left, keep.left);
        EXPECT_LE(back.top, keep.top);
        EXPECT_GE(back.right, keep.right);
        EXPECT_GE(back.bottom, keep.bottom);
        EXPECT_EQ(back, whole.turn.toPage(Box{t.left, t.top, t.left + part.grey.width, t.top + part.grey.height}));
    }
}

TEST(RotateGrey, TheInkBoundsHoldAllTheInk) {
    InkImage ink = blank(50, 40);
    EXPECT_TRUE(inkBounds(ink).empty());
    ink.pixels[static_cast<size_t>(7) * 50 + 31] = 1;
    ink.pixels[static_cast<size_t>(22) * 50 + 4] = 1;
    ink.pixels[static_cast<size_t>(22) * 50 + 45] = 1;
    EXPECT_EQ(inkBounds(ink), (Box{4, 7, 46, 23}));
}

}  // namespace
}  // namespace nokari::page
