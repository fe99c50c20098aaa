// rotate_grey.cpp - the bilinear turn about the centre, in the ink turn's
// geometry.
#include "rotate_grey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <vector>

#include "rotate_ink.h"

namespace nokari::page {
namespace {

// Page positions in fixed point; interpolation weights in 1/256ths, the
// four pixels' weighted sum over 2^16.
constexpr int32_t kFixedBits = 16;
constexpr int64_t kFixedOne = int64_t{1} << kFixedBits;
constexpr int32_t kWeightBits = 8;
constexpr int32_t kWeightOne = 1 << kWeightBits;
// The side of the tiles the turned page is filled in.
constexpr int32_t kTile = 32;
// paperGrey counts every kPaperSample-th pixel of every kPaperSample-th row.
constexpr int32_t kPaperSample = 3;

// The steps k in [first, last) of 0 .. count at which start + k * step
// lies in [low, high).
struct Steps {
    int32_t first = 0;
    int32_t last = 0;
    Steps and_(const Steps& o) const {
        Steps both{std::max(first, o.first), std::min(last, o.last)};
        if (both.last < both.first) both.last = both.first;
        return both;
    }
};

int64_t ceilDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

Steps stepsWithin(int64_t start, int64_t step, int64_t low, int64_t high, int32_t count) {
    int64_t first = 0;
    int64_t last = count;
    if (step > 0) {
        first = ceilDiv(low - start, step);
        last = ceilDiv(high - start, step);
    } else if (step < 0) {
        // start + k step < high  <=>  k > (start - high) / -step; >= low  <=>  k <= (start - low) / -step.
        first = ceilDiv(start - high + 1, -step);
        last = ceilDiv(start - low + 1, -step);
    } else if (start < low || start >= high) {
        last = 0;
    }
    Steps steps{static_cast<int32_t>(std::clamp<int64_t>(first, 0, count)),
                static_cast<int32_t>(std::clamp<int64_t>(last, 0, count))};
    if (steps.last < steps.first) steps.last = steps.first;
    return steps;
}

// The bilinear level at (x, y) (fixed point, one pixel off as in
// rotateGrey) of the four pixels from `p`, which must lie inside the image
// read `stepX`, `stepY` apart.
inline uint8_t interpolate(const uint8_t* pixels, std::ptrdiff_t stepX, std::ptrdiff_t stepY, int64_t x, int64_t y) {
    const auto px = static_cast<std::ptrdiff_t>(x >> kFixedBits) - 1;
    const auto py = static_cast<std::ptrdiff_t>(y >> kFixedBits) - 1;
    const auto wx = static_cast<int32_t>((x >> (kFixedBits - kWeightBits)) & (kWeightOne - 1));
    const auto wy = static_cast<int32_t>((y >> (kFixedBits - kWeightBits)) & (kWeightOne - 1));
    const uint8_t* p = pixels + px * stepX + py * stepY;
    const int32_t top = p[0] * (kWeightOne - wx) + p[stepX] * wx;
    const int32_t bottom = p[stepY] * (kWeightOne - wx) + p[stepX + stepY] * wx;
    return static_cast<uint8_t>((top * (kWeightOne - wy) + bottom * wy + kWeightOne * kWeightOne / 2) >>
                                (2 * kWeightBits));
}

}  // namespace

uint8_t paperGrey(const GreyView& grey) {
    std::array<int64_t, 256> counts{};
    for (int32_t y = 0; y < grey.height; y += kPaperSample) {
        const uint8_t* row = grey.row(y);
        for (int32_t x = 0; x < grey.width; x += kPaperSample) ++counts[row[x]];
    }
    int32_t best = 255;
    for (int32_t level = 255; level >= 0; --level) {
        if (counts[static_cast<size_t>(level)] > counts[static_cast<size_t>(best)]) best = level;
    }
    return static_cast<uint8_t>(best);
}

Box inkBounds(const InkImage& ink) {
    Box box;
    for (int32_t y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * ink.width;
        const uint8_t* end = row + ink.width;
        const uint8_t* first = std::find(row, end, uint8_t{1});
        if (first == end) continue;
        const auto last = std::find(std::make_reverse_iterator(end), std::make_reverse_iterator(first), uint8_t{1});
        const auto left = static_cast<int32_t>(first - row);
        const auto right = static_cast<int32_t>(last.base() - row);
        box = box.united(Box{left, y, right, y + 1});
    }
    return box;
}

TurnedGrey rotateGrey(const GreyView& grey, bool transposed, double slope, const Box& keep, uint8_t outside) {
    // The page in the turn's frame: transposed, x runs down the rows.
    const int32_t width = transposed ? grey.height : grey.width;
    const int32_t height = transposed ? grey.width : grey.height;
    const std::ptrdiff_t pixelX = transposed ? static_cast<ptrdiff_t>(grey.stride) : 1;
    const std::ptrdiff_t pixelY = transposed ? 1 : static_cast<ptrdiff_t>(grey.stride);
    TurnedGrey turned;
    turned.turn = turnOfPage(width, height, slope);
    RotatedInk& turn = turned.turn;
    if (!keep.empty()) {
        const Box part = turn.fromPage(keep);
        turn.left = std::clamp(part.left, 0, turn.width);
        turn.top = std::clamp(part.top, 0, turn.height);
        turn.ink.width = std::clamp(part.right, turn.left, turn.width) - turn.left;
        turn.ink.height = std::clamp(part.bottom, turn.top, turn.height) - turn.top;
    }
    GreyImage& out = turned.grey;
    out.width = turn.ink.width;
    out.height = turn.ink.height;
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, outside);
    auto level = [&](int32_t px, int32_t py) -> uint8_t {
        if (px < 0 || py < 0 || px >= width || py >= height) return outside;
        return grey.pixels[px * pixelX + py * pixelY];
    };
    // Positions in 1/65536ths of a pixel, one pixel to the right and below
    // of the page's pixel-centre frame (pixel i's centre at i + 1), so that
    // every point that touches the page is positive.
    const auto fixed = [](double value) { return static_cast<int64_t>(std::llround(value * kFixedOne)); };
    const int64_t stepX = fixed(turn.cosine);
    const int64_t stepY = fixed(turn.sine);
    const int64_t endX = static_cast<int64_t>(width + 1) * kFixedOne;
    const int64_t endY = static_cast<int64_t>(height + 1) * kFixedOne;
    // The page point under the centre of (0, v) for each row; each step
    // right moves it by (cos, sin).
    std::vector<int64_t> rowX(static_cast<size_t>(out.height));
    std::vector<int64_t> rowY(static_cast<size_t>(out.height));
    for (int32_t v = 0; v < out.height; ++v) {
        // From the whole turned page's first column, so that a part reads
        // each pixel exactly as the whole turn does.
        const double du = 0.5 - turn.width / 2.0;
        const double dv = turn.top + v + 0.5 - turn.height / 2.0;
        rowX[static_cast<size_t>(v)] = fixed(width / 2.0 + du * turn.cosine - dv * turn.sine + 0.5) + turn.left * stepX;
        rowY[static_cast<size_t>(v)] = fixed(height / 2.0 + du * turn.sine + dv * turn.cosine + 0.5) + turn.left * stepY;
    }
    // Square tiles of the turned page at a time: the page pixels a tile
    // reads lie close together too, whichever way the page is read.
    for (int32_t v0 = 0; v0 < out.height; v0 += kTile) {
      for (int32_t u0 = 0; u0 < out.width; u0 += kTile) {
        const int32_t v1 = std::min(out.height, v0 + kTile);
        const int32_t u1 = std::min(out.width, u0 + kTile);
        for (int32_t v = v0; v < v1; ++v) {
          const int64_t x0 = rowX[static_cast<size_t>(v)] + u0 * stepX;
          const int64_t y0 = rowY[static_cast<size_t>(v)] + u0 * stepY;
          uint8_t* row = out.pixels.data() + static_cast<size_t>(v) * out.width + u0;
          // Steps whose four pixels all lie on the page, and those around them.
          const Steps inside = stepsWithin(x0, stepX, kFixedOne, width * kFixedOne, u1 - u0)
                                   .and_(stepsWithin(y0, stepY, kFixedOne, height * kFixedOne, u1 - u0));
          for (int32_t k = 0; k < u1 - u0; ++k) {
            if (k == inside.first && inside.first < inside.last) {
                for (; k < inside.last; ++k) row[k] = interpolate(grey.pixels, pixelX, pixelY, x0 + k * stepX, y0 + k * stepY);
                if (k == u1 - u0) break;
            }
            const int64_t x = x0 + k * stepX;
            const int64_t y = y0 + k * stepY;
            if (x <= 0 || y <= 0 || x >= endX || y >= endY) continue;
            const auto px = static_cast<int32_t>(x >> kFixedBits) - 1;
            const auto py = static_cast<int32_t>(y >> kFixedBits) - 1;
            const uint8_t quad[4] = {level(px, py), level(px + 1, py), level(px, py + 1), level(px + 1, py + 1)};
            row[k] = interpolate(quad, 1, 2, x - (int64_t{px} + 1) * kFixedOne + kFixedOne,
                                 y - (int64_t{py} + 1) * kFixedOne + kFixedOne);
          }
        }
      }
    }
    return turned;
}

}  // namespace nokari::page
