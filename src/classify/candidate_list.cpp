// candidate_list.cpp - threshold filter and partial quicksort of a CandidateList.
//
// The steps follow the engine's reference order literally: the pivot is the
// middle entry, entries equal to the pivot go to its right, the left part is
// ranked by recursion and the right part by iteration only while the pivot's
// place lies before the target. Any other quicksort gives a different order
// among equal scores, which the reported rankings depend on.
#include "classify/candidate_list.h"

namespace nokari {
namespace {

inline void swapEntries(Candidate* list, int a, int b) {
    const Candidate t = list[a];
    list[a] = list[b];
    list[b] = t;
}

}  // namespace

int filterCandidates(Candidate* list, float threshold) {
    int kept = 0;
    for (int read = 0; list[read].classIndex != kEndMarker; ++read) {
        if (list[read].score < threshold) {
            if (kept != read) list[kept] = list[read];
            ++kept;
        }
    }
    list[kept].classIndex = kEndMarker;
    return kept;
}

void partialSortCandidates(Candidate* list, int first, int last, int target) {
    while (last - first >= 1) {
        const int mid = (first + last) / 2;
        if (mid != first) swapEntries(list, first, mid);
        const float pivot = list[first].score;
        int store = first;
        for (int i = first + 1; i <= last; ++i) {
            if (list[i].score < pivot) {
                ++store;
                if (store != i) swapEntries(list, store, i);
            }
        }
        if (store != first) swapEntries(list, first, store);
        partialSortCandidates(list, first, store - 1, target);
        if (store >= target) return;
        first = store + 1;
    }
}

void selectTopCandidates(Candidate* list, int count, int k) {
    int m = k < count ? k : count;
    if (m < 0) m = 0;
    partialSortCandidates(list, 0, count - 1, m - 1);
    list[m].classIndex = kEndMarker;
}

}  // namespace nokari
