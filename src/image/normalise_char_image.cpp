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

#include "core/engine_ops.h"
#include "image/sampled_columns.h"
#include "image/smooth_bitmap.h"
#include "image/trim_char_box.h"

namespace nokari {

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

// Ink pixels of one byte (bits 0-3) and the sum of their positions in it
// (bits 4-8; 0 for the most significant bit), for the centroid.
struct ByteInk {
    uint16_t of[256];
    constexpr ByteInk() : of() {
        for (int32_t v = 0; v < 256; ++v) {
            int32_t count = 0;
            int32_t positions = 0;
            for (int32_t i = 0; i < 8; ++i) {
                if ((v & (0x80 >> i)) == 0) continue;
                ++count;
                positions += i;
            }
            of[v] = static_cast<uint16_t>(count | positions << 4);
        }
    }
};
constexpr ByteInk byteInk;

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

// pairCodes.bytes[v][j] is the pair of pixels j and j + 1 of the nine in v
// (pixel 0 the most significant of its nine bits) as one code, left pixel in
// bit 0 and right pixel in bit 1.
struct PairCodes {
    uint8_t bytes[512][8];
    constexpr PairCodes() : bytes() {
        for (int v = 0; v < 512; ++v)
            for (int j = 0; j < 8; ++j)
                bytes[v][j] = static_cast<uint8_t>(((v >> (8 - j)) & 1) | ((v >> (7 - j)) & 1) << 1);
    }
};
constexpr PairCodes pairCodes;

// Longest run of columns the sampling unpacks a row into (lineSums); wider
// spans of source columns are read bit by bit (readSums).
constexpr int32_t kLineColumns = 512;

// Lanes of a row of horizontal sums: the 52 columns and zeros after them,
// so the passes over a row have a fixed length of whole vectors.
constexpr int32_t kLanes = 64;

// Horizontal sums of one source row at the sampled columns k of
// first .. end - 1,
//   h[k] = (26 - fx[k]) q(ix) + fx[k] q(ix + 1)   (0 .. 26),
// which all lie in base .. base + span - 1 (base >= 0, span <= kLineColumns):
// the row's neighbouring pixels there become pair codes q(j) + 2 q(j + 1)
// eight at a time, from the nine pixels at base + j (columns at or past the
// bitmap's side read 0), and each sampled column reads one code, at
// leftAt[k] = ix - base, and its sum sumOf[k][code].
//
// With `plan`, `vectorSums` makes all kLanes sums from the codes instead (0
// outside first .. end - 1, as they already are).
void lineSums(const WorkBitmap& bitmap, int32_t y, int32_t base, int32_t span, const int32_t* leftAt,
              const int16_t (*sumOf)[4], int32_t first, int32_t end, int16_t* h, const SampledColumns* plan,
              SampledLineSums vectorSums) {
    if (y < 0 || y >= bitmap.side) {
        for (int32_t k = first; k < end; ++k) h[k] = 0;
        return;
    }
    uint8_t pairs[kLineColumns + 8 + kSampledWindow];
    const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
    // Codes are read at 0 .. span - 2 only (ix + 1 lies in the span too).
    for (int32_t j = 0; j + 1 < span; j += 8) {
        const int32_t x = base + j;
        const int32_t inside = bitmap.side - x;  // columns of the nine in the bitmap
        uint32_t nine = 0;
        if (inside > 0) {
            const int32_t byte = x >> 3;
            uint32_t window = static_cast<uint32_t>(row[byte]) << 8;
            if (byte + 1 < bitmap.stride) window |= row[byte + 1];
            nine = (window >> (7 - (x & 7))) & 0x1FF;
            // Columns at or past the side are background, whatever the
            // row's last byte holds there.
            if (inside < 9) nine &= (0x1FFu << (9 - inside)) & 0x1FF;
        }
        std::memcpy(pairs + j, pairCodes.bytes[nine], 8);
    }
    if (plan != nullptr) {
        // The windows read up to 31 codes past the last one the sums use:
        // zeros after the codes made above.
        std::memset(pairs + (span + 6) / 8 * 8, 0, kSampledWindow);
        vectorSums(pairs, *plan, h);
        return;
    }
    for (int32_t k = first; k < end; ++k) h[k] = sumOf[k][pairs[leftAt[k]]];
}

// Horizontal sums of one source row read bit by bit: h[k] = (26 - fx[k])
// q(ix) + fx[k] q(ix + 1) from the precomputed reads of columns ix and
// ix + 1, for the placed columns k of first .. end - 1 (0 for a row outside
// the bitmap). For sampled columns spread too far apart to unpack a row.
void readSums(const WorkBitmap& bitmap, int32_t y, const ColumnRead* left, const ColumnRead* right,
              const int16_t* fx, int32_t first, int32_t end, int16_t* h) {
    int16_t atLeft[kNormSize];
    int16_t atRight[kNormSize];
    rowGreys(bitmap, y, left, first, end, atLeft);
    rowGreys(bitmap, y, right, first, end, atRight);
    for (int32_t k = first; k < end; ++k) {
        h[k] = static_cast<int16_t>((kHalf - fx[k]) * atLeft[k] + fx[k] * atRight[k]);
    }
}

// The sampling of normalise, one flow for every source of the horizontal
// sums. The bilinear value is taken horizontally first: each source row
// gives its sums h once, and a NormImage row between source rows iy and
// iy + 1 is
//   w = (26 - fy) h(iy) + fy h(iy + 1),
// the same integer as bilinearGrey's 26 a + (b - a) fx (both are
// (26 - fy)(26 - fx) q00 + (26 - fy) fx q01 + fy (26 - fx) q10 + fy fx q11,
// with no rounding before the end). The rows run over all kLanes lanes,
// which are 0 outside the placed columns, and the 52 in the image are kept;
// with `vectorRow` (a vector variant's) they are made by it.
//
// The sums of a row come from one of three sources, the fastest that
// applies: with `reads` (sampled columns more than kLineColumns apart), bit
// by bit (readSums); else from the row's pixels in base .. base + span - 1
// unpacked to pair codes (lineSums), one table read per sampled column or,
// with `vectorSums`, byte shuffles whenever each group of 16 lanes reads
// codes within 32 of each other.
struct BitReads {
    const ColumnRead* left;
    const ColumnRead* right;
};
void sampleRows(const WorkBitmap& bitmap, const NormBox& placed, const int16_t* placedFx, int32_t base,
                int32_t span, const BitReads* reads, uint8_t* image, SampledLineSums vectorSums,
                SampledRow vectorRow) {
    int16_t sumOf[kNormSize][4];
    int32_t leftAt[kNormSize];
    for (int32_t k = placed.left; reads == nullptr && k < placed.right; ++k) {
        const int16_t fx = placedFx[k];
        sumOf[k][0] = 0;
        sumOf[k][1] = static_cast<int16_t>(kHalf - fx);
        sumOf[k][2] = fx;
        sumOf[k][3] = kHalf;
        leftAt[k] = columnMap[k] / kHalf - base;
    }
    SampledColumns columns;
    bool planned = vectorSums != nullptr && reads == nullptr;
    for (int32_t g = 0; planned && g < 4; ++g) {
        int32_t groupBase = -1;
        for (int32_t k = 16 * g; k < 16 * g + 16; ++k) {
            int32_t offset = -1;  // not a placed column: both halves 0x80, weights 0
            if (k >= placed.left && k < placed.right) {
                if (groupBase < 0) groupBase = leftAt[k];
                offset = leftAt[k] - groupBase;
                if (offset < 0 || offset >= kSampledWindow) planned = false;
            }
            const bool used = offset >= 0;
            columns.firstHalf[k] = static_cast<uint8_t>(used && offset < 16 ? offset : 0x80);
            columns.secondHalf[k] = static_cast<uint8_t>(used && offset >= 16 ? offset - 16 : 0x80);
            columns.leftWeight[k] = static_cast<int16_t>(used ? kHalf - placedFx[k] : 0);
            columns.rightWeight[k] = static_cast<int16_t>(used ? placedFx[k] : 0);
        }
        columns.base[g] = groupBase < 0 ? 0 : groupBase;
    }
    const SampledColumns* plan = planned ? &columns : nullptr;
    // The sums of the two source rows last made: the rows move down by at
    // most one from one NormImage row to the next, so most are reused.
    struct RowSums {
        int32_t row = -2;
        int16_t h[kLanes] = {};
    };
    RowSums cache[2];
    auto sumsOf = [&](int32_t y) -> const int16_t* {
        for (RowSums& c : cache) {
            if (c.row == y) return c.h;
        }
        // Replace the entry that is not the row above y (which the same
        // NormImage row may still need).
        RowSums& c = cache[0].row == y - 1 ? cache[1] : cache[0];
        c.row = y;
        if (reads != nullptr) {
            readSums(bitmap, y, reads->left, reads->right, placedFx, placed.left, placed.right, c.h);
        } else {
            lineSums(bitmap, y, base, span, leftAt, sumOf, placed.left, placed.right, c.h, plan, vectorSums);
        }
        return c.h;
    };
    for (int32_t l = placed.top; l < placed.bottom; ++l) {
        const int32_t iy = rowMap[l] / kHalf;
        const int16_t fy = static_cast<int16_t>(rowMap[l] % kHalf);
        const int16_t* upper = sumsOf(iy);
        const int16_t* lower = sumsOf(iy + 1);
        if (vectorRow != nullptr) {
            vectorRow(upper, lower, fy, image + kNormSize * l);
            continue;
        }
        const int16_t upperWeight = static_cast<int16_t>(kHalf - fy);
        uint8_t out[kLanes];
        for (int32_t k = 0; k < kLanes; ++k) {
            const uint16_t w = static_cast<uint16_t>(upperWeight * upper[k] + fy * lower[k]);
            // (w x 49443) >> 17 as the high half of the 16-bit product
            // shifted once more, which vectorises as one multiply.
            const uint16_t high = static_cast<uint16_t>((static_cast<uint32_t>(w) * 49443u) >> 16);
            out[k] = static_cast<uint8_t>(high >> 1);
        }
        std::memcpy(image + kNormSize * l, out, kNormSize);
    }
}

}  // namespace

