// assemble_result.h - filling the RecogResult from the ranked candidates.
#ifndef NOKARI_RESULT_ASSEMBLE_RESULT_H
#define NOKARI_RESULT_ASSEMBLE_RESULT_H

#include <cstdint>

#include "nokari.h"

namespace nokari {

struct EngineState;

// Converts the first nine classes to codes, merges the user dictionary,
// writes codes, scores (with look-alike twins), features and gap flags, and in
// mode 9 refines with the second dictionary. Answers 0 or 4.
int32_t assembleResult(EngineState& state, RecogResult& result);

}  // namespace nokari

#endif
