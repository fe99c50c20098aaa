// rotate_ink.cpp - the turn about the centre, sampled at pixel centres, and
// boxes mapped back through it.
#include "rotate_ink.h"

#include <algorithm>
#include <cmath>

namespace nokari::page {

namespace {

// The smallest box holding every point added: a box's four corners mapped
// through the turn one way or the other.
struct Extent {
    double x0 = 1e18;
    double y0 = 1e18;
    double x1 = -1e18;
    double y1 = -1e18;

    void add(double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
};

}  // namespace

Box RotatedInk::toPage(const Box& box) const {
    if (box.empty()) return box;
    // A turned pixel (u, v) shows the page at
    //   x = pageWidth / 2 + (u - width / 2) cos - (v - height / 2) sin,
    //   y = pageHeight / 2 + (u - width / 2) sin + (v - height / 2) cos.
    const double du[2] = {box.left + left - width / 2.0, box.right + left - width / 2.0};
    const double dv[2] = {box.top + top - height / 2.0, box.bottom + top - height / 2.0};
    Extent e;
    for (const double u : du) {
        for (const double v : dv) e.add(pageWidth / 2.0 + u * cosine - v * sine, pageHeight / 2.0 + u * sine + v * cosine);
    }
    auto clip = [](double value, int32_t limit) {
        return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
    };
    return Box{clip(std::floor(e.x0), pageWidth), clip(std::floor(e.y0), pageHeight), clip(std::ceil(e.x1), pageWidth),
               clip(std::ceil(e.y1), pageHeight)};
}

Box RotatedInk::fromPage(const Box& box) const {
    if (box.empty()) return box;
    // The inverse of toPage's mapping.
    const double dx[2] = {box.left - pageWidth / 2.0, box.right - pageWidth / 2.0};
    const double dy[2] = {box.top - pageHeight / 2.0, box.bottom - pageHeight / 2.0};
    Extent e;
    for (const double x : dx) {
        for (const double y : dy) e.add(width / 2.0 + x * cosine + y * sine, height / 2.0 - x * sine + y * cosine);
    }
    return Box{static_cast<int32_t>(std::floor(e.x0)), static_cast<int32_t>(std::floor(e.y0)),
               static_cast<int32_t>(std::ceil(e.x1)), static_cast<int32_t>(std::ceil(e.y1))};
}

RotatedInk turnOfPage(int32_t width, int32_t height, double slope) {
    RotatedInk out;
    const double angle = std::atan(slope);
    out.cosine = std::cos(angle);
    out.sine = std::sin(angle);
    out.pageWidth = width;
    out.pageHeight = height;
    const double c = out.cosine;
    const double s = std::fabs(out.sine);
    out.ink.width = static_cast<int32_t>(std::ceil(width * c + height * s));
    out.ink.height = static_cast<int32_t>(std::ceil(width * s + height * c));
    out.width = out.ink.width;
    out.height = out.ink.height;
    return out;
}

RotatedInk rotateInk(const InkImage& ink, double slope) {
    RotatedInk out = turnOfPage(ink.width, ink.height, slope);
    out.ink.pixels.assign(static_cast<size_t>(out.ink.width) * out.ink.height, 0);
    for (int32_t v = 0; v < out.ink.height; ++v) {
        // The page point under the centre of (0, v); each step right moves it by (cos, sin).
        const double du = 0.5 - out.ink.width / 2.0;
        const double dv = v + 0.5 - out.ink.height / 2.0;
        double x = ink.width / 2.0 + du * out.cosine - dv * out.sine;
        double y = ink.height / 2.0 + du * out.sine + dv * out.cosine;
        uint8_t* row = out.ink.pixels.data() + static_cast<size_t>(v) * out.ink.width;
        for (int32_t u = 0; u < out.ink.width; ++u, x += out.cosine, y += out.sine) {
            if (x < 0 || y < 0) continue;
            const auto px = static_cast<int32_t>(x);
            const auto py = static_cast<int32_t>(y);
            if (px < ink.width && py < ink.height) row[u] = ink.pixels[static_cast<size_t>(py) * ink.width + px];
        }
    }
    return out;
}

}  // namespace nokari::page
