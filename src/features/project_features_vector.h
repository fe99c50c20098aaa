// project_features_vector.h - the 392 -> featureDim projection over an
// 8-lane type (core/vector_sums.h says how the lanes keep the eight-lane
// order). Included by project_features_sse2.cpp and project_features_avx2.cpp.
#ifndef NOKARI_FEATURES_PROJECT_FEATURES_VECTOR_H
#define NOKARI_FEATURES_PROJECT_FEATURES_VECTOR_H

#include <cstdint>

namespace {

constexpr int kProjectedValues = 392;

void projectFeaturesV(const float* matrix, const float* transformed, float* featureVector, int32_t featureDim) {
    constexpr int blocks = kProjectedValues / 8;  // 49, no left-over terms
    int i = 0;
    // Four rows at a time: four independent chains of additions.
    for (; i + 4 <= featureDim; i += 4) {
        const float* r0 = matrix + static_cast<long>(i) * kProjectedValues;
        const float* r1 = r0 + kProjectedValues;
        const float* r2 = r1 + kProjectedValues;
        const float* r3 = r2 + kProjectedValues;
        V::F a0 = V::zero(), a1 = V::zero(), a2 = V::zero(), a3 = V::zero();
        for (int b = 0; b < blocks; ++b) {
            const V::F t = V::load(transformed + 8 * b);
            a0 = V::add(a0, V::mul(V::load(r0 + 8 * b), t));
            a1 = V::add(a1, V::mul(V::load(r1 + 8 * b), t));
            a2 = V::add(a2, V::mul(V::load(r2 + 8 * b), t));
            a3 = V::add(a3, V::mul(V::load(r3 + 8 * b), t));
        }
        _mm_storeu_ps(featureVector + i, V::combineFour(a0, a1, a2, a3));
    }
    for (; i < featureDim; ++i) {
        const float* row = matrix + static_cast<long>(i) * kProjectedValues;
        V::F a = V::zero();
        for (int b = 0; b < blocks; ++b) a = V::add(a, V::mul(V::load(row + 8 * b), V::load(transformed + 8 * b)));
        featureVector[i] = V::combine(a);
    }
}

}  // namespace

#endif
