// direction_planes_avx2.cpp - buildDirectionPlanes in 16-lane AVX2
// registers: the same 16-bit integer steps on 16 plane cells at a time, so the
// same planes. Built with -mavx2 only.
#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "features/direction_planes.h"

namespace nokari {
namespace {

inline __m256i load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Lanes 0 .. 15 plus `first`, as 16-bit values.
inline __m256i columnsFrom(int32_t first) {
    return _mm256_add_epi16(_mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                            _mm256_set1_epi16(static_cast<int16_t>(first)));
}

// All ones in the lanes whose column lies in low .. high - 1.
inline __m256i within(__m256i columns, int32_t low, int32_t high) {
    return _mm256_and_si256(_mm256_cmpgt_epi16(columns, _mm256_set1_epi16(static_cast<int16_t>(low - 1))),
                            _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<int16_t>(high)), columns));
}

// Sixteen-cell strips of a 56-cell plane row: 0 .. 15, 16 .. 31, 32 .. 47
// and 40 .. 55 (overlapping the third, which it writes again with the same
// values, so that no strip reaches past the row).
constexpr int32_t kStripStart[4] = {0, 16, 32, 40};
// Sixteen-byte strips of a 52-pixel image row, the last overlapping.
constexpr int32_t kImageStripStart[4] = {0, 16, 32, 36};

}  // namespace

void buildDirectionPlanesAvx2(const uint8_t* image, const NormBox& normBox) {
    if (!clearPlanesOutsideBox(normBox)) return;
    // The box with a frame of zeros, image column x at padded column x + 2
    // and row y at padded row y + 1, as there; a row's pixels are widened
    // 16 at a time and those outside the box masked to 0.
    constexpr int32_t kPadded = 64;
    int16_t padded[kPadded * (kNormSize + 2)];
    std::memset(padded + kPadded * normBox.top, 0,
                sizeof padded[0] * kPadded * (normBox.bottom - normBox.top + 2));
    __m256i pixelInside[4];
    for (int32_t s = 0; s < 4; ++s)
        pixelInside[s] = within(columnsFrom(kImageStripStart[s]), normBox.left, normBox.right);
    for (int32_t y = normBox.top; y < normBox.bottom; ++y) {
        for (int32_t s = 0; s < 4; ++s) {
            const int32_t x = kImageStripStart[s];
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(image + kNormSize * y + x));
            store(padded + kPadded * (y + 1) + x + 2, _mm256_and_si256(_mm256_cvtepu8_epi16(bytes), pixelInside[s]));
        }
    }
    // Entry i of a plane row is column i - 1: inside the box when
    // left < i <= right.
    __m256i cellInside[4];
    for (int32_t s = 0; s < 4; ++s)
        cellInside[s] = within(columnsFrom(kStripStart[s]), normBox.left + 1, normBox.right + 1);
    const __m256i none = _mm256_set1_epi16(-1);
    for (int32_t y = normBox.top; y < normBox.bottom; ++y) {
        const int16_t* up = padded + kPadded * y + 1;  // row y - 1, column -1 at index 0
        const int16_t* mid = up + kPadded;
        const int16_t* down = mid + kPadded;
        const int32_t row = kPlaneStride * y;
        for (int32_t s = 0; s < 4; ++s) {
            const int32_t x = kStripStart[s];
            // gx = (NE + 2 E + SE) - (NW + 2 W + SW), gy = (NW + 2 N + NE) -
            // (SW + 2 S + SE), through the shared corner differences.
            const __m256i rising = _mm256_sub_epi16(load(up + x + 1), load(down + x - 1));
            const __m256i falling = _mm256_sub_epi16(load(down + x + 1), load(up + x - 1));
            const __m256i across = _mm256_sub_epi16(load(mid + x + 1), load(mid + x - 1));
            const __m256i downward = _mm256_sub_epi16(load(up + x), load(down + x));
            const __m256i gx = _mm256_add_epi16(_mm256_add_epi16(rising, falling), _mm256_add_epi16(across, across));
            const __m256i gy =
                _mm256_add_epi16(_mm256_sub_epi16(rising, falling), _mm256_add_epi16(downward, downward));
            const __m256i a = _mm256_abs_epi16(gx);
            const __m256i b = _mm256_abs_epi16(gy);
            const __m256i right = _mm256_cmpgt_epi16(gx, none);   // gx >= 0
            const __m256i upward = _mm256_cmpgt_epi16(gy, none);  // gy >= 0
            const __m256i smaller = _mm256_min_epi16(a, b);
            const __m256i diagonal = _mm256_and_si256(smaller, cellInside[s]);
            const __m256i axis = _mm256_and_si256(_mm256_sub_epi16(_mm256_max_epi16(a, b), smaller), cellInside[s]);
            // The axis part is horizontal where a >= b, that is not b > a.
            const __m256i horizontal = _mm256_andnot_si256(_mm256_cmpgt_epi16(b, a), axis);
            const __m256i vertical = _mm256_xor_si256(axis, horizontal);
            const __m256i east = _mm256_and_si256(horizontal, right);
            const __m256i north = _mm256_and_si256(vertical, upward);
            const __m256i rightward = _mm256_and_si256(diagonal, right);
            const __m256i leftward = _mm256_xor_si256(diagonal, rightward);
            const __m256i northEast = _mm256_and_si256(rightward, upward);
            const __m256i northWest = _mm256_and_si256(leftward, upward);
            store(directionPlanes[0] + row + x, east);
            store(directionPlanes[4] + row + x, _mm256_xor_si256(horizontal, east));
            store(directionPlanes[2] + row + x, north);
            store(directionPlanes[6] + row + x, _mm256_xor_si256(vertical, north));
            store(directionPlanes[1] + row + x, northEast);
            store(directionPlanes[7] + row + x, _mm256_xor_si256(rightward, northEast));
            store(directionPlanes[3] + row + x, northWest);
            store(directionPlanes[5] + row + x, _mm256_xor_si256(leftward, northWest));
        }
    }
}

}  // namespace nokari

#endif
