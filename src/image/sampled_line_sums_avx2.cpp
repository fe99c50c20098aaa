// sampled_line_sums_avx2.cpp - a row of the sampling's horizontal sums with
// byte shuffles instead of one table read per sampled column, and a NormImage
// row from two rows of sums in 16-lane registers. Built with -mavx2 only.
#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "image/sampled_columns.h"

namespace nokari {

void sampledLineSumsAvx2(const uint8_t* pairs, const SampledColumns& plan, int16_t* h) {
    const __m256i one = _mm256_set1_epi16(1);
    for (int32_t g = 0; g < 4; ++g) {
        // The group's 16 codes: the shuffle of each half of the window puts
        // 0 where the index has its high bit set, so one of the two gives
        // the code and the other 0.
        const uint8_t* window = pairs + plan.base[g];
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + 16));
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.firstHalf + 16 * g));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plan.secondHalf + 16 * g));
        const __m128i codes8 = _mm_or_si128(_mm_shuffle_epi8(low, first), _mm_shuffle_epi8(high, second));
        const __m256i codes = _mm256_cvtepu8_epi16(codes8);
        // Code bit 0 is the left pixel, bit 1 the right one.
        const __m256i leftInk = _mm256_and_si256(codes, one);
        const __m256i rightInk = _mm256_srli_epi16(codes, 1);
        const __m256i left =
            _mm256_mullo_epi16(leftInk, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.leftWeight + 16 * g)));
        const __m256i right = _mm256_mullo_epi16(
            rightInk, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.rightWeight + 16 * g)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(h + 16 * g), _mm256_add_epi16(left, right));
    }
}

void sampledRowAvx2(const int16_t* upper, const int16_t* lower, int16_t fy, uint8_t* out) {
    const __m256i upperWeight = _mm256_set1_epi16(static_cast<int16_t>(26 - fy));
    const __m256i lowerWeight = _mm256_set1_epi16(fy);
    const __m256i divide = _mm256_set1_epi16(static_cast<int16_t>(49443));
    __m256i grey[4];
    for (int32_t g = 0; g < 4; ++g) {
        const __m256i w = _mm256_add_epi16(
            _mm256_mullo_epi16(upperWeight, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + 16 * g))),
            _mm256_mullo_epi16(lowerWeight, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + 16 * g))));
        // (w x 49443) >> 17: the high half of the unsigned product, shifted once more.
        grey[g] = _mm256_srli_epi16(_mm256_mulhi_epu16(w, divide), 1);
    }
    // packus works within 128-bit halves: (0 .. 7, 16 .. 23 | 8 .. 15, 24 .. 31).
    const __m256i first = _mm256_permute4x64_epi64(_mm256_packus_epi16(grey[0], grey[1]), 0xD8);
    const __m256i second = _mm256_permute4x64_epi64(_mm256_packus_epi16(grey[2], grey[3]), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm256_castsi256_si128(second));
    const int32_t last = _mm_cvtsi128_si32(_mm256_extracti128_si256(second, 1));
    std::memcpy(out + 48, &last, 4);
}

}  // namespace nokari

#endif
