// User dictionary merge: acceptance threshold, insertion places, neighbour
// rules, the floor step and the per-call list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/engine_alloc.h"
#include "core/engine_ops.h"
#include "engine/kernel_tables.h"
#include "result/prepare_user_dictionary.h"
#include "result/user_dictionary.h"
#include "result_fixture.h"

namespace nokari {
namespace {

// Main list A..E (codes 'A'..'E'): distances 1000, 1200, 1300, 1400, 1500 and
// scores 5.0, 5.2, 6.0, 6.5, 7.0: score ratio 200, threshold 1.2 x 1500,
// 1800.0001 in single precision.
std::vector<Entry> mainAtoE(float bestScore = 5.0f) {
    return {{'A', 1000, bestScore}, {'B', 1200, 5.2f}, {'C', 1300, 6.0f}, {'D', 1400, 6.5f}, {'E', 1500, 7.0f}};
}

std::vector<Entry> withF(std::vector<Entry> v) {
    v.push_back({'F', 2500, 7.5f});
    return v;
}

struct UserCase {
    const char* name;
    std::vector<Entry> main;
    std::vector<std::vector<int16_t>> templates;  // squared distance = sum of squares
    std::vector<Reported> expected;               // the main list afterwards
};

void PrintTo(const UserCase& c, std::ostream* os) { *os << c.name; }

class UserMerge : public ::testing::TestWithParam<UserCase> {};

TEST_P(UserMerge, MergesCloseTemplates) {
    const UserCase& c = GetParam();
    ResultFixture f;
    f.setMain(c.main);
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < c.templates.size(); ++i) codes.push_back(static_cast<uint16_t>('u' + i));
    f.setUser(codes, c.templates);
    const long held = alloc_testing::liveOrdinary();

