// engine_state.h - the one process-wide engine state.
//
// Holds the dimensions a load fixes, the mode, every dictionary buffer (a
// pointer that is null whenever the buffer is not held), the fixed-size tables
// the data files fill and the per-call members of a recognition. Every stage
// of the pipeline reads and writes this single instance, `engineState`.
#ifndef NOKARI_CORE_ENGINE_STATE_H
#define NOKARI_CORE_ENGINE_STATE_H

#include <cstdint>

#include "core/candidate.h"
#include "core/status_codes.h"

namespace nokari {

// Dimensions set by every load.
constexpr int32_t kClassCount = 3268;
constexpr int32_t kFeatureDim = 96;
constexpr int32_t kEigenCount = 20;
constexpr int32_t kSecondClassCount = 3394;

// Fixed sizes that are constants rather than members.
constexpr int kDirectionFeatureSize = 392;
constexpr int kClusterCount = 200;
constexpr int kClusterDim = 20;
constexpr int kClusterMemberSlots = 3468;
constexpr int kUserCodeSlots = 1024;
constexpr int kAuxiliaryTableCount = 3;
constexpr int kAuxiliaryTableLength = 3268;
// Values per row of the compact copies of the means (the width of the
// partial distance the coarse walk and the second pass rank by).
constexpr int kMeanPrefixWidth = 20;
// Values per row of the copy of the means' other values (the completion's).
constexpr int kMeanRestWidth = kFeatureDim - kMeanPrefixWidth;
// Room of the cluster-ordered copy of the compact means (blocks of eight
// member slots; the shipped tree needs about 500).
constexpr int kClusterBlockCapacity = 640;
static_assert(kClusterCount % 8 == 0, "the cluster centres fill whole blocks of eight");

struct EngineState {
    // Dimensions.
    int32_t classCount;
    int32_t featureDim;
    int32_t eigenCount;
    int32_t secondClassCount;

    // Mode: true after a load with engine type 9.
    bool secondDictionaryEnabled;

    // Heap buffers (null when not held).
    uint16_t* classCodes;        // classCount, ordinary
    float* featureVector;        // featureDim, aligned
    float* eigenProjections;     // eigenCount, aligned
    int16_t* classMeans;         // classCount x featureDim, aligned
    Candidate* candidates;       // classCount, aligned, zero-filled
    float* projectionMatrix;     // featureDim x 392, aligned
    uint16_t* secondClassCodes;  // secondClassCount, ordinary, mode 9
    int16_t* secondMeans;        // secondClassCount x featureDim, ordinary, mode 9
    float* mqdfWeights;          // classCount x (eigenCount + 1), ordinary, by the loader
    int8_t* eigenVectors;        // classCount x eigenCount x featureDim, by the loader
    int16_t* userMeans;          // userCount x featureDim, by the loader when userCount > 0; in blocks
                                 // of eight templates while userMeansBlocked (prepareUserDictionary)

    // Fixed-size tables filled by the loader.
    int16_t clusterCentres[kClusterCount][kClusterDim];
    uint16_t clusterMembers[kClusterMemberSlots];
    int16_t clusterStart[kClusterCount];
    float auxiliaryTables[kAuxiliaryTableCount][kAuxiliaryTableLength];
    uint16_t userCodes[kUserCodeSlots];
    int32_t userCount;
    float commonVariance;

    // Compact copies of the first kMeanPrefixWidth values of every class mean
    // and of every second-dictionary template, filled by the loader after the
    // means are read (so a partial distance reads one short row instead of a
    // scattered long one). Each is valid only while its flag is set; the
    // flags are cleared whenever the buffers are released. The second
    // dictionary's copy is laid out in blocks of eight templates (value v of
    // eight templates side by side; see blockedRowIndex), not row by row.
    int16_t classMeanPrefix[kClassCount][kMeanPrefixWidth];
    int16_t secondMeanPrefix[kSecondClassCount][kMeanPrefixWidth];
    bool classMeanPrefixFilled;
    bool secondMeanPrefixFilled;
    bool userMeansBlocked;  // userMeans laid out as blockedRowIndex says, not row by row

    // The compact means once more, in the coarse walk's order: for cluster
    // r, the classes its member list names that lie below classCount, in
    // list order, fill clusterBlockCount[r] blocks of eight slots from block
    // clusterFirstBlock[r] on (the last one padded). Block b holds value v
    // of its eight classes side by side at clusterBlockMeans[b][v], the
    // classes at clusterBlockClasses[b] (kEndMarker for padding), and in
    // clusterBlockAdmitted[b][bit 0 of the request] bit j set when slot j
    // holds a class that this value of bit 0 does not exclude. Filled by the
    // loader with the compact rows; valid only while both
    // clusterBlocksFilled and classMeanPrefixFilled are set (a release
    // clears both). clusterCentreBlocks holds the cluster centres the
    // same way: value v of centres 8b .. 8b + 7 at clusterCentreBlocks[b][v].
    int16_t clusterCentreBlocks[kClusterCount / 8][kClusterDim][8];
    int16_t clusterBlockMeans[kClusterBlockCapacity][kMeanPrefixWidth][8];
    uint16_t clusterBlockClasses[kClusterBlockCapacity][8];
    uint8_t clusterBlockAdmitted[kClusterBlockCapacity][2];
    uint16_t clusterFirstBlock[kClusterCount];
    uint16_t clusterBlockCount[kClusterCount];
    bool clusterBlocksFilled;

    // Values kMeanPrefixWidth .. featureDim - 1 of every class mean, the
    // classes in the order of the cluster lists (each class at its first
    // listing, unlisted classes after them): class c at row
    // clusterOrderedRow[c]. The coarse walk gathers classes cluster by
    // cluster, so the rows its completion reads lie close together instead
    // of scattered over the whole table. Filled with the compact rows when
    // featureDim is kFeatureDim; valid only while clusterOrderedRestFilled
    // is set (a release clears it).
    int16_t clusterOrderedRest[kClassCount][kMeanRestWidth];
    uint16_t clusterOrderedRow[kClassCount];
    bool clusterOrderedRestFilled;

    // clusterBlockMeans and clusterOrderedRest as floats (the same values,
    // converted exactly), for kernel tables that ask for them
    // (KernelTable::floatClusterMeans); valid only while
    // clusterFloatsFilled, which needs clusterBlocksFilled and
    // clusterOrderedRestFilled. The pages stay untouched (and not resident)
    // for loads with other tables.
    float clusterBlockMeansF[kClusterBlockCapacity][kMeanPrefixWidth][8];
    float clusterOrderedRestF[kClassCount][kMeanRestWidth];
    bool clusterFloatsFilled;

    // Per-call members of a recognition.
    uint8_t recognitionFlags;
    uint16_t workWidth;
    uint16_t workHeight;
    int32_t shapeClass;
    int32_t candidateCount;

    // True between a load that answered 0 and the next release; lets a
    // recognition outside the Loaded state answer 2 instead of touching
    // missing buffers.
    bool loaded;
};

// The single process-wide state; zero at process start.
extern EngineState engineState;

}  // namespace nokari

#endif
