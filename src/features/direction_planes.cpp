// direction_planes.cpp - the 3 x 3 gradient of the NormImage split into eight
// direction planes.
#include "features/direction_planes.h"

#include <cstring>

namespace nokari {

int32_t directionPlanes[kDirectionCount][kNormPixels];

namespace {

// Adds the gradient (gx, gy), gy positive upward, to cell `cell`: the
// diagonal of its quadrant takes min(|gx|, |gy|), the axis of the larger
// component the difference. Zero components count as non-negative.
void splitGradient(int32_t gx, int32_t gy, int32_t cell) {
    const int32_t a = gx < 0 ? -gx : gx;
    const int32_t b = gy < 0 ? -gy : gy;
    const int32_t axisX = gx >= 0 ? 0 : 4;         // right or left
    const int32_t axisY = gy >= 0 ? 2 : 6;         // up or down
    int32_t diagonal;                               // 1, 3, 5 or 7
    if (gx >= 0) {
        diagonal = gy >= 0 ? 1 : 7;
    } else {
        diagonal = gy >= 0 ? 3 : 5;
    }
    if (a >= b) {
        directionPlanes[axisX][cell] += a - b;
        directionPlanes[diagonal][cell] += b;
    } else {
        directionPlanes[diagonal][cell] += a;
        directionPlanes[axisY][cell] += b - a;
    }
}

}  // namespace

void buildDirectionPlanes(const uint8_t* image, const NormBox& normBox) {
    std::memset(directionPlanes, 0, sizeof directionPlanes);
    // Neighbours outside the box count as 0, so nothing outside it is read.
    for (int32_t y = normBox.top; y < normBox.bottom; ++y) {
        const bool hasUp = y > normBox.top;
        const bool hasDown = y < normBox.bottom - 1;
        for (int32_t x = normBox.left; x < normBox.right; ++x) {
            const bool hasLeft = x > normBox.left;
            const bool hasRight = x < normBox.right - 1;
            const auto at = [image](int32_t row, int32_t column) -> int32_t {
                return image[kNormSize * row + column];
            };
            const int32_t n = hasUp ? at(y - 1, x) : 0;
            const int32_t s = hasDown ? at(y + 1, x) : 0;
            const int32_t w = hasLeft ? at(y, x - 1) : 0;
            const int32_t e = hasRight ? at(y, x + 1) : 0;
            const int32_t nw = hasUp && hasLeft ? at(y - 1, x - 1) : 0;
            const int32_t ne = hasUp && hasRight ? at(y - 1, x + 1) : 0;
            const int32_t sw = hasDown && hasLeft ? at(y + 1, x - 1) : 0;
            const int32_t se = hasDown && hasRight ? at(y + 1, x + 1) : 0;
            const int32_t gx = (ne + 2 * e + se) - (nw + 2 * w + sw);
            const int32_t gy = (nw + 2 * n + ne) - (sw + 2 * s + se);
            splitGradient(gx, gy, kNormSize * y + x);
        }
    }
}

}  // namespace nokari
