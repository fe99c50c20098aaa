// distinct_select.cpp - top-k selection that sorts only what it keeps, when no
// tie can matter.
//
// The scores become 32-bit keys whose unsigned order is the float order. One
// histogram over the key's distance from the smallest key, cut to its
// highest significant bits (ten for the unordered selection, eight for the
// ordered one), finds the bucket holding the (m+1)-th smallest key; only the
// entries of that bucket and the ones below it are placed (a counting sort
// by bucket) and sorted by (key, position). The first m + 1 of them are then
// checked for equal keys before the list is touched. Counting from the
// smallest key, the scans over the buckets start at the first occupied one
// and the digit covers the keys' actual range. Which entries are kept is then
// a comparison with the (m+1)-th smallest key, without branches.
#include "classify/distinct_select.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "classify/candidate_list.h"

namespace nokari {
namespace {

constexpr int kDigitBits = 10;
constexpr int kBuckets = 1 << kDigitBits;
// The ordered selection keeps few (20 of 300, 96 of 200 clusters): fewer
// buckets shorten its walks over them, and its buckets stay short.
constexpr int kOrderedDigitBits = 8;
constexpr int kOrderedBuckets = 1 << kOrderedDigitBits;
constexpr int kInsertionLimit = 16;  // longer buckets go through std::sort

inline int highestBit(uint32_t v) {
    int h = 0;
    while (v >>= 1) ++h;
    return h;
}

// Sorts values[0 .. n), which are in order of their buckets already, when
// no bucket holds more than kInsertionLimit of them: an insertion sort over
// all of them moves each value only past the others of its bucket.
void sortPlaced(uint64_t* values, int n) {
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

// Sorts values[0 .. n) ascending; n is usually 1 to 3.
void sortBucket(uint64_t* values, int n) {
    if (n > kInsertionLimit) {
        std::sort(values, values + n);
        return;
    }
    sortPlaced(values, n);
}

// Writes the keys of the scores of list[0 .. count), the smallest key and
// the largest less the smallest (the range), or answers false when a score
// is a NaN (the quicksort's answer depends on where it sits) or a subnormal
// (those compare as zero when the caller runs with denormals treated as
// zero, which the keys would not show). count >= 1.
bool scoreKeysOf(const Candidate* list, int count, uint32_t* keys, uint32_t* lowest, uint32_t* range) {
    // Without branches, so that the compiler vectorises the pass: a NaN
    // (magnitude above the infinity's) or a subnormal (exponent 0, fraction
    // not) only marks the list. A key is the bits with the sign bit flipped
    // for a positive score and all bits flipped for a negative one, which
    // makes the unsigned order the float order; -0 is made +0 first, so
    // that the two zeros, which compare equal, give equal keys. The
    // smallest and largest keys are compared as signed values with the top
    // bit flipped.
    uint32_t bad = 0;
    int32_t low = INT32_MAX;
    int32_t high = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &list[i].score, sizeof bits);
        const uint32_t magnitude = bits & 0x7FFFFFFFu;
        bad |= (magnitude > 0x7F800000u ? 1u : 0u) | (magnitude != 0 && magnitude < 0x00800000u ? 1u : 0u);
        bits = magnitude == 0 ? 0u : bits;
        const uint32_t mask = static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u;
        const uint32_t key = bits ^ mask;
        keys[i] = key;
        const int32_t flipped = static_cast<int32_t>(key ^ 0x80000000u);
        low = flipped < low ? flipped : low;
        high = flipped > high ? flipped : high;
    }
    if (bad != 0) return false;
    *lowest = static_cast<uint32_t>(low) ^ 0x80000000u;
    *range = (static_cast<uint32_t>(high) ^ 0x80000000u) - *lowest;
    return true;
}

// The shift of a digit of `bits` bits: no key less the smallest is above
// `range`, so the bits that end at its highest bit order the keys as far as
// they reach.
inline int digitShift(uint32_t range, int bits) {
    const int top = highestBit(range);
    return top >= bits ? top - (bits - 1) : 0;
}

}  // namespace

bool makeScoreKeys(const Candidate* list, int count, uint32_t* keys, uint32_t* lowest, uint32_t* range) {
    return scoreKeysOf(list, count, keys, lowest, range);
}

bool selectTopCandidatesDistinct(Candidate* list, int count, int k) {
    if (count < kDistinctShortList || count > kDistinctSelectLimit) return false;
    uint32_t keys[kDistinctSelectLimit];
    uint32_t lowest = 0;
    uint32_t range = 0;
    if (!scoreKeysOf(list, count, keys, &lowest, &range)) return false;
    return selectTopCandidatesDistinctKeyed(list, count, k, keys, lowest, range);
}

