// mqdf_vector.h - the eigen projection and the MQDF value over an 8-lane
// type (core/vector_sums.h says how the lanes keep the eight-lane order).
// Included by classify_kernels_sse2.cpp and classify_kernels_avx2.cpp.
#ifndef NOKARI_CLASSIFY_MQDF_VECTOR_H
#define NOKARI_CLASSIFY_MQDF_VECTOR_H

#include <cstdint>

#include "classify/classification_constants.h"
#include "core/engine_state.h"

namespace {

using nokari::EngineState;
using nokari::kProjectionScale;

constexpr int kMaxLocalDim = 256;  // larger feature dimensions take the scalar paths below

// One axis: sum over d of diff[d] * e[d] in eight-lane order.
float eigenAxis(const float* diff, const int8_t* e, int dim) {
    const int blocks = dim / 8;
    V::F a = V::zero();
    for (int b = 0; b < blocks; ++b) a = V::add(a, V::mul(V::load(diff + 8 * b), V::loadI8(e + 8 * b)));
    float total = V::combine(a);
    for (int d = blocks * 8; d < dim; ++d) {
        const float t = diff[d] * static_cast<float>(e[d]);
        total = total + t;
    }
    return total;
}

// Axes 0 .. G - 1 of `eigen` (G a multiple of four, rows of dim values,
// dim a multiple of eight) into out[0 .. G), each in the eight-lane order:
// G independent chains, block b added before block b + 1 in each, the
// lanes combined four axes at a time.
template <int G>
__attribute__((always_inline)) inline void eigenAxes(const float* diff, const int8_t* eigen, int dim, float* out) {
    static_assert(G % 4 == 0, "combined four at a time");
    const int blocks = dim / 8;
    V::F a[G];
#pragma GCC unroll 8
    for (int g = 0; g < G; ++g) a[g] = V::zero();
    int b = 0;
    // Two blocks at a time: SSE2 widens sixteen int8 for little more than
    // it takes for eight.
    for (; b + 2 <= blocks; b += 2) {
        const V::F d0 = V::load(diff + 8 * b);
        const V::F d1 = V::load(diff + 8 * b + 8);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) {
            V::F e[2];
            V::loadI8Pair(eigen + static_cast<long>(g) * dim + 8 * b, e[0], e[1]);
            a[g] = V::add(V::add(a[g], V::mul(d0, e[0])), V::mul(d1, e[1]));
        }
    }
    for (; b < blocks; ++b) {
        const V::F dv = V::load(diff + 8 * b);
#pragma GCC unroll 8
        for (int g = 0; g < G; ++g) a[g] = V::add(a[g], V::mul(dv, V::loadI8(eigen + static_cast<long>(g) * dim + 8 * b)));
    }
#pragma GCC unroll 2
    for (int g = 0; g < G; g += 4) _mm_storeu_ps(out + g, V::combineFour(a[g], a[g + 1], a[g + 2], a[g + 3]));
}

void projectEigenV(const float* x, const int16_t* mean, const int8_t* eigen, float* out, int32_t featureDim,
                   int32_t eigenCount) {
    // The difference x - mean is the same for every axis: form it once.
    alignas(32) float diff[kMaxLocalDim];
    if (featureDim > kMaxLocalDim) {
        for (int32_t k = 0; k < eigenCount; ++k) {
            const int8_t* e = eigen + static_cast<long>(k) * featureDim;
            const int blocks = featureDim / 8;
            float s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            for (int b = 0; b < blocks; ++b) {
                for (int l = 0; l < 8; ++l) {
                    const int d = 8 * b + l;
                    const float dd = x[d] - static_cast<float>(mean[d]);
                    const float t = dd * static_cast<float>(e[d]);
                    s[l] = s[l] + t;
                }
            }
            float total = ((s[0] + s[4]) + (s[2] + s[6])) + ((s[1] + s[5]) + (s[3] + s[7]));
            for (int d = blocks * 8; d < featureDim; ++d) {
                const float dd = x[d] - static_cast<float>(mean[d]);
                const float t = dd * static_cast<float>(e[d]);
                total = total + t;
            }
            out[k] = total;
        }
        return;
    }
    const int blocks = featureDim / 8;
    for (int b = 0; b < blocks; ++b) V::store(diff + 8 * b, V::sub(V::load(x + 8 * b), V::loadI16(mean + 8 * b)));
    for (int d = blocks * 8; d < featureDim; ++d) diff[d] = x[d] - static_cast<float>(mean[d]);

    int32_t k = 0;
    // Several axes at a time when the dimension has no left-over terms: as
    // many chains of additions as the registers hold, then four.
    if (blocks * 8 == featureDim) {
        for (; k + V::kAccumulators <= eigenCount; k += V::kAccumulators) {
            eigenAxes<V::kAccumulators>(diff, eigen + static_cast<long>(k) * featureDim, featureDim, out + k);
        }
        for (; k + 4 <= eigenCount; k += 4) eigenAxes<4>(diff, eigen + static_cast<long>(k) * featureDim, featureDim, out + k);
    }
    for (; k < eigenCount; ++k) out[k] = eigenAxis(diff, eigen + static_cast<long>(k) * featureDim, featureDim);
}

float mqdfDistanceV(EngineState& state, const float* x, const Candidate& entry, int32_t classIndex) {
    const int32_t dim = state.featureDim;
    const int32_t count = state.eigenCount;
    const int16_t* mean = state.classMeans + static_cast<long>(classIndex) * dim;
    const int8_t* eigen = state.eigenVectors + static_cast<long>(classIndex) * count * dim;
    const float* w = state.mqdfWeights + static_cast<long>(classIndex) * (count + 1);
    float* p = state.eigenProjections;
    projectEigenV(x, mean, eigen, p, dim, count);

    const int blocks = count / 8;
    V::F a = V::zero();
    for (int b = 0; b < blocks; ++b) {
        const V::F pv = V::load(p + 8 * b);
        a = V::add(a, V::mul(V::mul(pv, pv), V::load(w + 8 * b)));
    }
    float s = V::combine(a);
    for (int k = blocks * 8; k < count; ++k) {
        const float sq = p[k] * p[k];
        const float t = sq * w[k];
        s = s + t;
    }
    const float t = s * kProjectionScale;
    const float reduced = entry.score - t;
    const float scaled = reduced / state.commonVariance;
    return scaled + w[count];
}

}  // namespace

#endif
