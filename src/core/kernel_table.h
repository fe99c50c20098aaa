// kernel_table.h - the type of a kernel table: every kernel of one variant.
//
// There is one table per variant (scalar, SSE2, AVX2), defined with the
// choice among them in engine/kernel_tables.h. The scalar table holds the
// reference functions; the SSE2 and AVX2 tables give the same bits, because
// each kernel keeps the order of additions of its reference (the eight lane
// sums of a block map onto one 8-lane or two 4-lane registers; sequential
// sums run one row per lane) and rounds every product and sum separately
// (no FMA), and the integer stages compute the same integers. A load stores
// the table it uses in EngineOps::kernels.
#ifndef NOKARI_CORE_KERNEL_TABLE_H
#define NOKARI_CORE_KERNEL_TABLE_H

#include <cstdint>

#include "core/candidate.h"

namespace nokari {

struct EngineState;
struct NormBox;
struct SampledColumns;

enum class KernelVariant : int32_t { scalar = 0, sse2 = 1, avx2 = 2 };
constexpr int kKernelVariantCount = 3;

// Processor features a variant may need.
constexpr uint32_t kCpuSse2 = 1u << 0;
constexpr uint32_t kCpuAvx2 = 1u << 1;  // AVX2 instructions and the OS saves YMM state

struct KernelTable {
    KernelVariant variant;
    const char* name;  // "scalar", "sse2", "avx2"
    uint32_t needs;    // kCpu* bits the variant needs
    bool compiled;     // false when this build has no code for it

    // Image: the row sums of the normalisation's sampling from a row's pair
    // codes, and a NormImage row from two rows of sums
    // (image/sampled_columns.h); null where the variant keeps the scalar
    // code's per-column table reads and loop.
    void (*sampledLineSums)(const uint8_t* pairs, const SampledColumns& plan, int16_t* sums);
    void (*sampledRow)(const int16_t* upper, const int16_t* lower, int16_t fy, uint8_t* out);

    // Features: the direction planes of a NormImage, the pooling of one
    // plane (features/direction_planes.h, features/direction_feature.h) and
    // the projection (the EngineOps entry).
    void (*buildDirectionPlanes)(const uint8_t* image, const NormBox& normBox);
    void (*poolDirectionPlane)(const int16_t* plane, int32_t* grid);
    void (*projectFeatures)(const float* matrix, const float* transformed, float* featureVector,
                            int32_t featureDim);

    // Classification: the three EngineOps entries, and the keys of the
    // coarse path's selections (classify/distinct_select.h), listed so that
    // the tests can compare each variant's copy with the scalar one.
    void (*projectEigen)(const float* x, const int16_t* mean, const int8_t* eigen, float* out,
                         int32_t featureDim, int32_t eigenCount);
    float (*mqdfDistance)(EngineState& state, const float* x, const Candidate& entry, int32_t classIndex);
    void (*coarseClassify)(EngineState& state);
    bool (*scoreKeys)(const Candidate* list, int32_t count, uint32_t* keys, uint32_t* lowest, uint32_t* range);

    // Result: the row passes of the user and second dictionaries
    // (result/squared_distance_rows.h), row by row and over a blocked table.
    void (*sequentialSquaredDistances)(const float* x, const int16_t* rows, int32_t stride, int32_t count,
                                       int32_t first, int32_t n, Candidate* out);
    void (*blockedSquaredDistances)(const float* x, const int16_t* table, int32_t width, int32_t count,
                                    float bound, Candidate* out, uint32_t* below);

    // Whether a load with this table also makes float copies of the
    // cluster-ordered means (EngineState::clusterFloatsFilled), which its
    // coarse kernels then read: worth it where widening int16 costs more
    // than the doubled reads (SSE2).
    bool floatClusterMeans;
};

}  // namespace nokari

#endif
