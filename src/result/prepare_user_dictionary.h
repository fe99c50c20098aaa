// prepare_user_dictionary.h - the user templates laid out in blocks of eight,
// once per load.
#ifndef NOKARI_RESULT_PREPARE_USER_DICTIONARY_H
#define NOKARI_RESULT_PREPARE_USER_DICTIONARY_H

namespace nokari {

struct EngineState;

// After the dictionary files are read: rearranges userMeans in place into
// blocks of eight templates (value v of eight templates side by side, the
// userCount mod 8 templates after the last whole block row by row; see
// blockedRowIndex) and sets userMeansBlocked, so that the pass over the
// templates loads one value of eight of them at once instead of transposing
// their rows. A block takes the same bytes as its eight rows, so nothing is
// allocated. Leaves the flag clear when there are no templates or the
// feature dimension is larger than kFeatureDim.
void prepareUserDictionary(EngineState& state);

}  // namespace nokari

#endif