namespace {

// selectTopCandidatesDistinctKeyed; with keepRest false the places behind
// the marker are not filled.
bool selectTopKeyed(Candidate* list, int count, int k, const uint32_t* keys, uint32_t lowest, uint32_t range,
                    bool keepRest) {
    if (count < kDistinctShortList || count > kDistinctSelectLimit) return false;
    int m = k < count ? k : count;
    if (m < 0) m = 0;
    // The first m + 1 keys in order must all differ (the (m+1)-th only when
    // there is one).
    const int checked = m < count ? m + 1 : m;
    if (range == 0 && checked >= 2) return false;  // every score the same

    const int shift = digitShift(range, kOrderedDigitBits);
    uint16_t start[kOrderedBuckets + 1] = {};
    for (int i = 0; i < count; ++i) ++start[(((keys[i] - lowest) >> shift) & (kOrderedBuckets - 1)) + 1];
    // start[b] becomes the place of bucket b's first entry; `last` is the
    // bucket that reaches `checked` entries.
    int last = 0;
    int placed = 0;
    int largest = 0;  // entries of the fullest bucket placed
    for (int b = 0; b < kOrderedBuckets; ++b) {
        const int n = start[b + 1];
        start[b + 1] = static_cast<uint16_t>(placed + n);
        start[b] = static_cast<uint16_t>(placed);
        placed += n;
        largest = n > largest ? n : largest;
        if (placed >= checked) {
            last = b;
            break;
        }
    }
    // (key, position) of every entry in buckets 0 .. last: gathered first in
    // list order without branches (the place behind the last one gathered
    // is written by every entry and kept only by those of these buckets),
    // then only those few placed bucket by bucket. Placing every entry
    // through the bucket counters instead makes each wait on the counter's
    // store.
    uint64_t gathered[kDistinctSelectLimit + 1];
    int g = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t b = ((keys[i] - lowest) >> shift) & (kOrderedBuckets - 1);
        gathered[g] = (static_cast<uint64_t>(keys[i]) << 32) | static_cast<uint32_t>(i);
        g += b <= static_cast<uint32_t>(last) ? 1 : 0;
    }
    uint64_t chosen[kDistinctSelectLimit];
    uint16_t next[kOrderedBuckets];
    std::memcpy(next, start, static_cast<std::size_t>(last + 1) * sizeof(uint16_t));
    for (int j = 0; j < g; ++j) {
        const uint32_t b = ((static_cast<uint32_t>(gathered[j] >> 32) - lowest) >> shift) & (kOrderedBuckets - 1);
        chosen[next[b]++] = gathered[j];
    }
    if (largest <= kInsertionLimit) {
        sortPlaced(chosen, placed);
    } else {
        for (int b = 0; b <= last; ++b) {
            const int n = start[b + 1] - start[b];
            if (n > 1) sortBucket(chosen + start[b], n);
        }
    }
    for (int j = 1; j < checked; ++j) {
        if ((chosen[j] >> 32) == (chosen[j - 1] >> 32)) return false;
    }

    // The m kept entries in their order, the others behind them in their
    // old order. They move from the back, so the place written is always at
    // or behind the entry read and holds nothing still needed; a kept entry
    // is written too and overwritten by the next, which saves a branch. The
    // kept entries are those whose key is below the (m+1)-th smallest (no
    // key reaches 0xFFFFFFFF, which is above +infinity's).
    Candidate kept[kDistinctSelectLimit];
    for (int j = 0; j < m; ++j) kept[j] = list[static_cast<uint32_t>(chosen[j])];
    if (keepRest) {
        const uint32_t bound = m < count ? static_cast<uint32_t>(chosen[m] >> 32) : 0xFFFFFFFFu;
        int write = count - 1;
        for (int i = count - 1; i >= 0; --i) {
            list[write] = list[i];
            write -= keys[i] >= bound ? 1 : 0;
        }
    }
    std::memcpy(list, kept, static_cast<std::size_t>(m) * sizeof(Candidate));
    list[m].classIndex = kEndMarker;
    return true;
}

}  // namespace

bool selectTopCandidatesDistinctKeyed(Candidate* list, int count, int k, const uint32_t* keys, uint32_t lowest,
                                      uint32_t range) {
    return selectTopKeyed(list, count, k, keys, lowest, range, true);
}

bool selectTopCandidatesFrontKeyed(Candidate* list, int count, int k, const uint32_t* keys, uint32_t lowest,
                                   uint32_t range) {
    return selectTopKeyed(list, count, k, keys, lowest, range, false);
}

