// smooth_bitmap.cpp - the one-pass in-place edge smoothing filter.
//
// Each pixel of the box is examined once, rows downward and columns
// rightward, and its decision is written at once: pixels above and to the
// left are seen as already smoothed, the others as captured. That order is
// part of the result, so the pass never works on a copy.
#include "image/smooth_bitmap.h"

namespace nokari {

namespace {

// Reads pixels of the box; everything outside it counts as background,
// whatever the bitmap holds there.
struct BoxPixels {
    const WorkBitmap& bitmap;
    const CharBox& box;

    bool operator()(int32_t x, int32_t y) const {
        if (x < box.left || x > box.right || y < box.top || y > box.bottom) return false;
        // The box lies inside the bitmap, so no further bounds test is needed.
        return (bitmap.bits[y * bitmap.stride + (x >> 3)] & bitMask[x & 7]) != 0;
    }
};

// The eight neighbours of the pixel being examined.
struct Neighbours {
    bool nw, n, ne, w, e, sw, s, se;

    int32_t sum() const { return nw + n + ne + w + e + sw + s + se; }
};

// Fill rules for a background pixel, tried in order; the first whose
// condition holds decides. Far pixels are read only when a rule needs them.
bool shouldFill(const BoxPixels& at, const Neighbours& p, int32_t x, int32_t y) {
    const int32_t sum = p.sum();
    // Notch: five or six ink neighbours, all five off one side ink.
    if (sum == 5 || sum == 6) {
        const bool openNorth = p.w && p.e && p.sw && p.s && p.se;
        const bool openSouth = p.nw && p.n && p.ne && p.w && p.e;
        const bool openWest = p.n && p.ne && p.e && p.s && p.se;
        const bool openEast = p.nw && p.n && p.w && p.sw && p.s;
        if (openNorth || openSouth || openWest || openEast) return true;
    }
    // Slot opening upward: filled only when it is two deep.
    if (p.w && p.e && p.sw && p.se && (sum == 4 || (sum == 5 && !p.n))) return at(x, y + 2);
    // Slot opening to the left: likewise.
    if (p.n && p.ne && p.s && p.se && (sum == 4 || (sum == 5 && !p.w))) return at(x + 2, y);
    // Single gap: a missing corner always fills; a missing side fills unless
    // the two far pixels beyond it are both ink.
    if (sum == 7) {
        if (!p.nw || !p.ne || !p.sw || !p.se) return true;
        if (!p.n) return !(at(x - 1, y - 2) && at(x + 1, y - 2));
        if (!p.w) return !(at(x - 2, y - 1) && at(x - 2, y + 1));
        if (!p.e) return !(at(x + 2, y - 1) && at(x + 2, y + 1));
        return !(at(x - 1, y + 2) && at(x + 1, y + 2));
    }
    return false;
}

// Erase rules for an ink pixel: a one-pixel bump on a straight run of three,
// kept when the pixel two steps away on the free side is ink.
bool shouldErase(const BoxPixels& at, const Neighbours& p, int32_t x, int32_t y) {
    if (p.sw && p.s && p.se && !p.nw && !p.ne && !p.w && !p.e) return !at(x, y - 2);
    if (p.ne && p.e && p.se && !p.nw && !p.sw && !p.n && !p.s) return !at(x - 2, y);
    if (p.nw && p.n && p.ne && !p.sw && !p.se && !p.w && !p.e) return !at(x, y + 2);
    if (p.nw && p.w && p.sw && !p.ne && !p.se && !p.n && !p.s) return !at(x + 2, y);
    return false;
}

}  // namespace

void smoothBitmap(WorkBitmap& bitmap, const CharBox& box) {
    const BoxPixels at{bitmap, box};
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
            const Neighbours p{at(x - 1, y - 1), at(x, y - 1), at(x + 1, y - 1), at(x - 1, y),
                               at(x + 1, y),     at(x - 1, y + 1), at(x, y + 1), at(x + 1, y + 1)};
            if (!workPixel(bitmap, x, y)) {
                if (shouldFill(at, p, x, y)) setWorkPixel(bitmap, x, y);
            } else if (shouldErase(at, p, x, y)) {
                clearWorkPixel(bitmap, x, y);
            }
        }
    }
}

}  // namespace nokari
