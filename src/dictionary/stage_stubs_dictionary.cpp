// Temporary stand-in until the loader lands.
#include "dictionary/load_dictionaries.h"

namespace nokari {
int32_t loadDictionaries(EngineState&) { return 17; }
}  // namespace nokari
