// page_types.h - the images and boxes the page reader works on.
//
// GreyImage: 8-bit grey, 0 black .. 255 white, row-major, no padding.
// GreyView:  the same read in place, rows `stride` bytes apart (a host's
//            image, or a GreyImage).
// InkImage:  one byte per pixel, 1 = ink, 0 = background.
// Box:       half-open pixel box [left, right) x [top, bottom).
#ifndef NOKARI_PAGEREADER_PAGE_TYPES_H
#define NOKARI_PAGEREADER_PAGE_TYPES_H

#include <algorithm>
#include <cstdint>
#include <vector>

namespace nokari::page {

struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height
    uint8_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct GreyView {
    int32_t width = 0;
    int32_t height = 0;
    size_t stride = 0;
    const uint8_t* pixels = nullptr;
    GreyView() = default;
    GreyView(const uint8_t* rows, int32_t w, int32_t h, size_t rowStride)
        : width(w), height(h), stride(rowStride), pixels(rows) {}
    GreyView(const GreyImage& g)  // NOLINT: a GreyImage is read as a view
        : width(g.width), height(g.height), stride(static_cast<size_t>(g.width)), pixels(g.pixels.data()) {}
    const uint8_t* row(int32_t y) const { return pixels + static_cast<size_t>(y) * stride; }
    uint8_t at(int32_t x, int32_t y) const { return row(y)[x]; }
};

struct InkImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height, 1 = ink
    uint8_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Box {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // exclusive
    int32_t bottom = 0;  // exclusive
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    // The smallest box holding both; an empty box is the neutral element.
    Box united(const Box& other) const {
        if (empty()) return other;
        if (other.empty()) return *this;
        return Box{std::min(left, other.left), std::min(top, other.top),
                   std::max(right, other.right), std::max(bottom, other.bottom)};
    }
    Box transposed() const { return Box{top, left, bottom, right}; }
    bool operator==(const Box& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// The part `box` of the ink (which must lie inside it).
inline InkImage cropInk(const InkImage& ink, const Box& box) {
    InkImage out;
    out.width = box.width();
    out.height = box.height();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* row = ink.pixels.data() + static_cast<size_t>(box.top + y) * ink.width + box.left;
        std::copy(row, row + out.width, out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

// One horizontal run of ink pixels: row y, columns [x0, x1).
struct InkRun {
    int32_t y;
    int32_t x0;
    int32_t x1;
};

// A connected piece of ink: its bounding box and its runs.
struct Component {
    Box box;
    std::vector<InkRun> runs;
    int64_t pixelCount = 0;
};

// The median of `values`, which must not be empty: of an even count the
// upper of the two middle ones, or the lower when `lower`.
template <class T>
T medianOf(std::vector<T> values, bool lower = false) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(lower ? (values.size() - 1) / 2 : values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace nokari::page

#endif
