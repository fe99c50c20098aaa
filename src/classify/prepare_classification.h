// prepare_classification.h - the tables the coarse classification derives
// from a loaded dictionary, built once per load.
#ifndef NOKARI_CLASSIFY_PREPARE_CLASSIFICATION_H
#define NOKARI_CLASSIFY_PREPARE_CLASSIFICATION_H

#include <cstdint>

namespace nokari {

struct EngineState;

// After the dictionary files are read: the compact copy of the class means'
// first values (classMeanPrefix) and the cluster-ordered blocks of them
// (fillClusterBlocks) and of their other values (fillClusterOrderedRest),
// each with its flag, and float copies of both where the installed kernel
// table reads them (fillClusterFloats). Tables that cannot be made are
// left flagged invalid; the coarse classification then reads the full rows.
void prepareClassification(EngineState& state);

// Copies the first kMeanPrefixWidth values of each of `rows` rows of `dim`
// values at `means` to consecutive rows of `prefix` (room for capacityRows
// rows). Answers false, copying nothing, when dim < kMeanPrefixWidth, rows
// is negative or rows > capacityRows.
bool copyMeanPrefixes(const int16_t* means, int32_t rows, int32_t dim, int16_t* prefix, int32_t capacityRows);

// Fills the cluster-ordered blocks of the means' first values
// (EngineState::clusterBlockMeans and the tables beside it) and the blocked
// cluster centres from the loaded tree and classMeans, and sets
// clusterBlocksFilled. Answers false, leaving the flag clear, when the means
// are missing or shorter than kMeanPrefixWidth, the blocks do not fit
// kClusterBlockCapacity, or a cluster lists more than classCount - 800
// classes below classCount (a walk reaching it could then run out of room in
// the candidate list).
bool fillClusterBlocks(EngineState& state);

// Fills clusterOrderedRest and clusterOrderedRow from classMeans and the
// loaded tree, and sets clusterOrderedRestFilled. Answers false, leaving
// the flag clear, when the means are missing or featureDim is not
// kFeatureDim.
bool fillClusterOrderedRest(EngineState& state);

// Fills clusterBlockMeansF and clusterOrderedRestF from the int16 blocks
// and rows and sets clusterFloatsFilled; prepareClassification calls it when
// the installed kernel table asks for them. Answers false, leaving the flag
// clear, unless clusterBlocksFilled and clusterOrderedRestFilled are set.
bool fillClusterFloats(EngineState& state);

}  // namespace nokari

#endif
