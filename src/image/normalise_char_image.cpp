// normalise_char_image.cpp - placing a captured character in the 52 x 52 grey
// image.
//
// The long side of the trimmed box spans all 52 positions; the short side
// spans 2 x (2600 / aspectTable[t]) positions, t being how much longer the long
// side is, in tenths of the short one. Each axis is mapped in two halves that
// meet at the ink's centroid, which lands on position 26. Source positions are
// kept in units of 1/26 pixel and sampled bilinearly from the 1-bit pixels.
#include "image/normalise_char_image.h"

#include <cstring>

#include "image/smooth_bitmap.h"
#include "image/trim_char_box.h"

namespace nokari {

uint8_t normImage[kNormPixels];
int32_t rowMap[kNormSize];
int32_t columnMap[kNormSize];

namespace {

constexpr int32_t kHalf = kNormSize / 2;  // 26: the centre and the sub-pixel unit

// Steps of one axis: source pixels per 26 map units below and above the
// centroid.
struct AxisSteps {
    int32_t low;
    int32_t high;
};

// Fills one map: entry 26 is the centroid; the low half walks back by
// `steps.low` per entry (never below 0), the high half forward by
// `steps.high`, held at the box's last line `last` so that the pixel after it
// gets weight 0.
void buildMap(int32_t* map, int32_t centroid, int32_t last, AxisSteps steps) {
    for (int32_t i = 0; i < kHalf; ++i) {
        const int32_t v = kHalf * centroid - (kHalf - i) * steps.low;
        map[i] = v > 0 ? v : 0;
    }
    for (int32_t i = kHalf; i < kNormSize; ++i) {
        const int32_t v = kHalf * centroid + (i - kHalf) * steps.high;
        const int32_t limit = kHalf * last;
        map[i] = v < limit ? v : limit;
    }
}

// Ink pixels of one byte and the sum of their positions in it (0 for the
// most significant bit), for the centroid.
struct ByteInk {
    uint8_t count[256];
    uint8_t positions[256];
    ByteInk() : count(), positions() {
        for (int32_t v = 0; v < 256; ++v) {
            for (int32_t i = 0; i < 8; ++i) {
                if ((v & (0x80 >> i)) == 0) continue;
                ++count[v];
                positions[v] = static_cast<uint8_t>(positions[v] + i);
            }
        }
    }
};
const ByteInk byteInk;

// Where the sampling reads column x of a row: its byte, its shift, and a mask
// that is 0 for a column outside the bitmap (read as background).
struct ColumnRead {
    int32_t byte;
    int32_t shift;
    int32_t valid;  // all ones or 0
};

ColumnRead columnRead(const WorkBitmap& bitmap, int32_t x) {
    const bool inside = x >= 0 && x < bitmap.side;
    return ColumnRead{inside ? x >> 3 : 0, 7 - (x & 7), inside ? -1 : 0};
}

// Ink (1) or background (0) of the columns `reads` of row y; a row outside
// the bitmap is background.
void rowGreys(const WorkBitmap& bitmap, int32_t y, const ColumnRead* reads, int32_t first, int32_t end,
              int16_t* grey) {
    if (y < 0 || y >= bitmap.side) {
        for (int32_t k = first; k < end; ++k) grey[k] = 0;
        return;
    }
    const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
    for (int32_t k = first; k < end; ++k) {
        const int32_t bit = (row[reads[k].byte] >> reads[k].shift) & 1;
        grey[k] = static_cast<int16_t>(bit & reads[k].valid);
    }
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

// Longest run of columns the sampling unpacks a row into; wider spans of
// source columns take rowGreys.
constexpr int32_t kLineColumns = 512;

// The same greys as rowGreys, for sampled columns that all lie in
// base .. base + span - 1 (base >= 0, span <= kLineColumns): the row's
// pixels there are unpacked to bytes eight at a time (columns at or past the
// bitmap's side read 0), then every sampled column is one byte of that line.
// leftAt[k] and rightAt[k] are the line positions of columns ix and ix + 1.
void lineGreys(const WorkBitmap& bitmap, int32_t y, int32_t base, int32_t span, const int32_t* leftAt,
               const int32_t* rightAt, int32_t first, int32_t end, int16_t* atLeft, int16_t* atRight) {
    if (y < 0 || y >= bitmap.side) {
        for (int32_t k = first; k < end; ++k) atLeft[k] = atRight[k] = 0;
        return;
    }
    uint8_t line[kLineColumns + 8];
    const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
    const int32_t inside = bitmap.side - base < span ? bitmap.side - base : span;
    for (int32_t j = 0; j < inside; j += 8) {
        const int32_t x = base + j;
        const int32_t byte = x >> 3;
        const int32_t shift = x & 7;
        uint32_t window = static_cast<uint32_t>(row[byte]) << 8;
        if (shift != 0 && byte + 1 < bitmap.stride) window |= row[byte + 1];
        std::memcpy(line + j, expandedBits.bytes[(window >> (8 - shift)) & 0xFF], 8);
    }
    // Columns at or past the side are background, whatever the row's last
    // byte holds there.
    for (int32_t j = inside > 0 ? inside : 0; j < span; ++j) line[j] = 0;
    for (int32_t k = first; k < end; ++k) {
        atLeft[k] = line[leftAt[k]];
        atRight[k] = line[rightAt[k]];
    }
}

}  // namespace

namespace {

// normaliseCharImage; `unpackRows` false reads every grey bit by bit.
int32_t normalise(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox, uint8_t* image,
                  bool unpackRows) {
    std::memset(image, 0, kNormPixels);

    CharBox box;
    const int32_t shape = trimCharBox(bitmap, firstBox, box);
    if (shape == kShapeEmpty) return kShapeEmpty;
    smoothBitmap(bitmap, box);

    // 64-bit sums: a box may be up to 65535 pixels on a side.
    int64_t count = 0;
    int64_t sumX = 0;
    int64_t sumY = 0;
    // A byte at a time: its ink count and the sum of the ink's positions,
    // the bytes at the box's edges masked to the box's columns.
    const int32_t firstByte = box.left >> 3;
    const int32_t lastByte = box.right >> 3;
    const int32_t firstMask = 0xFF >> (box.left & 7);
    const int32_t lastMask = (0xFF << (7 - (box.right & 7))) & 0xFF;
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
        int64_t rowCount = 0;
        for (int32_t b = firstByte; b <= lastByte; ++b) {
            int32_t v = row[b];
            if (b == firstByte) v &= firstMask;
            if (b == lastByte) v &= lastMask;
            rowCount += byteInk.count[v];
            sumX += static_cast<int64_t>(8) * b * byteInk.count[v] + byteInk.positions[v];
        }
        count += rowCount;
        sumY += rowCount * y;
    }
    if (count == 0) return kShapeEmpty;  // only an ink-free box gets here
    const int32_t centroidX = static_cast<int32_t>(sumX / count);
    const int32_t centroidY = static_cast<int32_t>(sumY / count);

