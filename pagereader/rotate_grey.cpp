// rotate_grey.cpp - the cubic turn about the centre, in the ink turn's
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

// Page positions in fixed point; the fraction between two pixels in
// 1/256ths picks the taps' weights, each in 1/1024ths, so that the sixteen
// pixels' weighted sum is over 2^20.
constexpr int32_t kFixedBits = 16;
constexpr int64_t kFixedOne = int64_t{1} << kFixedBits;
constexpr int32_t kFractionBits = 8;
constexpr int32_t kFractions = 1 << kFractionBits;
constexpr int32_t kWeightBits = 10;
constexpr int32_t kWeightOne = 1 << kWeightBits;
// The cubic's parameter: -0.5 is Catmull-Rom's, which passes through the
// pixels and keeps a ramp a ramp.
constexpr double kCubicA = -0.5;
// Taps reach one pixel before and two after the point's pixel; positions
// are kept this many pixels right of and below the page's pixel-centre
// frame, so that every point that touches the page is positive.
constexpr int32_t kBias = 2;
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

// The weights of the four taps at each fraction of a pixel, summing to
// kWeightOne exactly (so that plain paper stays plain).
struct CubicWeights {
    std::array<std::array<int32_t, 4>, kFractions> w{};
    CubicWeights() {
        auto near = [](double t) { return ((kCubicA + 2) * t - (kCubicA + 3)) * t * t + 1; };  // |t| <= 1
        auto far = [](double t) { return ((kCubicA * t - 5 * kCubicA) * t + 8 * kCubicA) * t - 4 * kCubicA; };  // 1 .. 2
        for (int32_t f = 0; f < kFractions; ++f) {
            const double t = static_cast<double>(f) / kFractions;
            const double exact[4] = {far(1 + t), near(t), near(1 - t), far(2 - t)};
            int32_t sum = 0;
            for (int32_t i = 0; i < 4; ++i) {
                w[static_cast<size_t>(f)][static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(exact[i] * kWeightOne));
                sum += w[static_cast<size_t>(f)][static_cast<size_t>(i)];
            }
            w[static_cast<size_t>(f)][t < 0.5 ? 1 : 2] += kWeightOne - sum;
        }
    }
};

