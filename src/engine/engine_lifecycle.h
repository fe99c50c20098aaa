// engine_lifecycle.h - load, start-up and release of the engine state.
#ifndef NOKARI_ENGINE_ENGINE_LIFECYCLE_H
#define NOKARI_ENGINE_ENGINE_LIFECYCLE_H

#include <cstdint>

namespace nokari {

struct EngineState;

// Processor check, operation table, buffers, dictionaries. Answers 0, 4, 16
// or 17; on failure everything is released.
int32_t startEngine(EngineState& state);

// Releases through the operation table, when a load has filled it.
void releaseEngine(EngineState& state);

}  // namespace nokari

#endif
