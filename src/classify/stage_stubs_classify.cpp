// Temporary stand-ins until the classification stages land.
#include "classify/candidate_list.h"
#include "classify/coarse_classify.h"
#include "classify/mqdf.h"

namespace nokari {
int filterCandidates(Candidate*, float) { return 0; }
void selectTopCandidates(Candidate*, int, int) {}
void partialSortCandidates(Candidate*, int, int, int) {}
void coarseClassifyScalar(EngineState&) {}
void projectEigenScalar(const float*, const int16_t*, const int8_t*, float*, int32_t, int32_t) {}
float mqdfDistanceScalar(EngineState&, const float*, const Candidate&, int32_t) { return 0.0f; }
void classifyCharacter(EngineState&, const float*) {}
}  // namespace nokari
