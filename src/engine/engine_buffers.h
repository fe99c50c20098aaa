// engine_buffers.h - the two allocation disciplines of the load's buffers.
#ifndef NOKARI_ENGINE_ENGINE_BUFFERS_H
#define NOKARI_ENGINE_ENGINE_BUFFERS_H

namespace nokari {

struct EngineState;

// Aligned discipline: featureVector, eigenProjections, classMeans, candidates
// and projectionMatrix from the aligned heap, everything else ordinary.
bool allocateBuffersAligned(EngineState& state);
void releaseBuffersAligned(EngineState& state);

// Plain discipline: everything from the ordinary heap.
bool allocateBuffersPlain(EngineState& state);
void releaseBuffersPlain(EngineState& state);

}  // namespace nokari

#endif