    const int32_t width = box.right + 1 - box.left;
    const int32_t height = box.bottom + 1 - box.top;
    const AxisSteps lowHighX = {centroidX - box.left, box.right + 1 - centroidX};
    const AxisSteps lowHighY = {centroidY - box.top, box.bottom + 1 - centroidY};
    NormBox placed;
    AxisSteps rowSteps;
    AxisSteps columnSteps;
    if (height >= width) {
        const int32_t t = 10 * (height - width) / width;
        const int32_t scale = aspectTable[t < 99 ? t : 99];
        const int32_t halfSpan = 2600 / scale;
        placed = NormBox{kHalf - halfSpan, 0, kHalf + halfSpan, kNormSize};
        columnSteps = {scale * lowHighX.low / 100, scale * lowHighX.high / 100};
        rowSteps = lowHighY;
    } else {
        const int32_t t = 10 * (width - height) / height;
        const int32_t scale = aspectTable[t < 99 ? t : 99];
        const int32_t halfSpan = 2600 / scale;
        placed = NormBox{0, kHalf - halfSpan, kNormSize, kHalf + halfSpan};
        rowSteps = {scale * lowHighY.low / 100, scale * lowHighY.high / 100};
        columnSteps = lowHighX;
    }
    buildMap(rowMap, centroidY, box.bottom, rowSteps);
    buildMap(columnMap, centroidX, box.right, columnSteps);

