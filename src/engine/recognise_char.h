// recognise_char.h - one pass of the recognition pipeline.
#ifndef NOKARI_ENGINE_RECOGNISE_CHAR_H
#define NOKARI_ENGINE_RECOGNISE_CHAR_H

#include <cstdint>

#include "nokari.h"

namespace nokari {

struct EngineState;

// Checks the request, captures, normalises, measures, classifies and fills
// `result`. Answers 0, 2 or 4.
int32_t recogniseChar(EngineState& state, const CharImageRequest& request, RecogResult& result);

// Checks made before anything is touched: engine type, flags, the Loaded
// state, and the host limits on box and extents. Answers 0 or 2.
int32_t checkRequest(const EngineState& state, const CharImageRequest& request);

// The side of the working bitmap: max(extentA + 1, extentB + 1) as a 16-bit
// number, 0 becoming 1.
int32_t workSide(const CharImageRequest& request);

}  // namespace nokari

#endif