namespace {

// normaliseCharImage; `reference` makes every pixel from its four corners
// instead (normaliseCharImageReference); `vectorSums` and `vectorRow` as in
// sampleRows.
int32_t normalise(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox, uint8_t* image,
                  bool reference, SampledLineSums vectorSums, SampledRow vectorRow) {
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
    // Within a row 32 bits suffice: at most 8192 bytes, so the sum of
    // byte numbers times counts stays below 2^28.
    for (int32_t y = box.top; y <= box.bottom; ++y) {
        const uint8_t* row = bitmap.bits + static_cast<std::size_t>(y) * bitmap.stride;
        int32_t rowCount = 0;
        int32_t rowBytes = 0;      // sum of byte number x count
        int32_t rowPositions = 0;  // sum of the positions within the bytes
        const auto add = [&](int32_t b, int32_t v) {
            const int32_t ink = byteInk.of[v];
            rowCount += ink & 15;
            rowBytes += b * (ink & 15);
            rowPositions += ink >> 4;
        };
        if (firstByte == lastByte) {
            add(firstByte, row[firstByte] & firstMask & lastMask);
        } else {
            add(firstByte, row[firstByte] & firstMask);
            for (int32_t b = firstByte + 1; b < lastByte; ++b) add(b, row[b]);
            add(lastByte, row[lastByte] & lastMask);
        }
        count += rowCount;
        sumX += static_cast<int64_t>(8) * rowBytes + rowPositions;
        sumY += static_cast<int64_t>(rowCount) * y;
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
    // Each source row is summed across once: from its pixels unpacked to
    // pair codes when the sampled columns lie close together (always,
    // unless the box is very wide), else bit by bit.
    if (!reference) {
        const bool close = lowest >= 0 && highest - lowest < kLineColumns;
        const BitReads reads{left, right};
        sampleRows(bitmap, placed, fx, lowest, highest - lowest + 1, close ? nullptr : &reads, image, vectorSums,
                   vectorRow);
        normBox = placed;
        return shape;
    }
    // The reference: every NormImage pixel from its four corners
    // (bilinearGrey). The greys of a source row (columns ix and ix + 1 of
    // every sampled column) are kept for the two rows last read: the rows
    // move down by at most one from one NormImage row to the next, so most
    // are reused.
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
        rowGreys(bitmap, y, left, placed.left, placed.right, c.atLeft);
        rowGreys(bitmap, y, right, placed.left, placed.right, c.atRight);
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
    // The row sums and rows of the installed kernel table (none in the
    // scalar and SSE2 ones, and none before a load).
    const KernelTable* kernels = engineOps.kernels;
    if (kernels == nullptr) return normalise(bitmap, firstBox, normBox, image, false, nullptr, nullptr);
    return normalise(bitmap, firstBox, normBox, image, false, kernels->sampledLineSums, kernels->sampledRow);
}

int32_t normaliseCharImageReference(WorkBitmap& bitmap, const CharBox& firstBox, NormBox& normBox,
                                    uint8_t* image) {
    return normalise(bitmap, firstBox, normBox, image, true, nullptr, nullptr);
}

}  // namespace nokari
