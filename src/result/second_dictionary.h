// second_dictionary.h - refining the result with the second dictionary.
#ifndef NOKARI_RESULT_SECOND_DICTIONARY_H
#define NOKARI_RESULT_SECOND_DICTIONARY_H

#include <cstdint>

#include "nokari.h"

namespace nokari {

struct EngineState;

// Rewrites result.codes and result.scores by merging the main list with the
// nearest second-dictionary classes. Answers 0, or 4 when the per-call list
// cannot be obtained (the record is then left as it was).
int32_t refineWithSecondDictionary(EngineState& state, RecogResult& result);

}  // namespace nokari

#endif