bool selectSmallestUnordered(Candidate* list, int count, int k) {
    if (k < 0) k = 0;
    if (count <= k) {
        list[count].classIndex = kEndMarker;
        return true;
    }
    if (count > kDistinctSelectLimit) return false;
    uint32_t keys[kDistinctSelectLimit];
    uint32_t lowest = 0;
    uint32_t range = 0;
    if (!scoreKeysOf(list, count, keys, &lowest, &range)) return false;
    return selectSmallestUnorderedKeyed(list, count, k, keys, lowest, range);
}

bool selectSmallestUnorderedKeyed(Candidate* list, int count, int k, const uint32_t* keys, uint32_t lowest,
                                  uint32_t range) {
    if (k < 0) k = 0;
    if (count <= k) {
        list[count].classIndex = kEndMarker;
        return true;
    }
    if (count > kDistinctSelectLimit) return false;
    if (range == 0) return k == 0 ? (list[0].classIndex = kEndMarker, true) : false;

    const int shift = digitShift(range, kDigitBits);
    const auto bucketOf = [lowest, shift](uint32_t key) { return ((key - lowest) >> shift) & (kBuckets - 1); };
    // Two histograms, of the even and the odd entries, so that entries of
    // one bucket in a row do not each wait on the other's store.
    alignas(8) uint16_t counts[2][kBuckets] = {};
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        ++counts[0][bucketOf(keys[i])];
        ++counts[1][bucketOf(keys[i + 1])];
    }
    if (i < count) ++counts[0][bucketOf(keys[i])];
    // The bucket of the (k+1)-th smallest key and the number below it, four
    // buckets at a time as the 16-bit lanes of a 64-bit word (no bucket
    // holds more than count <= kDistinctSelectLimit entries, so the lanes
    // never carry into each other), then one at a time.
    int cut = 0;
    int below = 0;
    for (;;) {
        uint64_t even;
        uint64_t odd;
        std::memcpy(&even, &counts[0][cut], sizeof even);
        std::memcpy(&odd, &counts[1][cut], sizeof odd);
        const int four = static_cast<int>(((even + odd) * 0x0001000100010001ull) >> 48);
        if (below + four > k) break;
        below += four;
        cut += 4;
    }
    while (below + counts[0][cut] + counts[1][cut] <= k) {
        below += counts[0][cut] + counts[1][cut];
        ++cut;
    }
    // When the k-th smallest key lies in a bucket below the cut's, the k
    // kept are exactly the entries of the buckets below it, and the k-th and
    // (k+1)-th keys differ.
    if (below == k) {
        int w = 0;
        for (int j = 0; j < count; ++j) {
            list[w] = list[j];
            w += bucketOf(keys[j]) < static_cast<uint32_t>(cut) ? 1 : 0;
        }
        list[k].classIndex = kEndMarker;
        return true;
    }
    // The keys of that bucket in order: the first k - below of them are
    // kept, and the last kept must be smaller than the next. Gathered
    // without branches: every key is written and only those of the bucket
    // kept.
    uint32_t inCut[kDistinctSelectLimit + 1];
    int n = 0;
    // Eight keys at a time: their matches as the bits of a mask, made
    // without a store, then the few matching keys appended in order (most
    // groups have none, so the appending seldom runs).
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        uint32_t matches = 0;
        for (int l = 0; l < 8; ++l) {
            matches |= (bucketOf(keys[j + l]) == static_cast<uint32_t>(cut) ? 1u : 0u) << l;
        }
        for (; matches != 0; matches &= matches - 1) inCut[n++] = keys[j + __builtin_ctz(matches)];
    }
    for (; j < count; ++j) {
        inCut[n] = keys[j];
        n += bucketOf(keys[j]) == static_cast<uint32_t>(cut) ? 1 : 0;
    }
    const int fromCut = k - below;
    if (n > kInsertionLimit) {
        std::sort(inCut, inCut + n);
    } else {
        for (int a = 1; a < n; ++a) {
            const uint32_t v = inCut[a];
            int b = a;
            for (; b > 0 && inCut[b - 1] > v; --b) inCut[b] = inCut[b - 1];
            inCut[b] = v;
        }
    }
    if (fromCut > 0 && inCut[fromCut - 1] == inCut[fromCut]) return false;
    // Kept: every key below the (k+1)-th smallest, inCut[fromCut] (the keys
    // of lower buckets are below every key of the cut's bucket, those of
    // higher buckets above). Moved forward in place: the place written is
    // never behind the entry read. An entry not kept is written too and
    // overwritten by the next.
    const uint32_t bound = inCut[fromCut];
    int w = 0;
    for (int j = 0; j < count; ++j) {
        list[w] = list[j];
        w += keys[j] < bound ? 1 : 0;
    }
    list[k].classIndex = kEndMarker;
    return true;
}

void selectTopCandidatesFast(Candidate* list, int count, int k) {
    if (!selectTopCandidatesDistinct(list, count, k)) selectTopCandidates(list, count, k);
}

}  // namespace nokari
