// Temporary stand-ins until the result stages land.
#include "result/assemble_result.h"
#include "result/second_dictionary.h"
#include "result/user_dictionary.h"

namespace nokari {
int32_t assembleResult(EngineState&, RecogResult&) { return 0; }
int32_t matchUserDictionary(EngineState&) { return 0; }
int32_t refineWithSecondDictionary(EngineState&, RecogResult&) { return 0; }
}  // namespace nokari
