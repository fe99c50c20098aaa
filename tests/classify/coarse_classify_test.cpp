// Coarse classification: the fixed lists of wide and tall characters, the
// variant exclusions, the cluster walk and its cuts, and the order of the
// distance sums.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "classify/coarse_classify.h"
#include "classify_fixture.h"

namespace nokari {
namespace {

std::vector<uint16_t> range(uint16_t first, uint16_t last) {
    std::vector<uint16_t> v;
    for (uint32_t c = first; c <= last; ++c) v.push_back(static_cast<uint16_t>(c));
    return v;
}

std::vector<uint16_t> concat(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FixedCase {
    const char* name;
    int32_t shapeClass;
    uint8_t flags;
    std::vector<uint16_t> classes;  // the fixed list in its order
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << c.name; }

class FixedLists : public ::testing::TestWithParam<FixedCase> {};

// Every class outside the list sits on the character (distance 0), so a class
// the list should not hold would come first. The listed classes get distances
// (10 + r)^2 for ranks r rotated by `shift`; shifting by 0, 10 and 20 brings
// every listed class into the kept ten once.
TEST_P(FixedLists, RanksExactlyTheListedClasses) {
    const FixedCase& c = GetParam();
    const int n = static_cast<int>(c.classes.size());
    for (int shift = 0; shift < n; shift += 10) {
        ClassifyFixture f;
        f.state.shapeClass = c.shapeClass;
        f.state.recognitionFlags = c.flags;
        for (int i = 0; i < n; ++i) f.mean(c.classes[i])[0] = static_cast<int16_t>(10 + (i - shift + n) % n);
        coarseClassifyScalar(f.state);

        const int kept = std::min(n, 10);
        ASSERT_EQ(f.state.candidateCount, kept);
        ASSERT_EQ(f.listed().size(), static_cast<size_t>(kept));
        for (int r = 0; r < kept; ++r) {
            EXPECT_EQ(f.candidates[r].classIndex, c.classes[(shift + r) % n]) << "shift " << shift << " rank " << r;
            const float d = static_cast<float>((10 + r) * (10 + r));
            EXPECT_EQ(f.candidates[r].distance, d);
            EXPECT_EQ(f.candidates[r].score, d);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedLists,
    ::testing::Values(
        FixedCase{"WideBitSet", 1, 0x01, concat({755, 3027, 697, 698, 699}, range(3242, 3256))},
        FixedCase{"WideBitClear", 1, 0x00, {755, 3027, 3190, 3191, 3205, 3227, 3228}},
        FixedCase{"TallBitSet", 2, 0x01, {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192, 3257, 3258}},
        FixedCase{"TallBitClear", 2, 0xFC,
                  concat({2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3189, 3192, 694, 695},
                         range(3206, 3221))}),
    [](const ::testing::TestParamInfo<FixedCase>& info) { return info.param.name; });

// A tree whose clusters are all empty, the centres ordered so that cluster r
// is the r-th nearest to a feature vector of zeros.
void orderedEmptyTree(ClassifyFixture& f) {
    f.emptyTree();
    for (int r = 0; r < kClusterCount; ++r) f.state.clusterCentres[r][0] = static_cast<int16_t>(r);
}

TEST(ClusterPath, EachValueOfBitZeroExcludesItsVariantSet) {
    const std::vector<uint16_t> whenSet = {694, 695, 3205, 3213, 3221, 3227, 3228};
    const std::vector<uint16_t> whenClear = {697, 698, 699, 3241, 3250, 3258};
    const std::vector<uint16_t> plain = {100, 3204, 3222, 3240};
    for (uint8_t flags : {uint8_t{0x01}, uint8_t{0x00}}) {
        ClassifyFixture f;
        orderedEmptyTree(f);
        f.state.shapeClass = 0;
        f.state.recognitionFlags = flags;
        // All in the nearest cluster, all at distance 0.
        f.setCluster(0, 0, concat(concat(whenSet, whenClear), plain));
        coarseClassifyScalar(f.state);

        const std::vector<uint16_t> got = f.listed();
        const std::set<uint16_t> gotSet(got.begin(), got.end());
        const std::set<uint16_t> expected = flags ? std::set<uint16_t>{697, 698, 699, 3241, 3250, 3258, 100, 3204, 3222, 3240}
                                                  : std::set<uint16_t>{694, 695, 3205, 3213, 3221, 3227, 3228, 100, 3204, 3222, 3240};
        EXPECT_EQ(gotSet, expected) << "flags " << int(flags);
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_EQ(f.state.candidateCount, static_cast<int>(expected.size()));
    }
}

TEST(ClusterPath, ClusterReachingTheLimitIsTakenWholeAndEndsTheWalk) {
    ClassifyFixture f;
    orderedEmptyTree(f);
    f.state.shapeClass = 0;
    // Cluster 0: 790 far classes. Cluster 1: 30 classes whose later members are
    // the nearer ones. Cluster 2: ten classes on the character, not walked.
    int slot = f.setCluster(0, 0, range(0, 789));
    slot = f.setCluster(1, slot, range(1000, 1029));
    f.setCluster(2, slot, range(2000, 2009));
    for (int c = 0; c < 790; ++c) f.mean(c)[0] = 100;
    for (int j = 0; j < 30; ++j) f.mean(1000 + j)[0] = static_cast<int16_t>(50 - j);

    coarseClassifyScalar(f.state);
    ASSERT_EQ(f.state.candidateCount, 20);
    for (int r = 0; r < 20; ++r) {
        EXPECT_EQ(f.candidates[r].classIndex, 1029 - r) << r;
        EXPECT_EQ(f.candidates[r].score, static_cast<float>((21 + r) * (21 + r)));
    }
    EXPECT_EQ(f.candidates[20].classIndex, kEndMarker);
}

TEST(ClusterPath, OnlyTheBestThreeHundredByPartialDistanceAreCompleted) {
    ClassifyFixture f;
    orderedEmptyTree(f);
    f.state.shapeClass = 0;
    f.setCluster(0, 0, range(0, 300));
    // Classes 0..299: partial 1, full 10001. Class 300: partial 4, full 4,
    // the nearest of all, but 301st by the partial distance.
    for (int c = 0; c < 300; ++c) {
        f.mean(c)[0] = 1;
        f.mean(c)[20] = 100;
    }
    f.mean(300)[0] = 2;
    coarseClassifyScalar(f.state);
    ASSERT_EQ(f.state.candidateCount, 20);
    for (int r = 0; r < 20; ++r) {
        EXPECT_LT(f.candidates[r].classIndex, 300);
        EXPECT_EQ(f.candidates[r].score, 10001.0f);
        EXPECT_EQ(f.candidates[r].distance, 10001.0f);
    }
}

TEST(ClusterPath, FarthestClusterIsNeverWalked) {
    ClassifyFixture f;
    orderedEmptyTree(f);
    f.state.shapeClass = 0;
    int slot = f.setCluster(0, 0, {10, 11, 12, 13, 14});
    f.setCluster(kClusterCount - 1, slot, {5});  // on the character, but farthest
    for (int c = 10; c <= 14; ++c) f.mean(c)[0] = static_cast<int16_t>(c);
    coarseClassifyScalar(f.state);
    EXPECT_EQ(f.listed(), (std::vector<uint16_t>{10, 11, 12, 13, 14}));
    EXPECT_EQ(f.state.candidateCount, 5);
}

TEST(ClusterPath, TreeWithoutAdmissibleClassesGivesAnEmptyList) {
    ClassifyFixture f;
    orderedEmptyTree(f);
    f.state.shapeClass = 0;
    f.state.recognitionFlags = 0x01;
    // Only excluded classes and indices beyond the dictionary.
    f.setCluster(0, 0, {694, 3210, static_cast<uint16_t>(kClassCount), 60000});
    f.candidates[0].classIndex = 42;  // leftover from an earlier call
    coarseClassifyScalar(f.state);
    EXPECT_EQ(f.state.candidateCount, 0);
    EXPECT_EQ(f.candidates[0].classIndex, kEndMarker);
}

// Means whose distance bits depend on the order of addition: 8192 at
// position 20 (lane 0 of the completion) absorbs any single small addend.
void orderSensitiveMean(int16_t* m) {
    const int16_t pattern[8] = {1, 2, 1, 2, 1, 1, 2, 1};
    for (int i = 0; i < 20; ++i) m[i] = 1;
    for (int i = 21; i < kFeatureDim; ++i) m[i] = pattern[i % 8];
    m[20] = 8192;
}

TEST(CoarseDistances, KeepTheirOrdersOfAddition) {
    // Worked out term by term in single precision: the cluster path adds the
    // sequential partial over 0..19 to the eight-lane rest counted from
    // position 20 (67109024); the fixed path sums all 96 in eight-lane order
    // (67109040); a plain running sum would give 67108880.
    ClassifyFixture cluster;
    orderedEmptyTree(cluster);
    cluster.state.shapeClass = 0;
    cluster.setCluster(0, 0, {7});
    orderSensitiveMean(cluster.mean(7));
    coarseClassifyScalar(cluster.state);
    ASSERT_EQ(cluster.state.candidateCount, 1);
    EXPECT_EQ(cluster.candidates[0].distance, 67109024.0f);
    EXPECT_EQ(cluster.candidates[0].score, 67109024.0f);

    ClassifyFixture fixed;
    fixed.state.shapeClass = 1;
    fixed.state.recognitionFlags = 0;
    orderSensitiveMean(fixed.mean(755));
    for (uint16_t c : {3027, 3190, 3191, 3205, 3227, 3228}) fixed.mean(c)[0] = 30000;
    coarseClassifyScalar(fixed.state);
    ASSERT_EQ(fixed.state.candidateCount, 7);
    EXPECT_EQ(fixed.candidates[0].classIndex, 755);
    EXPECT_EQ(fixed.candidates[0].distance, 67109040.0f);
}

}  // namespace
}  // namespace nokari