// The cubic level at fractions (fx, fy) past the second tap of the 4 x 4
// pixels from `p`, read `stepX`, `stepY` apart.
inline uint8_t cubicAt(const CubicWeights& weights, const uint8_t* p, std::ptrdiff_t stepX, std::ptrdiff_t stepY,
                       int32_t fx, int32_t fy) {
    const std::array<int32_t, 4>& wx = weights.w[static_cast<size_t>(fx)];
    const std::array<int32_t, 4>& wy = weights.w[static_cast<size_t>(fy)];
    int32_t sum = 0;
    for (int32_t j = 0; j < 4; ++j) {
        const uint8_t* r = p + j * stepY;
        const int32_t across = wx[0] * r[0] + wx[1] * r[stepX] + wx[2] * r[2 * stepX] + wx[3] * r[3 * stepX];
        sum += wy[static_cast<size_t>(j)] * across;
    }
    sum = std::max(sum, 0) + (1 << (2 * kWeightBits - 1));
    return static_cast<uint8_t>(std::min(sum >> (2 * kWeightBits), 255));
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
    static const CubicWeights weights;
    const auto fixed = [](double value) { return static_cast<int64_t>(std::llround(value * kFixedOne)); };
    const int64_t stepX = fixed(turn.cosine);
    const int64_t stepY = fixed(turn.sine);
    // Points at or past these touch no page pixel.
    const int64_t endX = static_cast<int64_t>(width + kBias + 1) * kFixedOne;
    const int64_t endY = static_cast<int64_t>(height + kBias + 1) * kFixedOne;
    const auto fraction = [](int64_t at) { return static_cast<int32_t>((at >> (kFixedBits - kFractionBits)) & (kFractions - 1)); };
    // The page point under the centre of (0, v) for each row; each step
    // right moves it by (cos, sin).
    std::vector<int64_t> rowX(static_cast<size_t>(out.height));
    std::vector<int64_t> rowY(static_cast<size_t>(out.height));
    for (int32_t v = 0; v < out.height; ++v) {
        // From the whole turned page's first column, so that a part reads
        // each pixel exactly as the whole turn does.
        const double du = 0.5 - turn.width / 2.0;
        const double dv = turn.top + v + 0.5 - turn.height / 2.0;
        rowX[static_cast<size_t>(v)] =
            fixed(width / 2.0 + du * turn.cosine - dv * turn.sine - 0.5 + kBias) + turn.left * stepX;
        rowY[static_cast<size_t>(v)] =
            fixed(height / 2.0 + du * turn.sine + dv * turn.cosine - 0.5 + kBias) + turn.left * stepY;
    }
    // Square tiles of the turned page at a time: the page pixels a tile
    // reads lie close together too, whichever way the page is read.
    for (int32_t v0 = 0; v0 < out.height; v0 += kTile) {
        for (int32_t u0 = 0; u0 < out.width; u0 += kTile) {
            const int32_t v1 = std::min(out.height, v0 + kTile);
            const int32_t u1 = std::min(out.width, u0 + kTile);
            const int32_t count = u1 - u0;
            for (int32_t v = v0; v < v1; ++v) {
                const int64_t x0 = rowX[static_cast<size_t>(v)] + u0 * stepX;
                const int64_t y0 = rowY[static_cast<size_t>(v)] + u0 * stepY;
                uint8_t* row = out.pixels.data() + static_cast<size_t>(v) * out.width + u0;
                // Steps whose sixteen taps all lie on the page, and those around them.
                const Steps inside =
                    stepsWithin(x0, stepX, (kBias + 1) * kFixedOne, (width + kBias - 2) * kFixedOne, count)
                        .and_(stepsWithin(y0, stepY, (kBias + 1) * kFixedOne, (height + kBias - 2) * kFixedOne, count));
                for (int32_t k = 0; k < count; ++k) {
                    if (k == inside.first && inside.first < inside.last) {
                        for (; k < inside.last; ++k) {
                            const int64_t x = x0 + k * stepX;
                            const int64_t y = y0 + k * stepY;
                            const auto px = static_cast<std::ptrdiff_t>(x >> kFixedBits) - kBias;
                            const auto py = static_cast<std::ptrdiff_t>(y >> kFixedBits) - kBias;
                            const uint8_t* p = grey.pixels + px * pixelX + py * pixelY;
                            // Between four pixels of one level (plain paper, solid ink) the
                            // level itself, as a linear turn gives it.
                            if (p[0] == p[pixelX] && p[0] == p[pixelY] && p[0] == p[pixelX + pixelY]) {
                                row[k] = p[0];
                                continue;
                            }
                            row[k] = cubicAt(weights, p - pixelX - pixelY, pixelX, pixelY, fraction(x), fraction(y));
                        }
                        if (k == count) break;
                    }
                    const int64_t x = x0 + k * stepX;
                    const int64_t y = y0 + k * stepY;
                    if (x <= 0 || y <= 0 || x >= endX || y >= endY) continue;
                    const auto px = static_cast<int32_t>(x >> kFixedBits) - kBias;
                    const auto py = static_cast<int32_t>(y >> kFixedBits) - kBias;
                    uint8_t taps[16];
                    for (int32_t j = 0; j < 4; ++j) {
                        for (int32_t i = 0; i < 4; ++i) taps[j * 4 + i] = level(px - 1 + i, py - 1 + j);
                    }
                    row[k] = cubicAt(weights, taps, 1, 4, fraction(x), fraction(y));
                }
            }
        }
    }
    return turned;
}

}  // namespace nokari::page
