// second_dictionary.cpp - refining the reported list with the second
// dictionary (engine type 9).
//
// One pass measures every second-dictionary class over the first 20 feature
// values while keeping the six smallest distances seen; the six nearest get
// the rest of the distance; those below 1.1 times the fifth main candidate's
// distance are accepted (five at most) and merged with the main list by
// comparing 1.4 times their distance with the main candidates' distances.
#include "result/second_dictionary.h"

#include "classify/candidate_list.h"
#include "core/engine_alloc.h"
#include "core/engine_state.h"
#include "core/squared_distance.h"
#include "result/main_list.h"
#include "result/record_values.h"
#include "result/squared_distance_rows.h"

namespace nokari {
namespace {

constexpr int kPrefilterWidth = 20;
constexpr int kRunningBest = 6;
constexpr float kUnfilled = 1e25f;
constexpr float kPrefilterFactor = 1.5f;
constexpr int kFirstKeep = 6;
constexpr float kAcceptFactor = 1.1f;
constexpr int kSecondKeep = 5;
constexpr float kSecondScoreFactor = static_cast<float>(kSecondDistanceFactor);
static_assert(kSecondScoreFactor == 1.4f, "the factor is the float nearest 1.4");
constexpr int kReportedPlaces = 9;

// Inserts d into the ascending list `best` of six when it is smaller than
// the last; the last value falls out.
void keepSmallest(float* best, float d) {
    if (!(d < best[kRunningBest - 1])) return;
    int j = 0;
    while (!(best[j] > d)) ++j;
    for (int i = kRunningBest - 1; i > j; --i) best[i] = best[i - 1];
    best[j] = d;
}

// Writes the merged list into codes and scores; answers the number of codes.
int mergeLists(const Candidate* main, const Candidate* second, RecogResult& result) {
    const float scoreRatio = main[0].distance / main[0].score;
    int i = 0;
    int j = 0;
    int k = 0;
    while (k < kReportedPlaces) {
        if (main[i].classIndex == kEndMarker || second[j].classIndex == kEndMarker) break;
        if (second[j].score >= main[i].distance) {
            // Ties go to the main candidate.
            result.codes[k] = main[i].classIndex;
            result.scores[k] = recordScore(main[i].score);
            ++i;
        } else {
            result.codes[k] = second[j].classIndex;
            const float q = second[j].score / scoreRatio;
            const int32_t t = q <= 254.0f ? truncateToInt32(q) : kScoreCap;
            int32_t score = t;
            // A rescaled score beyond the main candidate still waiting gives
            // way to the mean of its predecessor's reported score and that one.
            if (static_cast<float>(t) > main[i].score) {
                const int32_t p = k >= 1 ? result.scores[k - 1] : 0;
                score = truncateToInt32(static_cast<float>(p) + main[i].score) / 2;
            }
            result.scores[k] = score > kScoreCap ? kScoreCap : lowHalf(score);
            ++j;
        }
        ++k;
    }
    return k;
}

}  // namespace

void cutToNearestSecondClassesReference(Candidate* list, int count) {
    float best[kRunningBest];
    for (float& b : best) b = kUnfilled;
    for (int i = 0; i < count; ++i) {
        list[i].classIndex = static_cast<uint16_t>(i);
        list[i].distance = 0.0f;
        keepSmallest(best, list[i].score);
    }
    list[count].classIndex = kEndMarker;
    const int n = filterCandidates(list, kPrefilterFactor * best[kRunningBest - 1]);
    selectTopCandidates(list, n, kFirstKeep);
}

namespace {

// The seven smallest distances below kUnfilled seen so far, ascending, with
// their places (a later equal value goes behind an earlier one), and the
// largest of them, `worst`: a distance not below it is never kept.
constexpr int kTracked = kRunningBest + 1;
struct NearestSeven {
    float best[kTracked];
    int place[kTracked];
    float worst;
};

void startSeven(NearestSeven& s) {
    for (int j = 0; j < kTracked; ++j) {
        s.best[j] = kUnfilled;
        s.place[j] = -1;
    }
    s.worst = kUnfilled;
}

void trackOne(NearestSeven& s, const Candidate* list, int i) {
    const float d = list[i].score;
    if (!(d < s.worst)) return;
    int j = kTracked - 1;
    while (j > 0 && s.best[j - 1] > d) {
        s.best[j] = s.best[j - 1];
        s.place[j] = s.place[j - 1];
        --j;
    }
    s.best[j] = d;
    s.place[j] = i;
    s.worst = s.best[kTracked - 1];
}

void trackSeven(NearestSeven& s, const Candidate* list, int from, int to) {
    const auto track = [&](int i) { trackOne(s, list, i); };
    // Four at a time: after the first few, hardly any distance is below the
    // seventh kept, and one branch on four comparisons is cheaper than four.
    int i = from;
    for (; i + 4 <= to; i += 4) {
        const bool any = (list[i].score < s.worst) | (list[i + 1].score < s.worst) | (list[i + 2].score < s.worst) |
                         (list[i + 3].score < s.worst);
        if (!any) continue;
        for (int k = i; k < i + 4; ++k) track(k);
    }
    for (; i < to; ++i) track(i);
}

// When the first seven kept are strictly ascending (the seventh may be
// kUnfilled), the six nearest are one set in one order whatever the
// quicksort's steps, and they all lie below the threshold (1.5 times a
// positive sixth): they are the answer, without numbering, filtering and
// sorting the whole list; writes them and the marker and answers true.
// Otherwise a tie could decide which entries the quicksort brings forward or
// their order; answers false, leaving the list as it is.
bool takeSeven(const NearestSeven& s, Candidate* list) {
    // Fewer than six tracked leaves two kUnfilled values, so the order
    // check fails for them too.
    bool ordered = true;
    for (int j = 1; j < kTracked; ++j) ordered = ordered && s.best[j - 1] < s.best[j];
    const float threshold = kPrefilterFactor * s.best[kRunningBest - 1];
    ordered = ordered && s.best[kRunningBest - 1] < threshold;
    if (!ordered) return false;
    for (int j = 0; j < kFirstKeep; ++j) {
        list[j].classIndex = static_cast<uint16_t>(s.place[j]);
        list[j].distance = 0.0f;
        list[j].score = s.best[j];
    }
    list[kFirstKeep].classIndex = kEndMarker;
    return true;
}

// Rows of the blocked pass measured against one bound: after each such
// chunk the bound becomes the seventh nearest so far. A multiple of the
// pass's blocks of eight, so that every chunk but the last is whole blocks
// and the last one's rows after its blocks are the table's.
constexpr int kChunkRows = 128;
static_assert(kChunkRows % 32 == 0, "chunks of whole groups of four blocks");

// The six nearest of the blocked compact table in list[0 ..) as
// cutToNearestSecondClasses leaves them. A row the pass leaves out lies
// above the seventh nearest of the rows before its chunk, so it would not
// have been kept; where the seven kept are not ordered, every row is
// measured whole and the plain steps run.
void nearestOfBlockedTable(const float* x, const int16_t* table, int width, int count, Candidate* list) {
    NearestSeven seven;
    startSeven(seven);
    for (int start = 0; start < count; start += kChunkRows) {
        const int rows = count - start <= kChunkRows ? count - start : kChunkRows;
        uint32_t below[kChunkRows / 32];
        blockedSquaredDistances(x, table + static_cast<long>(start) * width, width, rows, seven.worst, list + start,
                                below);
        // Only rows below the chunk's bound can be kept; they are tracked
        // in order.
        for (int k = 0; k < (rows + 31) / 32; ++k) {
            for (uint32_t w = below[k]; w != 0; w &= w - 1) {
                trackOne(seven, list, start + 32 * k + __builtin_ctz(w));
            }
        }
    }
    if (takeSeven(seven, list)) return;
    blockedSquaredDistances(x, table, width, count, __builtin_inff(), list, nullptr);
    cutToNearestSecondClassesReference(list, count);
}

}  // namespace

void cutToNearestSecondClasses(Candidate* list, int count) {
    NearestSeven seven;
    startSeven(seven);
    trackSeven(seven, list, 0, count);
    if (!takeSeven(seven, list)) cutToNearestSecondClassesReference(list, count);
}

int32_t refineWithSecondDictionary(EngineState& state, RecogResult& result) {
    const Candidate* main = state.candidates;
    // Without a main list there is no threshold; the record already holds
    // the empty answer.
    if (main[0].classIndex == kEndMarker) return kStatusOk;
    if (state.secondMeans == nullptr || state.secondClassCodes == nullptr) return kStatusOk;

    const int count = state.secondClassCount;
    Candidate* second =
        static_cast<Candidate*>(engineAlloc(static_cast<std::size_t>(count + 1) * sizeof(Candidate)));
    if (second == nullptr) return kStatusOutOfMemory;

    const int dim = state.featureDim;
    const float* x = state.featureVector;
    // The 20-value distances of all classes in one pass of the row kernel,
    // over the compact copy of the templates' first values when the loader
    // filled it (the same values, 40 of the 192 bytes per row, in blocks of
    // eight templates so that one load gives one value of eight).
    static_assert(kMeanPrefixWidth == kPrefilterWidth, "the compact rows hold the partial distance");
    if (state.secondMeanPrefixFilled) {
        nearestOfBlockedTable(x, &state.secondMeanPrefix[0][0], kPrefilterWidth, count, second);
    } else {
        sequentialSquaredDistances(x, state.secondMeans, dim, count, 0, kPrefilterWidth, second);
        cutToNearestSecondClasses(second, count);
    }
    // The rest of the distance of the (at most six) nearest, their sums side
    // by side so that the six chains of additions overlap; each still adds
    // its values in order.
    int nearest = 0;
    const int16_t* means[kFirstKeep];
    float rest[kFirstKeep];
    for (; nearest < kFirstKeep && second[nearest].classIndex != kEndMarker; ++nearest) {
        means[nearest] = state.secondMeans + static_cast<long>(second[nearest].classIndex) * dim;
        rest[nearest] = 0.0f;
    }
    for (int d = kPrefilterWidth; d < dim; ++d) {
        for (int i = 0; i < nearest; ++i) rest[i] = rest[i] + squaredDifference(x[d], means[i][d]);
    }
    for (int i = 0; i < nearest; ++i) second[i].score = second[i].score + rest[i];

    int n = filterCandidates(second, kAcceptFactor * referenceDistance(main));
    if (n == 0) {
        engineFree(second);
        return kStatusOk;
    }
    selectTopCandidates(second, n, kSecondKeep);
    for (int i = 0; i < kSecondKeep && second[i].classIndex != kEndMarker; ++i) {
        second[i].classIndex = state.secondClassCodes[second[i].classIndex];
        second[i].distance = second[i].score;
        second[i].score = second[i].score * kSecondScoreFactor;
    }

    const int written = mergeLists(main, second, result);
    result.codes[written] = kEndMarker;
    result.scores[written] = kScoreEnd;

    engineFree(second);
    return kStatusOk;
}

}  // namespace nokari