    ASSERT_EQ(matchUserDictionary(f.state), 0);
    for (size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(f.candidates[i].classIndex, c.expected[i].code) << "place " << i;
        EXPECT_FLOAT_EQ(f.candidates[i].score, c.expected[i].score) << "place " << i;
    }
    EXPECT_EQ(f.candidates[c.expected.size()].classIndex, kEndMarker);
    EXPECT_EQ(alloc_testing::liveOrdinary(), held);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserMerge,
    ::testing::Values(
        // 1100: before B, 5.5 > 5.2 so (5.0 + 5.2) / 2.
        UserCase{"BetweenAandB", mainAtoE(), {{30, 10, 10}},
                 {{'A', 5.0f}, {'u', 5.1f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // 1200 equals B's distance: it goes behind B, whose distance is not
        // greater; 6.0 does not exceed C's 6.0.
        UserCase{"EqualDistanceGoesBehind", mainAtoE(), {{20, 20, 20}},
                 {{'A', 5.0f}, {'B', 5.2f}, {'u', 6.0f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // 100: in front of A with 0.5, raised to 1.0.
        UserCase{"InFrontRaisedToOne", mainAtoE(), {{10}},
                 {{'u', 1.0f}, {'A', 5.0f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // Nearest first; the ratio stays 200 although A is no longer first.
        UserCase{"BothNearestFirst", mainAtoE(), {{30, 10, 10}, {10}},
                 {{'v', 1.0f}, {'A', 5.0f}, {'u', 5.1f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // Exactly 1800 is below 1800.0001: before F, 9.0 > 7.5 so (7.0 + 7.5) / 2.
        UserCase{"ThresholdDistanceBeforeF", withF(mainAtoE()), {{30, 30}},
                 {{'A', 5.0f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}, {'u', 7.25f}, {'F', 7.5f}}},
        // 1600 is accepted but nothing in places 0..8 lies farther.
        UserCase{"AcceptedButNotMerged", mainAtoE(), {{40}},
                 {{'A', 5.0f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // Threshold 1.2 x 1000 is exactly 1200 in single precision: a template
        // at 1200 is refused, so even the floor step does not run.
        UserCase{"EqualToThresholdRefused",
                 {{'A', 600, 3.2f}, {'B', 700, 5.2f}, {'C', 800, 6.0f}, {'D', 900, 6.5f}, {'E', 1000, 7.0f}},
                 {{20, 20, 20}},
                 {{'A', 3.2f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // Floor step: best 3.2 adds int(1.8) = 1 to every score; 4.5 adds 0.
        UserCase{"FloorStepAddsOne", mainAtoE(3.2f), {{40}},
                 {{'A', 4.2f}, {'B', 6.2f}, {'C', 7.0f}, {'D', 7.5f}, {'E', 8.0f}}},
        UserCase{"FloorStepAddsNothing", mainAtoE(4.5f), {{40}},
                 {{'A', 4.5f}, {'B', 5.2f}, {'C', 6.0f}, {'D', 6.5f}, {'E', 7.0f}}},
        // Seven templates below the threshold: 1296 and 1369 take no part.
        UserCase{"OnlyFiveNearestTakePart", mainAtoE(), {{36}, {35}, {20}, {37}, {34}, {10}, {30}},
                 {{'z', 1.0f},
                  {'w', 2.0f},
                  {'u' + 6, 4.5f},
                  {'A', 5.0f},
                  {'u' + 4, 5.1f},
                  {'B', 5.2f},
                  {'v', 5.6f},
                  {'C', 6.0f},
                  {'D', 6.5f},
                  {'E', 7.0f}}},
        // Two candidates: the threshold rests on the last one, 1.2 x 1200.
        UserCase{"ShortListUsesItsLastDistance", {{'A', 1000, 5.0f}, {'B', 1200, 5.2f}}, {{40}, {30, 10, 10}},
                 {{'A', 5.0f}, {'v', 5.1f}, {'B', 5.2f}}},
        UserCase{"EmptyMainListTakesNothing", {}, {{10}}, {}}),
    [](const ::testing::TestParamInfo<UserCase>& info) { return info.param.name; });

TEST(UserDictionary, EmptyDictionaryAllocatesNothingAndChangesNothing) {
    ResultFixture f;
    f.setMain(mainAtoE(3.2f));
    f.setUser({}, {});
    alloc_testing::resetCount();
    ASSERT_EQ(matchUserDictionary(f.state), 0);
    EXPECT_EQ(alloc_testing::requestCount(), 0);
    EXPECT_EQ(f.candidates[0].score, 3.2f);
    EXPECT_EQ(f.candidates[5].classIndex, kEndMarker);
}

TEST(UserDictionary, OutOfMemoryLeavesTheListUnchanged) {
    ResultFixture f;
    f.setMain(mainAtoE(3.2f));
    f.setUser({'u'}, {{10}});
    alloc_testing::resetCount();
    alloc_testing::failAt(1);
    EXPECT_EQ(matchUserDictionary(f.state), 4);
    alloc_testing::failAt(0);
    EXPECT_EQ(f.candidates[0].classIndex, 'A');
    EXPECT_EQ(f.candidates[0].score, 3.2f);
    EXPECT_EQ(f.candidates[5].classIndex, kEndMarker);
}

TEST(UserDictionary, BlockedTemplatesMergeAsRowByRowOnes) {
    // 1003 templates (125 whole blocks and three rows after them) around the
    // threshold of 1800, the feature vector at 0: the same merged list from
    // the templates row by row and after prepareUserDictionary has laid them
    // out in blocks, with every kernel variant.
    uint32_t seed = 4242;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
    std::vector<uint16_t> codes;
    std::vector<std::vector<int16_t>> templates;
    for (int i = 0; i < 1003; ++i) {
        codes.push_back(static_cast<uint16_t>(0x100 + i));
        std::vector<int16_t> row(kFeatureDim);
        for (int v = 0; v < kFeatureDim; ++v) row[v] = static_cast<int16_t>(v < 12 ? next() % 41 - 20 : next() % 3 - 1);
        templates.push_back(row);
    }
    const EngineOps saved = engineOps;
    for (const KernelVariant v : {KernelVariant::scalar, KernelVariant::sse2, KernelVariant::avx2}) {
        if (!kernelVariantSupported(v)) continue;
        installKernelVariant(engineOps, v);
        ResultFixture rows, blocks;
        for (ResultFixture* f : {&rows, &blocks}) {
            f->setMain(mainAtoE());
            f->setUser(codes, templates);
        }
        prepareUserDictionary(blocks.state);
        ASSERT_TRUE(blocks.state.userMeansBlocked);
        ASSERT_NE(std::memcmp(rows.userMeans.data(), blocks.userMeans.data(), rows.userMeans.size() * 2), 0);
        ASSERT_EQ(matchUserDictionary(rows.state), 0);
        ASSERT_EQ(matchUserDictionary(blocks.state), 0);
        int merged = 0;
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(blocks.candidates[i].classIndex, rows.candidates[i].classIndex) << kernelTable(v).name << " " << i;
            if (rows.candidates[i].classIndex == kEndMarker) break;
            merged += rows.candidates[i].classIndex >= 0x100 ? 1 : 0;
            EXPECT_EQ(blocks.candidates[i].distance, rows.candidates[i].distance);
            EXPECT_EQ(blocks.candidates[i].score, rows.candidates[i].score);
        }
        EXPECT_EQ(merged, 5);  // the five nearest templates come in
    }
    engineOps = saved;
}

}  // namespace
}  // namespace nokari
