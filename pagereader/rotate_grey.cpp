// rotate_grey.cpp - the bilinear turn about the centre, in the ink turn's
// geometry.
#include "rotate_grey.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "rotate_ink.h"

namespace nokari::page {
namespace {

// Interpolation weights in 1/256ths: the four pixels' sum over 2^16.
constexpr int32_t kWeightOne = 256;

}  // namespace

uint8_t paperGrey(const GreyView& grey) {
    std::array<int64_t, 256> counts{};
    for (int32_t y = 0; y < grey.height; ++y) {
        const uint8_t* row = grey.row(y);
        for (int32_t x = 0; x < grey.width; ++x) ++counts[row[x]];
    }
    int32_t best = 255;
    for (int32_t level = 255; level >= 0; --level) {
        if (counts[static_cast<size_t>(level)] > counts[static_cast<size_t>(best)]) best = level;
    }
    return static_cast<uint8_t>(best);
}

GreyImage rotateGrey(const GreyView& grey, bool transposed, double slope, uint8_t outside) {
    // The page in the turn's frame: transposed, x runs down the rows.
    const int32_t width = transposed ? grey.height : grey.width;
    const int32_t height = transposed ? grey.width : grey.height;
    const std::ptrdiff_t stepX = transposed ? static_cast<ptrdiff_t>(grey.stride) : 1;
    const std::ptrdiff_t stepY = transposed ? 1 : static_cast<ptrdiff_t>(grey.stride);
    const RotatedInk turn = turnOfPage(width, height, slope);
    GreyImage out;
    out.width = turn.ink.width;
    out.height = turn.ink.height;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, outside);
    auto level = [&](int32_t px, int32_t py) -> int32_t {
        if (px < 0 || py < 0 || px >= width || py >= height) return outside;
        return grey.pixels[px * stepX + py * stepY];
    };
    for (int32_t v = 0; v < out.height; ++v) {
        // The page point under the centre of (0, v), in pixel-centre
        // coordinates (pixel i's centre at i); each step right moves it by (cos, sin).
        const double du = 0.5 - out.width / 2.0;
        const double dv = v + 0.5 - out.height / 2.0;
        double x = width / 2.0 + du * turn.cosine - dv * turn.sine - 0.5;
        double y = height / 2.0 + du * turn.sine + dv * turn.cosine - 0.5;
        uint8_t* row = out.pixels.data() + static_cast<size_t>(v) * out.width;
        for (int32_t u = 0; u < out.width; ++u, x += turn.cosine, y += turn.sine) {
            if (x <= -1 || y <= -1 || x >= width || y >= height) continue;
            const double fx = std::floor(x);
            const double fy = std::floor(y);
            const auto px = static_cast<int32_t>(fx);
            const auto py = static_cast<int32_t>(fy);
            const auto wx = static_cast<int32_t>((x - fx) * kWeightOne);
            const auto wy = static_cast<int32_t>((y - fy) * kWeightOne);
            int32_t a, b, c, d;
            if (px >= 0 && py >= 0 && px + 1 < width && py + 1 < height) {
                const uint8_t* p = grey.pixels + px * stepX + py * stepY;
                a = p[0];
                b = p[stepX];
                c = p[stepY];
                d = p[stepX + stepY];
            } else {
                a = level(px, py);
                b = level(px + 1, py);
                c = level(px, py + 1);
                d = level(px + 1, py + 1);
            }
            const int32_t top = a * (kWeightOne - wx) + b * wx;
            const int32_t bottom = c * (kWeightOne - wx) + d * wx;
            row[u] = static_cast<uint8_t>((top * (kWeightOne - wy) + bottom * wy + kWeightOne * kWeightOne / 2) >> 16);
        }
    }
    return out;
}

}  // namespace nokari::page