    // Sampling, one NormImage row at a time: the greys of columns ix and
    // ix + 1 of the two source rows come from precomputed reads, then the
    // bilinear weights. The pixels right of and below the box are read with
    // weight 0; outside the bitmap they read as background.
    ColumnRead left[kNormSize];
    ColumnRead right[kNormSize];
    int16_t fx[kNormSize];
    int32_t lowest = 0;
    int32_t highest = -1;
    for (int32_t k = placed.left; k < placed.right; ++k) {
        const int32_t ix = columnMap[k] / kHalf;
        fx[k] = static_cast<int16_t>(columnMap[k] % kHalf);
        left[k] = columnRead(bitmap, ix);
        right[k] = columnRead(bitmap, ix + 1);
        if (k == placed.left || ix < lowest) lowest = ix;
        if (k == placed.left || ix + 1 > highest) highest = ix + 1;
    }
    // When the sampled columns lie close together (always, unless the box
    // is very wide), a row's greys come from its pixels unpacked to bytes.
    const bool useLine = unpackRows && lowest >= 0 && highest - lowest < kLineColumns;
    int32_t leftAt[kNormSize];
    int32_t rightAt[kNormSize];
    if (useLine) {
        for (int32_t k = placed.left; k < placed.right; ++k) {
            leftAt[k] = columnMap[k] / kHalf - lowest;
            rightAt[k] = leftAt[k] + 1;
        }
    }
    // The greys of a source row (columns ix and ix + 1 of every sampled
    // column), kept for the two rows last read: the rows move down by at
    // most one from one NormImage row to the next, so most are reused.
    struct RowGreys {
        int32_t row = -2;
        int16_t atLeft[kNormSize];
        int16_t atRight[kNormSize];
    };
    RowGreys cache[2];
    auto greysOf = [&](int32_t y) -> const RowGreys& {
        for (RowGreys& c : cache) {
            if (c.row == y) return c;
        }
        // Replace the entry that is not the row above y (which the same
        // NormImage row may still need).
        RowGreys& c = cache[0].row == y - 1 ? cache[1] : cache[0];
        c.row = y;
        if (useLine) {
            lineGreys(bitmap, y, lowest, highest - lowest + 1, leftAt, rightAt, placed.left, placed.right, c.atLeft,
                      c.atRight);
        } else {
            rowGreys(bitmap, y, left, placed.left, placed.right, c.atLeft);
            rowGreys(bitmap, y, right, placed.left, placed.right, c.atRight);
        }
        return c;
    };
    for (int32_t l = placed.top; l < placed.bottom; ++l) {
        const int32_t iy = rowMap[l] / kHalf;
        const int16_t fy = static_cast<int16_t>(rowMap[l] % kHalf);
        const RowGreys& upper = greysOf(iy);
        const RowGreys& lower = greysOf(iy + 1);
        const int16_t* p00 = upper.atLeft;
        const int16_t* p01 = upper.atRight;
        const int16_t* p10 = lower.atLeft;
        const int16_t* p11 = lower.atRight;
        uint8_t* out = image + kNormSize * l;
        for (int32_t k = placed.left; k < placed.right; ++k) {
            out[k] = bilinearGrey(p00[k], p01[k], p10[k], p11[k], fy, fx[k]);
        }
    }
    normBox = placed;
    return shape;
}

}  // namespace

int32_t normaliseCharImage(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox, uint8_t* image) {
    return normalise(bitmap, firstBox, normBox, image, true);
}

int32_t normaliseCharImageReference(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                                    uint8_t* image) {
    return normalise(bitmap, firstBox, normBox, image, false);
}

}  // namespace nokari
