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

}  // namespace

int32_t shapeClassOf(int32_t width, int32_t height) {
    // Deliberately not symmetric: wide is W >= 3H - 2, tall is H > 4W.
    if (width > 3 * (height - 1)) return kShapeWide;
    if (4 * width < height) return kShapeTall;
    return kShapeNormal;
}

int32_t trimCharBox(const WorkBitmap& bitmap, const CharBox& in, CharBox& out) {
    out = in;
    if (in.right == in.left || in.bottom == in.top) return kShapeEmpty;

    // Columns are tested over every row of the input box, rows only over the
    // trimmed columns. An ink-free box ends as the single pixel (R, B).
    while (!columnHasInk(bitmap, out.left, in.top, in.bottom)) {
        ++out.left;
        if (out.left == in.right) break;
    }
    if (in.right > out.left) {
        while (!columnHasInk(bitmap, out.right, in.top, in.bottom)) {
            --out.right;
            if (out.right == out.left) break;
        }
    }
    while (!rowHasInk(bitmap, out.top, out.left, out.right)) {
        ++out.top;
        if (out.top == in.bottom) break;
    }
    if (in.bottom > out.top) {
        while (!rowHasInk(bitmap, out.bottom, out.left, out.right)) {
            --out.bottom;
            if (out.bottom == out.top) break;
        }
    }
    return shapeClassOf(out.right - out.left + 1, out.bottom - out.top + 1);
}

}  // namespace nokari
