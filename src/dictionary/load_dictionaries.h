// load_dictionaries.h - reading the six data files into the engine state.
#ifndef NOKARI_DICTIONARY_LOAD_DICTIONARIES_H
#define NOKARI_DICTIONARY_LOAD_DICTIONARIES_H

#include <cstdint>

namespace nokari {

struct EngineState;

// Reads "jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat",
// "jpprint2.dat" (mode 9) and the optional "jpuser.dat", in that order.
// Answers 0, 4, 16 (too short or malformed) or 17 (cannot be opened).
int32_t loadDictionaries(EngineState& state);

// Copies the first kMeanPrefixWidth values of each of `rows` rows of `dim`
// values at `means` to consecutive rows of `prefix` (room for capacityRows
// rows). Answers false, copying nothing, when dim < kMeanPrefixWidth, rows
// is negative or rows > capacityRows.
bool copyMeanPrefixes(const int16_t* means, int32_t rows, int32_t dim, int16_t* prefix, int32_t capacityRows);

// The same values laid out in blocks of eight rows (blockedRowIndex in
// numeric/squared_distance_rows.h), for the second dictionary's pass; the
// same answers and the same room.
bool copyBlockedMeanPrefixes(const int16_t* means, int32_t rows, int32_t dim, int16_t* prefix,
                             int32_t capacityRows);

// Fills the cluster-ordered blocks of the means' first values
// (EngineState::clusterBlockMeans and the tables beside it) and the blocked
// cluster centres from the loaded tree and classMeans, and sets
// clusterBlocksFilled. Answers false, leaving
// the flag clear, when the means are missing or shorter than
// kMeanPrefixWidth, the blocks do not fit kClusterBlockCapacity, or a
// cluster lists more than classCount - 800 classes below classCount (a walk
// reaching it could then run out of room in the candidate list).
bool fillClusterBlocks(EngineState& state);

}  // namespace nokari

#endif
