// distinct_select.cpp - top-k selection that sorts only what it keeps, when no
// tie can matter.
//
// The scores become 32-bit keys whose unsigned order is the float order. One
// histogram over the ten highest bits in which the keys differ finds the
// bucket holding the (m+1)-th smallest key; only the entries of that bucket
// and the ones below it are placed (a counting sort by bucket) and sorted
// within their buckets by (key, position). The first m + 1 of them are then
// checked for equal keys before the list is touched.
#include "numeric/distinct_select.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "classify/candidate_list.h"

namespace nokari {
namespace {

constexpr int kShortList = 48;  // below this the quicksort is as fast
constexpr int kDigitBits = 10;
constexpr int kBuckets = 1 << kDigitBits;
constexpr int kInsertionLimit = 16;  // longer buckets go through std::sort

// A key whose unsigned order is the order of the floats; -0 is made +0 first,
// so that the two zeros, which compare equal, give equal keys.
inline uint32_t orderKey(float score) {
    const float canonical = score + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &canonical, sizeof bits);
    const uint32_t mask = (bits >> 31) != 0 ? 0xFFFFFFFFu : 0x80000000u;
    return bits ^ mask;
}

inline int highestBit(uint32_t v) {
    int h = 0;
    while (v >>= 1) ++h;
    return h;
}

// Sorts values[0 .. n) ascending; n is usually 1 to 3.
void sortBucket(uint64_t* values, int n) {
    if (n > kInsertionLimit) {
        std::sort(values, values + n);
        return;
    }
    for (int i = 1; i < n; ++i) {
        const uint64_t v = values[i];
        int j = i;
        while (j > 0 && values[j - 1] > v) {
            values[j] = values[j - 1];
            --j;
        }
        values[j] = v;
    }
}

// Writes the keys of the scores of list[0 .. count) and answers the bits in
// which any two differ, or answers false when a score is a NaN (the
// quicksort's answer depends on where it sits) or a subnormal (those compare
// as zero when the caller runs with denormals treated as zero, which the keys
// would not show).
bool scoreKeys(const Candidate* list, int count, uint32_t* keys, uint32_t* differing) {
    uint32_t d = 0;
    for (int i = 0; i < count; ++i) {
        const float s = list[i].score;
        if (s != s) return false;
        uint32_t bits;
        std::memcpy(&bits, &s, sizeof bits);
        if ((bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0) return false;
        keys[i] = orderKey(s);
        d |= keys[i] ^ keys[0];
    }
    *differing = d;
    return true;
}

// The shift of the digit: above bit highestBit(differing) every key has the
// same bits, so the kDigitBits bits that end there order the keys as far as
// they reach.
inline int digitShift(uint32_t differing) {
    const int top = highestBit(differing);
    return top >= kDigitBits ? top - (kDigitBits - 1) : 0;
}

}  // namespace

bool selectTopCandidatesDistinct(Candidate* list, int count, int k) {
    if (count < kShortList || count > kDistinctSelectLimit) return false;
    int m = k < count ? k : count;
    if (m < 0) m = 0;
    // The first m + 1 keys in order must all differ (the (m+1)-th only when
    // there is one).
    const int checked = m < count ? m + 1 : m;

    uint32_t keys[kDistinctSelectLimit];
    uint32_t differing = 0;
    if (!scoreKeys(list, count, keys, &differing)) return false;
    if (differing == 0 && checked >= 2) return false;  // every score the same

    const int shift = digitShift(differing);
    uint16_t start[kBuckets + 1] = {};
    for (int i = 0; i < count; ++i) ++start[((keys[i] >> shift) & (kBuckets - 1)) + 1];
    // start[b] becomes the place of bucket b's first entry; `last` is the
    // bucket that reaches `checked` entries.
    int last = 0;
    int placed = 0;
    for (int b = 0; b < kBuckets; ++b) {
        const int n = start[b + 1];
        start[b + 1] = static_cast<uint16_t>(placed + n);
        start[b] = static_cast<uint16_t>(placed);
        placed += n;
        if (placed >= checked) {
            last = b;
            break;
        }
    }
    // (key, position) of every entry in buckets 0 .. last, bucket by bucket.
    // Without branches: an entry of a later bucket is written to the spare
    // place behind the others (next[kBuckets]) and overwritten by the next.
    uint64_t chosen[kDistinctSelectLimit + 1];
    uint16_t next[kBuckets + 1];
    std::memcpy(next, start, static_cast<std::size_t>(last + 1) * sizeof(uint16_t));
    next[kBuckets] = static_cast<uint16_t>(kDistinctSelectLimit);
    for (int i = 0; i < count; ++i) {
        const uint32_t b = (keys[i] >> shift) & (kBuckets - 1);
        const bool in = b <= static_cast<uint32_t>(last);
        const uint32_t slot = in ? b : static_cast<uint32_t>(kBuckets);
        chosen[next[slot]] = (static_cast<uint64_t>(keys[i]) << 32) | static_cast<uint32_t>(i);
        next[slot] = static_cast<uint16_t>(next[slot] + (in ? 1 : 0));
    }
    for (int b = 0; b <= last; ++b) {
        const int n = start[b + 1] - start[b];
        if (n > 1) sortBucket(chosen + start[b], n);
    }
    for (int j = 1; j < checked; ++j) {
        if ((chosen[j] >> 32) == (chosen[j - 1] >> 32)) return false;
    }

    // The m kept entries in their order, the others behind them in their
    // old order. They move from the back, so the place written is always at
    // or behind the entry read and holds nothing still needed; a kept entry
    // is written too and overwritten by the next, which saves a branch.
    Candidate kept[kDistinctSelectLimit];
    uint8_t taken[kDistinctSelectLimit] = {};
    for (int j = 0; j < m; ++j) {
        const uint32_t i = static_cast<uint32_t>(chosen[j]);
        kept[j] = list[i];
        taken[i] = 1;
    }
    int write = count - 1;
    for (int i = count - 1; i >= 0; --i) {
        list[write] = list[i];
        write -= 1 - taken[i];
    }
    std::memcpy(list, kept, static_cast<std::size_t>(m) * sizeof(Candidate));
    list[m].classIndex = kEndMarker;
    return true;
}

bool selectSmallestUnordered(Candidate* list, int count, int k) {
    if (k < 0) k = 0;
    if (count <= k) {
        list[count].classIndex = kEndMarker;
        return true;
    }
    if (count > kDistinctSelectLimit) return false;
    uint32_t keys[kDistinctSelectLimit];
    uint32_t differing = 0;
    if (!scoreKeys(list, count, keys, &differing)) return false;
    if (differing == 0) return k == 0 ? (list[0].classIndex = kEndMarker, true) : false;

    const int shift = digitShift(differing);
    uint16_t counts[kBuckets] = {};
    for (int i = 0; i < count; ++i) ++counts[(keys[i] >> shift) & (kBuckets - 1)];
    // The bucket of the (k+1)-th smallest key and the number below it.
    int cut = 0;
    int below = 0;
    while (below + counts[cut] <= k) below += counts[cut++];
    // The keys of that bucket in order: the first k - below of them are
    // kept, and the last kept must be smaller than the next.
    uint32_t inCut[kDistinctSelectLimit];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        inCut[n] = keys[i];
        n += ((keys[i] >> shift) & (kBuckets - 1)) == static_cast<uint32_t>(cut) ? 1 : 0;
    }
    const int fromCut = k - below;
    if (n > kInsertionLimit) {
        std::sort(inCut, inCut + n);
    } else {
        for (int i = 1; i < n; ++i) {
            const uint32_t v = inCut[i];
            int j = i;
            for (; j > 0 && inCut[j - 1] > v; --j) inCut[j] = inCut[j - 1];
            inCut[j] = v;
        }
    }
    if (fromCut > 0 && inCut[fromCut - 1] == inCut[fromCut]) return false;
    // Kept: every key of a lower bucket, and the keys of the cut's bucket up
    // to its last kept one (none when fromCut is 0).
    const uint32_t cutBucket = static_cast<uint32_t>(cut);
    const uint32_t lastKept = fromCut > 0 ? inCut[fromCut - 1] : 0;
    // Moved forward in place: the place written is never behind the entry
    // read. An entry not kept is written too and overwritten by the next.
    int w = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t b = (keys[i] >> shift) & (kBuckets - 1);
        const bool in = b < cutBucket || (b == cutBucket && fromCut > 0 && keys[i] <= lastKept);
        list[w] = list[i];
        w += in ? 1 : 0;
    }
    list[k].classIndex = kEndMarker;
    return true;
}

void selectTopCandidatesFast(Candidate* list, int count, int k) {
    if (!selectTopCandidatesDistinct(list, count, k)) selectTopCandidates(list, count, k);
}

}  // namespace nokari
