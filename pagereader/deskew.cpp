// deskew.cpp - skew estimate by row concentration and the column shear.
#include "deskew.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace nokari::page {
namespace {

// Ink points by column: the rows of column x are rows[start[x] ..
// start[x + 1]). Counted column by column, one column's points fall in
// different rows, so the counts' increments do not wait on each other as
// the points of one row (taken in reading order) do.
struct ColumnPoints {
    std::vector<int32_t> start;
    std::vector<int32_t> rows;
    // The same points as runs of consecutive rows when they are fewer than
    // half as many: runs[runStart[x] .. runStart[x + 1]) of column x, each
    // its first row and one past its last.
    std::vector<int32_t> runStart;
    std::vector<std::pair<int32_t, int32_t>> runs;
};

// Fills the runs of `points` when they pay (two updates a run against one
// a point), else leaves them empty.
void findRuns(ColumnPoints& points) {
    const size_t width = points.start.empty() ? 0 : points.start.size() - 1;
    points.runStart.assign(width + 1, 0);
    points.runs.reserve(points.rows.size() / 2);
    for (size_t x = 0; x < width; ++x) {
        int32_t last = -2;  // the row before, or none
        for (int32_t i = points.start[x]; i < points.start[x + 1]; ++i) {
            const int32_t y = points.rows[static_cast<size_t>(i)];
            if (y != last + 1) {
                if (2 * (points.runs.size() + 1) >= points.rows.size()) {
                    points.runs.clear();
                    points.runStart.clear();
                    return;
                }
                points.runs.emplace_back(y, y + 1);
            } else {
                points.runs.back().second = y + 1;
            }
            last = y;
        }
        points.runStart[x + 1] = static_cast<int32_t>(points.runs.size());
    }
}

// Sum of squared counts of the points' rows along lines of `slope`. The
// shift of each column is rounded once, not once a point. Summed in
// integers: the samples hold at most a few hundred thousand points, so the
// sum stays far below 2^53, where a sum in doubles is exact too and gives
// the same number, but waits on each add.
double concentration(const ColumnPoints& points, double slope, int32_t width, int32_t height,
                     std::vector<int32_t>& rows, std::vector<int32_t>& shift) {
    const int32_t spread = static_cast<int32_t>(std::ceil(std::fabs(slope) * width)) + 1;
    rows.assign(static_cast<size_t>(height) + 2 * static_cast<size_t>(spread), 0);
    shift.resize(static_cast<size_t>(std::max(width, 0)));
    for (int32_t x = 0; x < width; ++x) shift[static_cast<size_t>(x)] = spread - static_cast<int32_t>(std::lround(x * slope));
    if (!points.runs.empty()) {
        // Each run adds one to its rows: +1 where it starts, -1 past its
        // end, the counts the running sum, squared as it runs. A shift is
        // 1 .. 2 spread - 1, so one past the last row still falls in `rows`.
        for (int32_t x = 0; x < width; ++x) {
            int32_t* shifted = rows.data() + shift[static_cast<size_t>(x)];
            const auto* run = points.runs.data() + points.runStart[static_cast<size_t>(x)];
            const auto* end = points.runs.data() + points.runStart[static_cast<size_t>(x) + 1];
            for (; run != end; ++run) {
                ++shifted[run->first];
                --shifted[run->second];
            }
        }
        int64_t running = 0;
        int64_t sum = 0;
        for (const int32_t step : rows) {
            running += step;
            sum += running * running;
        }
        return static_cast<double>(sum);
    }
    for (int32_t x = 0; x < width; ++x) {
        int32_t* shifted = rows.data() + shift[static_cast<size_t>(x)];
        const int32_t* y = points.rows.data() + points.start[static_cast<size_t>(x)];
        const int32_t* end = points.rows.data() + points.start[static_cast<size_t>(x) + 1];
        for (; y != end; ++y) ++shifted[*y];
    }
    int64_t sum = 0;
    for (const int32_t count : rows) sum += static_cast<int64_t>(count) * count;
    return static_cast<double>(sum);
}

// Every `stride`-th ink pixel in reading order, the first taken, for the
// two samples of estimateSkew in one pass over the page.
void sampleInk(const InkImage& ink, int64_t fineStride, int64_t coarseStride, ColumnPoints* fine,
               ColumnPoints* coarse) {
    const size_t width = static_cast<size_t>(std::max(ink.width, 0));
    for (ColumnPoints* c : {fine, coarse}) c->start.assign(width + 1, 0);
    // Count per column (shifted by one), then place the rows.
    int64_t fineLeft = 0, coarseLeft = 0;  // ink pixels before the next taken one
    auto pass = [&](auto&& take) {
        fineLeft = 0;
        coarseLeft = 0;
        for (int32_t y = 0; y < ink.height; ++y) {
            const uint8_t* row = ink.pixels.data() + static_cast<size_t>(y) * width;
            for (size_t x = 0; x < width; ++x) {
                // Eight pixels of ground at a time.
                uint64_t eight = 1;
                while (x + 8 <= width && (std::memcpy(&eight, row + x, 8), eight == 0)) x += 8;
                if (x >= width) break;
                if (row[x] == 0) continue;
                if (fineLeft-- == 0) {
                    fineLeft = fineStride - 1;
                    take(fine, x, y);
                }
                if (coarseLeft-- == 0) {
                    coarseLeft = coarseStride - 1;
                    take(coarse, x, y);
                }
            }
        }
    };
    pass([](ColumnPoints* c, size_t x, int32_t) { ++c->start[x + 1]; });
    std::vector<int32_t> fill[2];
    for (ColumnPoints* c : {fine, coarse}) {
        for (size_t x = 0; x < width; ++x) c->start[x + 1] += c->start[x];
        c->rows.resize(static_cast<size_t>(c->start[width]));
    }
    fill[0].assign(fine->start.begin(), fine->start.end() - 1);
    fill[1].assign(coarse->start.begin(), coarse->start.end() - 1);
    pass([&](ColumnPoints* c, size_t x, int32_t y) {
        std::vector<int32_t>& at = fill[c == fine ? 0 : 1];
        c->rows[static_cast<size_t>(at[x]++)] = y;
    });
}

// The slope of `from` .. `to` in `step`s whose concentration is highest,
// starting from `best` scored `bestScore`.
void searchSlopes(const ColumnPoints& points, const InkImage& ink, double from, double to, double step,
                  double* best, double* bestScore) {
    std::vector<int32_t> rows;
    std::vector<int32_t> shift;
    const auto steps = static_cast<int32_t>(std::lround((to - from) / step));
    for (int32_t k = 0; k <= steps; ++k) {
        const double slope = from + k * step;
        if (std::fabs(slope) > kMaxSkewSlope + 1e-9) continue;
        const double score = concentration(points, slope, ink.width, ink.height, rows, shift);
        if (score > *bestScore) {
            *bestScore = score;
            *best = slope;
        }
    }
}

}  // namespace

