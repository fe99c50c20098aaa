// load_and_prepare.cpp - reading the dictionaries and building the tables
// derived from them.
#include "engine/load_and_prepare.h"

#include "classify/prepare_classification.h"
#include "core/status_codes.h"
#include "dictionary/load_dictionaries.h"
#include "result/prepare_second_dictionary.h"
#include "result/prepare_user_dictionary.h"

namespace nokari {

int32_t loadAndPrepareDictionaries(EngineState& state) {
    const int32_t status = loadDictionaries(state);
    if (status != kStatusOk) return status;
    // No allocation here: the derived tables live in the state.
    prepareClassification(state);
    prepareSecondDictionary(state);
    prepareUserDictionary(state);
    return kStatusOk;
}

}  // namespace nokari
