// character_set_variants.cpp - the fixed candidate lists and the variant sets.
#include "classify/character_set_variants.h"

namespace nokari {
namespace {

// Wide characters, bit 0 set: 755, 3027, 697-699, then 3242-3256.
const uint16_t kWideSet[] = {755,  3027, 697,  698,  699,  3242, 3243, 3244, 3245, 3246,
                             3247, 3248, 3249, 3250, 3251, 3252, 3253, 3254, 3255, 3256};
const uint16_t kWideClear[] = {755, 3027, 3190, 3191, 3205, 3227, 3228};
const uint16_t kTallSet[] = {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192, 3257, 3258};
// Tall characters, bit 0 clear: eight shared classes, 3189, 3192, 694, 695,
// then 3206-3221.
const uint16_t kTallClear[] = {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3189, 3192,
                               694,  695,  3206, 3207, 3208, 3209, 3210, 3211, 3212, 3213,
                               3214, 3215, 3216, 3217, 3218, 3219, 3220, 3221};

template <int N>
FixedCandidateList listOf(const uint16_t (&classes)[N]) {
    return FixedCandidateList{classes, N};
}

}  // namespace

FixedCandidateList fixedCandidateList(int32_t shapeClass, bool bit0Set) {
    if (shapeClass == 1) return bit0Set ? listOf(kWideSet) : listOf(kWideClear);
    if (shapeClass == 2) return bit0Set ? listOf(kTallSet) : listOf(kTallClear);
    return FixedCandidateList{nullptr, 0};
}

}  // namespace nokari
