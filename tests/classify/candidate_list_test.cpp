// Selection and filtering of candidate lists, including the tie order of the
// partial quicksort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "classify/candidate_list.h"

namespace nokari {
namespace {

// Entries with class indices 0, 1, ... and the given scores, plus room for
// the marker and one sentinel entry that must never be touched.
std::vector<Candidate> makeList(const std::vector<float>& scores) {
    std::vector<Candidate> list;
    for (size_t i = 0; i < scores.size(); ++i) {
        list.push_back(Candidate{static_cast<uint16_t>(i), 100.0f + i, scores[i]});
    }
    list.push_back(Candidate{kEndMarker, -1.0f, -1.0f});
    list.push_back(Candidate{777, -2.0f, -2.0f});
    return list;
}

struct SelectCase {
    const char* name;
    std::vector<float> scores;
    int k;
    std::vector<uint16_t> classes;  // expected order in front of the marker
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectTop : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SelectTop, RanksInTheEngineTieOrder) {
    const SelectCase& c = GetParam();
    std::vector<Candidate> list = makeList(c.scores);
    const int count = static_cast<int>(c.scores.size());
    selectTopCandidates(list.data(), count, c.k);

    const size_t m = c.classes.size();
    for (size_t i = 0; i < m; ++i) {
        EXPECT_EQ(list[i].classIndex, c.classes[i]) << "position " << i;
        // Entries move whole: distance and score travel with the class.
        EXPECT_EQ(list[i].distance, 100.0f + list[i].classIndex);
        EXPECT_EQ(list[i].score, c.scores[list[i].classIndex]);
    }
    EXPECT_EQ(list[m].classIndex, kEndMarker);
    EXPECT_EQ(list[count + 1].classIndex, 777);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectTop,
    ::testing::Values(
        SelectCase{"FiveEqualAll", {1, 1, 1, 1, 1}, 5, {2, 0, 3, 1, 4}},
        SelectCase{"FiveEqualThree", {1, 1, 1, 1, 1}, 3, {2, 0, 3}},
        SelectCase{"FourEqualTwo", {1, 1, 1, 1}, 2, {1, 2}},
        SelectCase{"MixedWithTies", {3.0f, 1.0f, 2.0f, 1.0f, 0.5f}, 3, {4, 1, 3}},
        SelectCase{"KAboveCountSortsAll", {4.0f, 0.25f, 9.0f, 1.0f}, 10, {1, 3, 0, 2}},
        SelectCase{"CountZero", {}, 5, {}},
        SelectCase{"SingleEntry", {7.0f}, 1, {0}}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return info.param.name; });

TEST(SelectTop, CountZeroOnlyWritesTheMarker) {
    std::vector<Candidate> list = makeList({2.0f, 1.0f});
    selectTopCandidates(list.data(), 0, 3);
    EXPECT_EQ(list[0].classIndex, kEndMarker);
    EXPECT_EQ(list[0].score, 2.0f);  // only classIndex is written
    EXPECT_EQ(list[1].classIndex, 1);
}

TEST(SelectTop, LargeListKeepsTheSmallestInOrder) {
    // A pseudo-random list with many repeated scores: the front must hold the
    // k smallest, non-decreasing, and the whole list must stay a permutation.
    std::vector<float> scores;
    uint32_t seed = 12345;
    for (int i = 0; i < 800; ++i) {
        seed = seed * 1103515245u + 12345u;
        scores.push_back(static_cast<float>((seed >> 16) % 50));
    }
    std::vector<Candidate> list = makeList(scores);
    selectTopCandidates(list.data(), 800, 300);
    std::vector<float> sorted = scores;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> seen(800, 0);
    for (int i = 0; i < 800; ++i) {
        if (i == 300) continue;  // classIndex overwritten by the marker
        ++seen[list[i].classIndex];
    }
    for (int i = 0; i < 300; ++i) EXPECT_EQ(list[i].score, sorted[i]) << i;
    EXPECT_EQ(list[300].classIndex, kEndMarker);
    int missing = 0;
    for (int v : seen) missing += v == 0;
    EXPECT_EQ(missing, 1);  // exactly the entry cut off at position 300
}

TEST(FilterCandidates, KeepsScoresStrictlyBelowInOrder) {
    const float below = std::nextafter(2.0f, 0.0f);
    std::vector<Candidate> list = makeList({1.0f, 2.0f, below, 3.0f, 0.5f, 2.0f});
    EXPECT_EQ(filterCandidates(list.data(), 2.0f), 3);
    EXPECT_EQ(list[0].classIndex, 0);
    EXPECT_EQ(list[1].classIndex, 2);
    EXPECT_EQ(list[1].score, below);
    EXPECT_EQ(list[2].classIndex, 4);
    EXPECT_EQ(list[3].classIndex, kEndMarker);
}

TEST(FilterCandidates, NothingBelowTheThresholdEmptiesTheList) {
    std::vector<Candidate> list = makeList({1.0f, 2.0f});
    EXPECT_EQ(filterCandidates(list.data(), 1.0f), 0);
    EXPECT_EQ(list[0].classIndex, kEndMarker);
    std::vector<Candidate> empty = makeList({});
    EXPECT_EQ(filterCandidates(empty.data(), 10.0f), 0);
    EXPECT_EQ(empty[0].classIndex, kEndMarker);
}

}  // namespace
}  // namespace nokari
