// distinct_select.cpp - top-k selection by radix sort when no tie can matter.
#include "numeric/distinct_select.h"

#include <cstdint>
#include <cstring>

#include "classify/candidate_list.h"

namespace nokari {
namespace {

constexpr int kShortList = 48;  // below this the quicksort is as fast

// A key whose unsigned order is the order of the floats; -0 is made +0 first,
// so that the two zeros, which compare equal, give equal keys.
inline uint32_t orderKey(float score) {
    const float canonical = score + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &canonical, sizeof bits);
    const uint32_t mask = (bits >> 31) != 0 ? 0xFFFFFFFFu : 0x80000000u;
    return bits ^ mask;
}

// Stable LSD radix sort of `count` (key << 32 | position) values by key:
// four passes of 8 bits, all four histograms counted in one sweep, and a
// pass skipped when every key has the same digit there. `spare` has room
// for `count` values.
void radixSort(uint64_t* values, uint64_t* spare, int count) {
    uint32_t start[4][256] = {};
    for (int i = 0; i < count; ++i) {
        const uint32_t key = static_cast<uint32_t>(values[i] >> 32);
        ++start[0][key & 0xFF];
        ++start[1][(key >> 8) & 0xFF];
        ++start[2][(key >> 16) & 0xFF];
        ++start[3][key >> 24];
    }
    uint64_t* from = values;
    uint64_t* to = spare;
    const uint32_t first = static_cast<uint32_t>(values[0] >> 32);
    for (int pass = 0; pass < 4; ++pass) {
        const int shift = 32 + 8 * pass;
        uint32_t* bucket = start[pass];
        if (bucket[(first >> (8 * pass)) & 0xFF] == static_cast<uint32_t>(count)) continue;  // one digit only
        uint32_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            const uint32_t n = bucket[b];
            bucket[b] = sum;
            sum += n;
        }
        for (int i = 0; i < count; ++i) to[bucket[(from[i] >> shift) & 0xFF]++] = from[i];
        uint64_t* t = from;
        from = to;
        to = t;
    }
    if (from != values) std::memcpy(values, from, static_cast<std::size_t>(count) * sizeof(uint64_t));
}

}  // namespace

bool selectTopCandidatesDistinct(Candidate* list, int count, int k) {
    if (count < kShortList || count > kDistinctSelectLimit) return false;
    int m = k < count ? k : count;
    if (m < 0) m = 0;
    uint64_t keys[kDistinctSelectLimit];
    uint64_t spare[kDistinctSelectLimit];
    for (int i = 0; i < count; ++i) {
        const float s = list[i].score;
        if (s != s) return false;  // NaN: the quicksort's answer depends on where it sits
        // Subnormals compare as zero when the caller runs with denormals
        // treated as zero, which the keys would not show.
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        if ((bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0) return false;
        keys[i] = (static_cast<uint64_t>(orderKey(s)) << 32) | static_cast<uint32_t>(i);
    }
    radixSort(keys, spare, count);
    // The first m + 1 sorted keys must all differ (the (m+1)-th only when
    // there is one).
    const int checked = m < count ? m + 1 : m;
    for (int j = 1; j < checked; ++j) {
        if ((keys[j] >> 32) == (keys[j - 1] >> 32)) return false;
    }
    Candidate copy[kDistinctSelectLimit];
    std::memcpy(copy, list, static_cast<std::size_t>(count) * sizeof(Candidate));
    for (int j = 0; j < count; ++j) list[j] = copy[static_cast<uint32_t>(keys[j])];
    list[m].classIndex = kEndMarker;
    return true;
}

void selectTopCandidatesFast(Candidate* list, int count, int k) {
    if (!selectTopCandidatesDistinct(list, count, k)) selectTopCandidates(list, count, k);
}

}  // namespace nokari
