// engine_buffers.cpp - allocation and release of the load's buffers.
//
// Both disciplines request the same buffers in the same order and release
// them in the same order; they differ only in which heap the five buffers the
// vector kernels read come from. Release tests and nulls every pointer, so it
// can run any number of times.
#include "engine/engine_buffers.h"

#include <cstring>

#include "core/engine_alloc.h"
#include "core/engine_state.h"

namespace nokari {
namespace {

using AllocFn = void* (*)(std::size_t);
using FreeFn = void (*)(void*);

template <class T>
void releaseInto(T*& pointer, FreeFn release) {
    if (pointer != nullptr) {
        release(pointer);
        pointer = nullptr;
    }
}

void release(EngineState& s, FreeFn vectorFree) {
    releaseInto(s.classCodes, engineFree);
    releaseInto(s.featureVector, vectorFree);
    releaseInto(s.eigenProjections, vectorFree);
    releaseInto(s.classMeans, vectorFree);
    releaseInto(s.mqdfWeights, engineFree);
    releaseInto(s.eigenVectors, engineFree);
    releaseInto(s.candidates, vectorFree);
    releaseInto(s.projectionMatrix, vectorFree);
    if (s.secondDictionaryEnabled) {
        releaseInto(s.secondClassCodes, engineFree);
        releaseInto(s.secondMeans, engineFree);
    }
    releaseInto(s.userMeans, engineFree);
    s.classMeanPrefixFilled = false;
    s.clusterBlocksFilled = false;
    s.clusterOrderedRestFilled = false;
    s.clusterFloatsFilled = false;
    s.secondMeanPrefixFilled = false;
    s.userMeansBlocked = false;
    s.loaded = false;
}

bool allocate(EngineState& s, AllocFn vectorAlloc, void (*releaseAll)(EngineState&)) {
    s.classCodes = nullptr;
    s.mqdfWeights = nullptr;
    s.eigenProjections = nullptr;
    s.featureVector = nullptr;
    s.candidates = nullptr;
    s.eigenVectors = nullptr;
    s.classMeans = nullptr;

    const std::size_t classes = static_cast<std::size_t>(s.classCount);
    const std::size_t dim = static_cast<std::size_t>(s.featureDim);
    // Every request is made, even after one failed.
    s.classCodes = static_cast<uint16_t*>(engineAlloc(classes * sizeof(uint16_t)));
    s.featureVector = static_cast<float*>(vectorAlloc(dim * sizeof(float)));
    s.eigenProjections =
        static_cast<float*>(vectorAlloc(static_cast<std::size_t>(s.eigenCount) * sizeof(float)));
    s.classMeans = static_cast<int16_t*>(vectorAlloc(classes * dim * sizeof(int16_t)));
    s.candidates = static_cast<Candidate*>(vectorAlloc(classes * sizeof(Candidate)));
    s.projectionMatrix =
        static_cast<float*>(vectorAlloc(dim * kDirectionFeatureSize * sizeof(float)));
    if (s.classCodes == nullptr || s.featureVector == nullptr || s.eigenProjections == nullptr ||
        s.classMeans == nullptr || s.candidates == nullptr || s.projectionMatrix == nullptr) {
        releaseAll(s);
        return false;
    }
    std::memset(static_cast<void*>(s.candidates), 0, classes * sizeof(Candidate));

    if (s.secondDictionaryEnabled) {
        const std::size_t second = static_cast<std::size_t>(s.secondClassCount);
        // Both requests are made, whichever fails, like the base six.
        s.secondClassCodes = static_cast<uint16_t*>(engineAlloc(second * sizeof(uint16_t)));
        s.secondMeans = static_cast<int16_t*>(engineAlloc(second * dim * sizeof(int16_t)));
        if (s.secondClassCodes == nullptr || s.secondMeans == nullptr) {
            releaseAll(s);
            return false;
        }
    }
    return true;
}

}  // namespace

void releaseBuffersAligned(EngineState& state) { release(state, engineFreeAligned); }
void releaseBuffersPlain(EngineState& state) { release(state, engineFree); }

bool allocateBuffersAligned(EngineState& state) {
    return allocate(state, engineAllocAligned, releaseBuffersAligned);
}
bool allocateBuffersPlain(EngineState& state) {
    return allocate(state, engineAlloc, releaseBuffersPlain);
}

}  // namespace nokari
