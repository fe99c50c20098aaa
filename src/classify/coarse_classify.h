// coarse_classify.h - the preselection of candidate classes.
#ifndef NOKARI_CLASSIFY_COARSE_CLASSIFY_H
#define NOKARI_CLASSIFY_COARSE_CLASSIFY_H

namespace nokari {

struct EngineState;

// Wide and tall characters: the fixed lists, best ten. Normal ones: the
// cluster walk, the 20-value prefilter, the best 300 completed, best 20 kept.
// Writes state.candidates and state.candidateCount. Scalar reference.
void coarseClassifyScalar(EngineState& state);

}  // namespace nokari

#endif
