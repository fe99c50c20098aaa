// user_dictionary.cpp - merging close user templates into the main list.
//
// Every template's squared distance to the feature vector is measured; those
// below 1.2 times the fifth candidate's distance are accepted and the five
// nearest merged: each goes in front of the first of places 0..8 whose
// candidate lies farther from the character, with its distance mapped onto
// the scale of the main scores and adjusted against its neighbours.
#include "result/user_dictionary.h"

#include <cmath>

#include "classify/candidate_list.h"
#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "result/main_list.h"
#include "result/squared_distance_rows.h"

namespace nokari {
namespace {

constexpr float kUserAcceptFactor = 1.2f;
constexpr int kUserKeep = 5;
constexpr int kMergePlaces = 9;             // places 0..8 can receive an entry
constexpr float kFrontFactor = 0.9090909f;  // 0.909090877, one ulp below 1/1.1
constexpr float kLowestUserScore = 1.0f;
constexpr float kScoreFloor = 5.0f;

// Merges one accepted user entry into the main list of `capacity` places.
void mergeEntry(Candidate* list, int capacity, const Candidate& entry, float scoreRatio) {
    int k = -1;
    for (int i = 0; i < kMergePlaces; ++i) {
        if (list[i].classIndex == kEndMarker) return;
        if (list[i].distance > entry.distance) {
            k = i;
            break;
        }
    }
    if (k < 0) return;
    const int end = findEndMarker(list + k, capacity - 1 - k);
    if (end < 0) return;  // no room to lengthen the list
    for (int i = k + end; i >= k; --i) list[i + 1] = list[i];

    // Place k + 1 now holds the candidate that was in place k, and place
    // k - 1 a candidate as well, so the neighbour rule reads no leftover.
    float score = entry.distance / scoreRatio;
    if (k == 0) {
        if (score > list[1].score) score = list[1].score * kFrontFactor;
    } else if (score > list[k + 1].score) {
        score = (list[k - 1].score + list[k + 1].score) * 0.5f;
    }
    if (score < kLowestUserScore) score = kLowestUserScore;

    list[k].classIndex = entry.classIndex;
    list[k].distance = entry.distance;
    list[k].score = score;
}

}  // namespace

int32_t matchUserDictionary(EngineState& state) {
    int count = state.userCount;
    if (count > kUserCodeSlots) count = kUserCodeSlots;
    if (count <= 0 || state.userMeans == nullptr) return kStatusOk;
    Candidate* list = state.candidates;
    // With an empty main list there is no threshold and no place to merge into.
    if (list[0].classIndex == kEndMarker) return kStatusOk;

    Candidate* user =
        static_cast<Candidate*>(engineAlloc(static_cast<std::size_t>(count + 1) * sizeof(Candidate)));
    if (user == nullptr) return kStatusOutOfMemory;

    const int dim = state.featureDim;
    // Only templates below the threshold are kept, so the blocked pass may
    // leave out the rest of a template already above it. Both layouts give
    // the same sequential sums; the blocks were laid out for userCount
    // templates.
    const float threshold = kUserAcceptFactor * referenceDistance(list);
    if (state.userMeansBlocked && count == state.userCount) {
        blockedSquaredDistances(state.featureVector, state.userMeans, dim, count, threshold, user, nullptr);
    } else {
        sequentialSquaredDistances(state.featureVector, state.userMeans, dim, count, 0, dim, user);
    }
    for (int i = 0; i < count; ++i) {
        user[i].classIndex = static_cast<uint16_t>(i);
        user[i].distance = 0.0f;
    }
    user[count].classIndex = kEndMarker;

    const int n = filterCandidates(user, threshold);
    if (n == 0) {
        engineFree(user);
        return kStatusOk;
    }
    selectTopCandidates(user, n, kUserKeep);
    const int m = n < kUserKeep ? n : kUserKeep;
    for (int i = 0; i < m; ++i) {
        user[i].classIndex = state.userCodes[user[i].classIndex];
        user[i].distance = user[i].score;
    }

    // Floor step; after the MQDF shift the best score is at least 5 up to
    // rounding, so this adds 0 in normal operation.
    if (list[0].score <= kScoreFloor) {
        const float a = std::trunc(kScoreFloor - list[0].score);
        for (int i = 0; i < 10 && list[i].classIndex != kEndMarker; ++i) list[i].score = list[i].score + a;
    }

    // Taken once: later entries use the same ratio even when an earlier one
    // took place 0.
    const float scoreRatio = list[0].distance / list[0].score;
    for (int i = 0; i < m; ++i) mergeEntry(list, state.classCount, user[i], scoreRatio);

    engineFree(user);
    return kStatusOk;
}

}  // namespace nokari
