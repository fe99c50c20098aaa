// trim_char_box.cpp - shrinking a CharBox to its ink and classing its shape.
#include "image/trim_char_box.h"

namespace nokari {

namespace {

bool columnHasInk(const WorkBitmap& bitmap, int32_t x, int32_t top, int32_t bottom) {
    for (int32_t y = top; y <= bottom; ++y) {
        if (workPixel(bitmap, x, y)) return true;
    }
    return false;
}

bool rowHasInk(const WorkBitmap& bitmap, int32_t y, int32_t left, int32_t right) {
    for (int32_t x = left; x <= right; ++x) {
        if (workPixel(bitmap, x, y)) return true;
    }
    return false;
}

// The trimming walk along one axis: `first` moves forward past lines without
// ink, stopping at `end`, then, when `first` has not reached `end`, `last`
// moves back past lines without ink, stopping at `first`.
template <class HasInk>
void shrinkToInk(int32_t& first, int32_t& last, int32_t end, HasInk hasInk) {
    while (!hasInk(first)) {
        ++first;
        if (first == end) break;
    }
    if (end > first) {
        while (!hasInk(last)) {
            --last;
            if (last == first) break;
        }
    }
}

// Widest input box, in bitmap bytes, that trimCharBox tests by the OR of its
// rows; wider ones take trimCharBoxReference.
constexpr int32_t kColumnBytes = 256;

}  // namespace

int32_t shapeClassOf(int32_t width, int32_t height) {
    // Deliberately not symmetric: wide is W >= 3H - 2, tall is H > 4W.
    if (width > 3 * (height - 1)) return kShapeWide;
    if (4 * width < height) return kShapeTall;
    return kShapeNormal;
}

int32_t trimCharBoxReference(const WorkBitmap& bitmap, const CharBox& in, CharBox& out) {
    out = in;
    if (in.right == in.left || in.bottom == in.top) return kShapeEmpty;

    // Columns are tested over every row of the input box, rows only over the
    // trimmed columns. An ink-free box ends as the single pixel (R, B).
    shrinkToInk(out.left, out.right, in.right,
                [&](int32_t x) { return columnHasInk(bitmap, x, in.top, in.bottom); });
    shrinkToInk(out.top, out.bottom, in.bottom, [&](int32_t y) { return rowHasInk(bitmap, y, out.left, out.right); });
    return shapeClassOf(out.right - out.left + 1, out.bottom - out.top + 1);
}

int32_t trimCharBox(const WorkBitmap& bitmap, const CharBox& in, CharBox& out) {
    out = in;
    if (in.right == in.left || in.bottom == in.top) return kShapeEmpty;
    const int32_t firstByte = in.left >> 3;
    const int32_t lastByte = in.right >> 3;
    if (in.left < 0 || in.top < 0 || in.right >= bitmap.side || in.bottom >= bitmap.side || in.right < in.left ||
        in.bottom < in.top || lastByte - firstByte >= kColumnBytes) {
        return trimCharBoxReference(bitmap, in, out);
    }
    // The same walks as trimCharBoxReference. A column's ink over the input
    // box's rows is one bit of the OR of those rows, made once; a row's ink
    // over the trimmed columns is tested a byte at a time.
    uint8_t columns[kColumnBytes];
    const int32_t bytes = lastByte - firstByte + 1;
    for (int32_t b = 0; b < bytes; ++b) columns[b] = 0;
    for (int32_t y = in.top; y <= in.bottom; ++y) {
        const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride + firstByte;
        for (int32_t b = 0; b < bytes; ++b) columns[b] = static_cast<uint8_t>(columns[b] | row[b]);
    }
    const auto columnHasInk = [&](int32_t x) { return (columns[(x >> 3) - firstByte] & bitMask[x & 7]) != 0; };
    shrinkToInk(out.left, out.right, in.right, columnHasInk);
    const int32_t rowFirst = out.left >> 3;
    const int32_t rowLast = out.right >> 3;
    const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (out.left & 7));
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (out.right & 7)));
    const auto rowHasInk = [&](int32_t y) {
        const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
        if (rowFirst == rowLast) return (row[rowFirst] & firstMask & lastMask) != 0;
        if ((row[rowFirst] & firstMask) != 0 || (row[rowLast] & lastMask) != 0) return true;
        for (int32_t b = rowFirst + 1; b < rowLast; ++b) {
            if (row[b] != 0) return true;
        }
        return false;
    };
    shrinkToInk(out.top, out.bottom, in.bottom, rowHasInk);
    return shapeClassOf(out.right - out.left + 1, out.bottom - out.top + 1);
}

}  // namespace nokari