double estimateSkew(const InkImage& ink) {
    int64_t inkPixels = 0;
    for (uint8_t v : ink.pixels) inkPixels += v;
    if (inkPixels == 0) return 0;
    // Coarse steps of 0.005 over about 25,000 ink pixels, taken evenly, then
    // steps of 0.0005 around the best over about 200,000.
    ColumnPoints fine, coarse;
    sampleInk(ink, std::max<int64_t>(1, inkPixels / 200000), std::max<int64_t>(1, inkPixels / 25000), &fine, &coarse);
    findRuns(fine);
    findRuns(coarse);
    std::vector<int32_t> rows;
    std::vector<int32_t> shift;
    double best = 0;
    double coarseScore = concentration(coarse, 0.0, ink.width, ink.height, rows, shift);
    searchSlopes(coarse, ink, -kMaxSkewSlope, kMaxSkewSlope, 0.005, &best, &coarseScore);
    const double level = concentration(fine, 0.0, ink.width, ink.height, rows, shift);
    const double centre = best;
    best = 0;
    double bestScore = level;
    if (centre != 0) {
        bestScore = concentration(fine, centre, ink.width, ink.height, rows, shift);
        best = centre;
    }
    searchSlopes(fine, ink, centre - 0.005, centre + 0.005, 0.0005, &best, &bestScore);
    if (std::fabs(best) < kMinSkewSlope || bestScore < level * 1.05) return 0;
    return best;
}

int32_t ShearedInk::shift(int32_t x) const { return base - static_cast<int32_t>(std::lround(x * slope)); }

Box ShearedInk::unshear(const Box& box, int32_t height) const {
    if (box.empty()) return box;
    const int32_t a = shift(box.left);
    const int32_t b = shift(box.right - 1);
    Box out = box;
    out.top = std::clamp(box.top - std::max(a, b), 0, height);
    out.bottom = std::clamp(box.bottom - std::min(a, b), 0, height);
    return out;
}

ShearedInk shearColumns(const InkImage& ink, double slope) {
    ShearedInk out;
    out.slope = slope;
    const int32_t reach = ink.width > 0 ? static_cast<int32_t>(std::lround((ink.width - 1) * slope)) : 0;
    out.base = std::max(0, reach);
    const int32_t extra = std::abs(reach);
    out.ink.width = ink.width;
    out.ink.height = ink.height + extra;
    out.ink.pixels.assign(static_cast<size_t>(out.ink.width) * out.ink.height, 0);
    for (int32_t x = 0; x < ink.width; ++x) {
        const int32_t down = out.shift(x);
        for (int32_t y = 0; y < ink.height; ++y) {
            if (ink.at(x, y) == 0) continue;
            out.ink.pixels[static_cast<size_t>(y + down) * out.ink.width + x] = 1;
        }
    }
    return out;
}

}  // namespace nokari::page
