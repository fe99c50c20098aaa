// user_dictionary.h - merging close user templates into the main list.
#ifndef NOKARI_RESULT_USER_DICTIONARY_H
#define NOKARI_RESULT_USER_DICTIONARY_H

#include <cstdint>

namespace nokari {

struct EngineState;

// Answers 0, or 4 when the per-call user list cannot be obtained (the main
// list is then unchanged).
int32_t matchUserDictionary(EngineState& state);

}  // namespace nokari

#endif
