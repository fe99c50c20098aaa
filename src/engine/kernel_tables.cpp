// kernel_tables.cpp - the three kernel tables, the processor check behind
// them and the forced choice of tests and benchmarks.
#include "engine/kernel_tables.h"

#include "classify/coarse_classify.h"
#include "classify/distinct_select.h"
#include "classify/mqdf.h"
#include "engine/select_engine_ops.h"
#include "features/direction_feature.h"
#include "features/direction_planes.h"
#include "features/project_features.h"
#include "image/sampled_columns.h"
#include "result/squared_distance_rows.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define NOKARI_KERNELS_X86 1
#endif

namespace nokari {
namespace {

// The reference functions; the vector tables replace what they have code for.
constexpr KernelTable kScalarTable = {
    KernelVariant::scalar, "scalar", 0, true,
    nullptr, nullptr,
    buildDirectionPlanes, poolDirectionPlane, projectFeaturesScalar,
    projectEigenScalar, mqdfDistanceScalar, coarseClassifyScalar, makeScoreKeys,
    sequentialSquaredDistancesScalar, blockedSquaredDistancesScalar,
    false,
};

#if defined(NOKARI_KERNELS_X86)
// The normalisation keeps the scalar code (built for SSE2 on 32-bit x86):
// its sampling needs the byte shuffles SSE2 lacks.
constexpr KernelTable kSse2Table = {
    KernelVariant::sse2, "sse2", kCpuSse2, true,
    nullptr, nullptr,
    buildDirectionPlanesSse2, poolDirectionPlaneSse2, projectFeaturesSse2,
    projectEigenSse2, mqdfDistanceSse2, coarseClassifySse2, scoreKeysSse2,
    sequentialSquaredDistancesSse2, blockedSquaredDistancesSse2,
    true,
};
constexpr KernelTable kAvx2Table = {
    KernelVariant::avx2, "avx2", kCpuAvx2, true,
    sampledLineSumsAvx2, sampledRowAvx2,
    buildDirectionPlanesAvx2, poolDirectionPlaneAvx2, projectFeaturesAvx2,
    projectEigenAvx2, mqdfDistanceAvx2, coarseClassifyAvx2, scoreKeysAvx2,
    sequentialSquaredDistancesAvx2, blockedSquaredDistancesAvx2,
    false,
};
#else
// A variant this build has no code for: the scalar kernels under its name.
constexpr KernelTable absent(KernelVariant variant, const char* name, uint32_t needs) {
    KernelTable t = kScalarTable;
    t.variant = variant;
    t.name = name;
    t.needs = needs;
    t.compiled = false;
    return t;
}

constexpr KernelTable kSse2Table = absent(KernelVariant::sse2, "sse2", kCpuSse2);
constexpr KernelTable kAvx2Table = absent(KernelVariant::avx2, "avx2", kCpuAvx2);
#endif

// Indexed by KernelVariant.
const KernelTable* const kTables[kKernelVariantCount] = {&kScalarTable, &kSse2Table, &kAvx2Table};

bool forced = false;
KernelVariant forcedVariant = KernelVariant::scalar;

#if defined(NOKARI_KERNELS_X86)
// XCR0 through XGETBV; only called when CPUID reports OSXSAVE. Written as
// bytes so that no file outside the AVX2 ones needs -mxsave.
uint64_t readXcr0() {
    uint32_t low = 0, high = 0;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<uint64_t>(high) << 32) | low;
}
#endif

}  // namespace

const KernelTable& kernelTable(KernelVariant variant) { return *kTables[static_cast<int32_t>(variant)]; }

namespace {

uint32_t detectCpuFeatures() {
    uint32_t features = 0;
#if defined(NOKARI_KERNELS_X86)
    // On i386, sseAvailable() tests that CPUID exists before using it.
    if (!sseAvailable()) return 0;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
    if ((edx & (1u << 26)) != 0) features |= kCpuSse2;
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool avx = (ecx & (1u << 28)) != 0;
    if (osxsave && avx && __get_cpuid_max(0, nullptr) >= 7) {
        unsigned int a7 = 0, b7 = 0, c7 = 0, d7 = 0;
        __cpuid_count(7, 0, a7, b7, c7, d7);
        // The OS must save both XMM (bit 1) and YMM (bit 2) state.
        const bool ymmSaved = (readXcr0() & 0x6u) == 0x6u;
        if ((b7 & (1u << 5)) != 0 && ymmSaved) features |= kCpuAvx2;
    }
#endif
    return features;
}

}  // namespace

uint32_t cpuFeatures() {
    // CPUID is slow under a hypervisor (every execution exits to it): ask once.
    static const uint32_t features = detectCpuFeatures();
    return features;
}

bool kernelVariantSupported(KernelVariant variant) {
    const KernelTable& info = kernelTable(variant);
    if (!info.compiled) return false;
    return (cpuFeatures() & info.needs) == info.needs;
}

KernelVariant chosenKernelVariant() {
    if (forced) return kernelVariantSupported(forcedVariant) ? forcedVariant : KernelVariant::scalar;
    for (int v = kKernelVariantCount - 1; v > 0; --v) {
        if (kernelVariantSupported(static_cast<KernelVariant>(v))) return static_cast<KernelVariant>(v);
    }
    return KernelVariant::scalar;
}

void installKernelVariant(EngineOps& ops, KernelVariant variant) {
    const KernelTable& table =
        kernelVariantSupported(variant) ? kernelTable(variant) : kernelTable(KernelVariant::scalar);
    EngineOps next = ops;
    next.projectFeatures = table.projectFeatures;
    next.projectEigen = table.projectEigen;
    next.mqdfDistance = table.mqdfDistance;
    next.coarseClassify = table.coarseClassify;
    next.kernels = &table;
    ops = next;
}

int32_t installedKernelVariant(const EngineOps& ops) {
    return ops.kernels == nullptr ? -1 : static_cast<int32_t>(ops.kernels->variant);
}

void forceKernelVariant(KernelVariant variant) {
    forced = true;
    forcedVariant = variant;
}

void clearForcedKernelVariant() { forced = false; }

}  // namespace nokari
