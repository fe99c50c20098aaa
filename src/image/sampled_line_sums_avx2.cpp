// sampled_line_sums_avx2.cpp - a row of the sampling's horizontal sums with
// byte shuffles instead of one table read per sampled column. Built with
// -mavx2 only.
#if defined(__i386__) || defined(__x86_64__)

#include <immintrin.h>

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

}  // namespace nokari

#endif
