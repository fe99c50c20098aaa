// smooth_bitmap.cpp - the one-pass in-place edge smoothing filter.
//
// Each pixel of the box is examined once, rows downward and columns
// rightward, and its decision is written at once: pixels above and to the
// left are seen as already smoothed, the others as captured. That order is
// part of the result, so the pass never works on a copy.
#include "image/smooth_bitmap.h"

#include <algorithm>
#include <cstring>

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

// expandedBits.bytes[v][j] is bit 7 - j of v: the eight pixels of a bitmap
// byte, leftmost first, as bytes.
struct ExpandedBits {
    uint8_t bytes[256][8];
    constexpr ExpandedBits() : bytes() {
        for (int v = 0; v < 256; ++v)
            for (int j = 0; j < 8; ++j) bytes[v][j] = static_cast<uint8_t>((v >> (7 - j)) & 1);
    }
};
constexpr ExpandedBits expandedBits;

// One row of the box as bytes (1 ink, 0 background) with a background
// pixel on either side; rows outside the box are all background. The box's
// pixels go eight at a time: the eight starting at x are the 16 bits of
// bitmap bytes x / 8 and x / 8 + 1 shifted by x % 8 (the second byte read
// only when it holds some of them and lies in the row). Up to seven bytes
// after line[width + 1] are written too, and line[width + 2 .. width + 16]
// cleared; the caller leaves room.
void unpackRow(const WorkBitmap& bitmap, const CharBox& box, int32_t y, uint8_t* line) {
    const int32_t width = box.right - box.left + 1;
    line[0] = 0;
    if (y < box.top || y > box.bottom) {
        for (int32_t i = 1; i <= width + 16; ++i) line[i] = 0;
        return;
    }
    const uint8_t* row = bitmap.bits + y * bitmap.stride;
    for (int32_t i = 0; i < width; i += 8) {
        const int32_t x = box.left + i;
        const int32_t k = x >> 3;
        const int32_t shift = x & 7;
        uint32_t window = static_cast<uint32_t>(row[k]) << 8;
        if (shift != 0 && k + 1 < bitmap.stride) window |= row[k + 1];
        std::memcpy(line + 1 + i, expandedBits.bytes[(window >> (8 - shift)) & 0xFF], 8);
    }
    // Pixels right of the box count as background, and so do the 15 after
    // them that the flagging pass reads to end on a whole vector.
    std::memset(line + width + 1, 0, 16);
}

// flags[i - 1] = 1 where pixel i of `row` (its neighbours in `above`, `row`
// and `below`, as bytes 0 or 1) meets the neighbour conditions of a fill rule
// (background) or an erase rule (ink) of shouldFill and shouldErase, for i in
// 1 .. `count`; a branch-free pass over bytes that the compiler vectorises.
void flagRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t count, uint8_t* flags) {
    for (int32_t i = 1; i <= count; ++i) {
        const uint8_t nw = above[i - 1], n = above[i], ne = above[i + 1];
        const uint8_t w = row[i - 1], e = row[i + 1];
        const uint8_t sw = below[i - 1], s = below[i], se = below[i + 1];
        const uint8_t sum = static_cast<uint8_t>(nw + n + ne + w + e + sw + s + se);
        const uint8_t four = sum == 4, five = sum == 5;
        const uint8_t notch = static_cast<uint8_t>(
            (five | (sum == 6)) & ((w & e & sw & s & se) | (nw & n & ne & w & e) | (n & ne & e & s & se) |
                                   (nw & n & w & sw & s)));
        const uint8_t slotUp = static_cast<uint8_t>(w & e & sw & se & (four | (five & (n ^ 1))));
        const uint8_t slotLeft = static_cast<uint8_t>(n & ne & s & se & (four | (five & (w ^ 1))));
        const uint8_t fill = static_cast<uint8_t>(notch | slotUp | slotLeft | (sum == 7));
        const uint8_t erase = static_cast<uint8_t>((sw & s & se & ((nw | ne | w | e) ^ 1)) |
                                                   (ne & e & se & ((nw | sw | n | s) ^ 1)) |
                                                   (nw & n & ne & ((sw | se | w | e) ^ 1)) |
                                                   (nw & w & sw & ((ne | se | n | s) ^ 1)));
        flags[i - 1] = static_cast<uint8_t>(row[i] != 0 ? erase : fill);
    }
}

}  // namespace

