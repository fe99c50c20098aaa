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
// state, the host limits on box and extents (extents in -1..65534, top <=
// bottom, 0 <= left <= right, width and height at most max(extent) + 1), a
// row table and, for a box with pixels, no null row in it. Answers 0 or 2.
int32_t checkRequest(const EngineState& state, const CharImageRequest& request);

// The side of the working bitmap: max(extentA + 1, extentB + 1) as a 16-bit
// number, 0 becoming 1.
int32_t workSide(const CharImageRequest& request);

}  // namespace nokari

#endif
