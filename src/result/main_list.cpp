// main_list.cpp - queries on the main candidate list.
#include "result/main_list.h"

namespace nokari {

int listLength(const Candidate* list, int limit) {
    int n = 0;
    while (n < limit && list[n].classIndex != kEndMarker) ++n;
    return n;
}

int findEndMarker(const Candidate* list, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (list[i].classIndex == kEndMarker) return i;
    }
    return -1;
}

float referenceDistance(const Candidate* list) {
    // Place 4 when it holds a candidate; otherwise the last one there, so the
    // threshold never rests on a leftover entry behind the marker.
    const int n = listLength(list, 5);
    return list[n - 1].distance;
}

}  // namespace nokari
