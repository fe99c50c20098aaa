// prepare_classification.cpp - the compact and cluster-ordered copies of the
// class means that the vector coarse classification reads.
#include "classify/prepare_classification.h"

#include <cstring>

#include "classify/character_set_variants.h"
#include "classify/classification_constants.h"
#include "core/engine_ops.h"
#include "core/engine_state.h"
#include "core/kernel_table.h"

namespace nokari {

void prepareClassification(EngineState& state) {
    state.classMeanPrefixFilled = copyMeanPrefixes(state.classMeans, state.classCount, state.featureDim,
                                                   &state.classMeanPrefix[0][0], kClassCount);
    fillClusterBlocks(state);
    fillClusterOrderedRest(state);
    state.clusterFloatsFilled = false;
    if (engineOps.kernels != nullptr && engineOps.kernels->floatClusterMeans) fillClusterFloats(state);
}

bool fillClusterFloats(EngineState& s) {
    s.clusterFloatsFilled = false;
    if (!s.clusterBlocksFilled || !s.clusterOrderedRestFilled) return false;
    // Only the blocks the clusters fill.
    int usedBlocks = 0;
    for (int r = 0; r < kClusterCount; ++r) {
        const int end = s.clusterFirstBlock[r] + s.clusterBlockCount[r];
        usedBlocks = end > usedBlocks ? end : usedBlocks;
    }
    const int16_t* blocks = &s.clusterBlockMeans[0][0][0];
    float* blocksF = &s.clusterBlockMeansF[0][0][0];
    const std::size_t blockValues = static_cast<std::size_t>(usedBlocks) * kMeanPrefixWidth * 8;
    for (std::size_t i = 0; i < blockValues; ++i) blocksF[i] = blocks[i];
    const int16_t* rest = &s.clusterOrderedRest[0][0];
    float* restF = &s.clusterOrderedRestF[0][0];
    const std::size_t restValues = static_cast<std::size_t>(s.classCount) * kMeanRestWidth;
    for (std::size_t i = 0; i < restValues; ++i) restF[i] = rest[i];
    s.clusterFloatsFilled = true;
    return true;
}

bool fillClusterOrderedRest(EngineState& s) {
    s.clusterOrderedRestFilled = false;
    s.clusterFloatsFilled = false;  // copies of the rows replaced here
    if (s.classMeans == nullptr || s.featureDim != kFeatureDim || s.classCount > kClassCount) return false;
    constexpr uint16_t kUnplaced = 0xFFFF;
    for (int c = 0; c < s.classCount; ++c) s.clusterOrderedRow[c] = kUnplaced;
    int next = 0;
    const auto place = [&](int c) {
        if (s.clusterOrderedRow[c] != kUnplaced) return;
        s.clusterOrderedRow[c] = static_cast<uint16_t>(next);
        std::memcpy(s.clusterOrderedRest[next], s.classMeans + static_cast<std::size_t>(c) * kFeatureDim + kMeanPrefixWidth,
                    sizeof s.clusterOrderedRest[next]);
        ++next;
    };
    // The lists as the walk reads them: nothing for a start outside the
    // table, up to the end marker or the table's end, classes >= classCount
    // left out.
    for (int r = 0; r < kClusterCount; ++r) {
        const int start = s.clusterStart[r];
        for (int p = start; start >= 0 && p < kClusterMemberSlots; ++p) {
            const uint16_t c = s.clusterMembers[p];
            if (c == kEndMarker) break;
            if (c < s.classCount) place(c);
        }
    }
    for (int c = 0; c < s.classCount; ++c) place(c);
    s.clusterOrderedRestFilled = true;
    return true;
}

bool copyMeanPrefixes(const int16_t* means, int32_t rows, int32_t dim, int16_t* prefix, int32_t capacityRows) {
    if (dim < kMeanPrefixWidth || rows < 0 || rows > capacityRows) return false;
    for (int32_t r = 0; r < rows; ++r) {
        std::memcpy(prefix + static_cast<std::size_t>(r) * kMeanPrefixWidth,
                    means + static_cast<std::size_t>(r) * static_cast<std::size_t>(dim),
                    kMeanPrefixWidth * sizeof(int16_t));
    }
    return true;
}

bool fillClusterBlocks(EngineState& s) {
    s.clusterBlocksFilled = false;
    s.clusterFloatsFilled = false;  // copies of the blocks replaced here
    if (s.classMeans == nullptr || s.featureDim < kMeanPrefixWidth || s.classCount > kClassCount) return false;
    // The walk reaches a cluster with fewer than kClusterWalkLimit classes
    // gathered; the blocked walk writes a whole cluster without looking at
    // the list's room, so every cluster must leave room for the end marker
    // behind those and its own classes.
    const int most = s.classCount - kClusterWalkLimit;
    for (int r = 0; r < kClusterCount; ++r) {
        for (int v = 0; v < kClusterDim; ++v) s.clusterCentreBlocks[r / 8][v][r % 8] = s.clusterCentres[r][v];
    }
    int block = 0;
    for (int r = 0; r < kClusterCount; ++r) {
        s.clusterFirstBlock[r] = static_cast<uint16_t>(block);
        int slot = 0;
        const int start = s.clusterStart[r];
        // The classes the walk takes from this list, as walkClusters finds
        // them: nothing for a start outside the table, up to the end marker
        // or the table's end, classes >= classCount left out.
        for (int p = start; start >= 0 && p < kClusterMemberSlots; ++p) {
            const uint16_t c = s.clusterMembers[p];
            if (c == kEndMarker) break;
            if (c >= s.classCount) continue;
            if (slot >= most) return false;
            const int b = block + slot / 8;
            const int j = slot % 8;
            if (b >= kClusterBlockCapacity) return false;
            if (j == 0) {
                std::memset(s.clusterBlockMeans[b], 0, sizeof s.clusterBlockMeans[b]);
                for (uint16_t& k : s.clusterBlockClasses[b]) k = kEndMarker;
                s.clusterBlockAdmitted[b][0] = 0;
                s.clusterBlockAdmitted[b][1] = 0;
            }
            const int16_t* mean = s.classMeans + static_cast<std::size_t>(c) * static_cast<std::size_t>(s.featureDim);
            for (int v = 0; v < kMeanPrefixWidth; ++v) s.clusterBlockMeans[b][v][j] = mean[v];
            s.clusterBlockClasses[b][j] = c;
            for (int bit = 0; bit < 2; ++bit) {
                if (!isExcludedVariant(c, bit != 0)) s.clusterBlockAdmitted[b][bit] |= static_cast<uint8_t>(1u << j);
            }
            ++slot;
        }
        const int blocks = (slot + 7) / 8;
        s.clusterBlockCount[r] = static_cast<uint16_t>(blocks);
        block += blocks;
    }
    s.clusterBlocksFilled = true;
    return true;
}

}  // namespace nokari
