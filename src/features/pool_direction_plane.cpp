// pool_direction_plane.cpp - the three pooling stages of one direction plane:
// 3 x 3 maximum spread (52 x 52), 4 x 4 block sums (13 x 13), and weighted
// sampling at every second block (7 x 7).
#include "features/direction_feature.h"

#include <cstring>

namespace nokari {

int32_t spreadPlane[kNormPixels];
int32_t blockPlane[kBlockGrid * kBlockGrid];

// Not symmetric left to right: the right-hand column is 1 in every row. The
// stored dictionaries were trained on features pooled with exactly these
// weights.
const int32_t samplingKernel[5][5] = {
    {1, 6, 11, 6, 1},
    {6, 38, 71, 38, 1},
    {11, 71, 131, 71, 1},
    {6, 38, 71, 38, 1},
    {1, 6, 11, 6, 1},
};

void spreadDirectionPlane(const int32_t* plane) {
    // D[y][x] = max(2 S[y][x], S of its in-plane neighbours). Plane values are
    // never negative, so raising every neighbour of each non-zero cell to its
    // value, and the cell itself to twice it, gives the same D while skipping
    // the many zero cells.
    std::memset(spreadPlane, 0, sizeof spreadPlane);
    for (int32_t y = 0; y < kNormSize; ++y) {
        const int32_t rowFirst = y > 0 ? y - 1 : 0;
        const int32_t rowLast = y < kNormSize - 1 ? y + 1 : kNormSize - 1;
        for (int32_t x = 0; x < kNormSize; ++x) {
            const int32_t v = plane[kNormSize * y + x];
            if (v == 0) continue;
            const int32_t columnFirst = x > 0 ? x - 1 : 0;
            const int32_t columnLast = x < kNormSize - 1 ? x + 1 : kNormSize - 1;
            for (int32_t row = rowFirst; row <= rowLast; ++row) {
                for (int32_t column = columnFirst; column <= columnLast; ++column) {
                    int32_t& d = spreadPlane[kNormSize * row + column];
                    if (d < v) d = v;
                }
            }
            int32_t& self = spreadPlane[kNormSize * y + x];
            if (self < 2 * v) self = 2 * v;
        }
    }
}

void sumPlaneBlocks() {
    for (int32_t p = 0; p < kBlockGrid; ++p) {
        for (int32_t q = 0; q < kBlockGrid; ++q) {
            int32_t sum = 0;
            for (int32_t dy = 0; dy < 4; ++dy) {
                for (int32_t dx = 0; dx < 4; ++dx) {
                    sum += spreadPlane[kNormSize * (4 * p + dy) + 4 * q + dx];
                }
            }
            blockPlane[kBlockGrid * p + q] = sum;
        }
    }
}

void sampleBlockGrid(int32_t* grid) {
    for (int32_t m = 0; m < kSampleGrid; ++m) {
        for (int32_t n = 0; n < kSampleGrid; ++n) {
            int32_t sum = 0;
            for (int32_t i = -2; i <= 2; ++i) {
                const int32_t row = 2 * m + i;
                if (row < 0 || row >= kBlockGrid) continue;
                for (int32_t j = -2; j <= 2; ++j) {
                    const int32_t column = 2 * n + j;
                    if (column < 0 || column >= kBlockGrid) continue;
                    sum += samplingKernel[i + 2][j + 2] * blockPlane[kBlockGrid * row + column];
                }
            }
            grid[kSampleGrid * m + n] += sum;
        }
    }
}

}  // namespace nokari