void smoothBitmapReference(WorkBitmap& bitmap, const CharBox& box) {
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

namespace {

// The pass over pixels 1 .. `count` of `row` (box columns x0 .. x0 + count - 1
// of bitmap row y), its neighbours in `above` and `below`: which pixels could
// change, judged with the row as captured, are those whose eight neighbours
// meet some rule's condition on them (the far pixels a rule then reads can
// only keep the pixel). That judgement is exact for every pixel whose left
// neighbour has not just changed (the row above is final, the row below and
// the pixels to the right are as captured), so the scan passes over
// unflagged pixels, each aligned group of eight at once where it can, and
// looks again at the pixel right of every change. The flags are made for
// whole groups of 16 (0 past the row) and read in groups of eight that lie
// within one of the pass's 16-byte stores. Each decision is written to the
// bitmap and to `row`.
void smoothSpan(WorkBitmap& bitmap, const BoxPixels& at, int32_t y, int32_t x0, int32_t count, const uint8_t* above,
                uint8_t* row, const uint8_t* below, uint8_t* flags) {
    flagRow(above, row, below, (count + 15) & ~15, flags);
    bool leftChanged = false;
    for (int32_t i = 1; i <= count; ++i) {
        if (!leftChanged) {
            if (((i - 1) & 7) == 0) {
                uint64_t eight;
                std::memcpy(&eight, flags + i - 1, sizeof eight);
                if (eight == 0) {
                    i += 7;
                    continue;
                }
            }
            if (flags[i - 1] == 0) continue;
        }
        leftChanged = false;
        const int32_t sum = above[i - 1] + above[i] + above[i + 1] + row[i - 1] + row[i + 1] + below[i - 1] +
                            below[i] + below[i + 1];
        if (row[i] == 0 ? sum < 4 : (sum < 3 || sum > 4)) continue;
        const int32_t x = x0 + i - 1;
        const Neighbours p{above[i - 1] != 0, above[i] != 0, above[i + 1] != 0, row[i - 1] != 0,
                           row[i + 1] != 0,   below[i - 1] != 0, below[i] != 0, below[i + 1] != 0};
        if (row[i] == 0) {
            if (shouldFill(at, p, x, y)) {
                setWorkPixel(bitmap, x, y);
                row[i] = 1;
                leftChanged = true;
            }
        } else if (shouldErase(at, p, x, y)) {
            clearWorkPixel(bitmap, x, y);
            row[i] = 0;
            leftChanged = true;
        }
    }
}

// Columns x0 .. x0 + count - 1 of row y as bytes like unpackRow's, with the
// pixels either side of them as the bitmap holds them now (background
// outside the box); up to seven bytes after line[count + 1] are written too,
// and line[count + 2 .. count + 16] cleared.
void unpackSpan(const WorkBitmap& bitmap, const BoxPixels& at, int32_t y, int32_t x0, int32_t count, uint8_t* line) {
    const CharBox& box = at.box;
    if (y < box.top || y > box.bottom) {
        std::memset(line, 0, static_cast<size_t>(count) + 17);
        return;
    }
    const uint8_t* bits = bitmap.bits + y * bitmap.stride;
    for (int32_t i = 0; i < count; i += 8) {
        const int32_t x = x0 + i;
        const int32_t k = x >> 3;
        const int32_t shift = x & 7;
        uint32_t window = static_cast<uint32_t>(bits[k]) << 8;
        if (shift != 0 && k + 1 < bitmap.stride) window |= bits[k + 1];
        std::memcpy(line + 1 + i, expandedBits.bytes[(window >> (8 - shift)) & 0xFF], 8);
    }
    line[0] = at(x0 - 1, y) ? 1 : 0;
    line[count + 1] = at(x0 + count, y) ? 1 : 0;
    std::memset(line + count + 2, 0, 15);
}

// Boxes wider than the row buffers: each row in spans of kSpan columns, the
// three rows of a span unpacked from the bitmap as it stands when the span
// is reached (the row above final, the row smoothed left of the span, as
// captured from it on, the row below as captured), which is the state the
// one-row pass sees there.
void smoothWideBox(WorkBitmap& bitmap, const BoxPixels& at) {
    constexpr int32_t kSpan = 256;
    uint8_t lines[3][kSpan + 2 + 16];
    alignas(16) uint8_t flags[kSpan];
    const CharBox& box = at.box;
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        for (int32_t x0 = box.left; x0 <= box.right; x0 += kSpan) {
            const int32_t count = std::min(kSpan, box.right - x0 + 1);
            unpackSpan(bitmap, at, y - 1, x0, count, lines[0]);
            unpackSpan(bitmap, at, y, x0, count, lines[1]);
            unpackSpan(bitmap, at, y + 1, x0, count, lines[2]);
            smoothSpan(bitmap, at, y, x0, count, lines[0], lines[1], lines[2], flags);
        }
    }
}

}  // namespace

void smoothBitmap(WorkBitmap& bitmap, const CharBox& box) {
    const BoxPixels at{bitmap, box};
    // Three rows of the box as bytes: the row above (already smoothed), the
    // row being examined (smoothed left of x, as captured from x on; kept up
    // to date with every decision) and the row below (as captured). They give
    // the eight neighbours without bit arithmetic or box tests; the rules
    // read their far pixels from the bitmap, which holds the same state.
    const int32_t width = box.right - box.left + 1;
    constexpr int32_t kInline = 256;
    if (width > kInline) {
        smoothWideBox(bitmap, at);
        return;
    }
    uint8_t inlineLines[4][kInline + 2 + 16];
    uint8_t* lines[4] = {inlineLines[0], inlineLines[1], inlineLines[2], inlineLines[3]};
    alignas(16) uint8_t flags[kInline];
    // Rows are unpacked one row ahead of their use as the row below: the
    // pass over a row reads its bytes 16 at a time, which would wait for the
    // eight-byte stores of an unpacking just made.
    unpackRow(bitmap, box, box.top - 1, lines[0]);
    unpackRow(bitmap, box, box.top, lines[1]);
    unpackRow(bitmap, box, box.top + 1, lines[2]);
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        uint8_t* above = lines[0];
        uint8_t* row = lines[1];
        uint8_t* below = lines[2];
        unpackRow(bitmap, box, y + 2, lines[3]);
        smoothSpan(bitmap, at, y, box.left, width, above, row, below, flags);
        lines[0] = row;
        lines[1] = below;
        lines[2] = lines[3];
        lines[3] = above;
    }
}

}  // namespace nokari
