// Every vector variant of the numeric kernels against the scalar reference,
// compared bit for bit (never within a tolerance), on random inputs whose
// magnitudes vary widely, so that any change in the order of additions shows
// in the last bits, and on the shipped dictionaries. Variants the processor
// lacks are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "classify/candidate_list.h"
#include "classify/character_set_variants.h"
#include "classify/coarse_classify.h"
#include "classify/distinct_select.h"
#include "classify/mqdf.h"
#include "classify/prepare_classification.h"
#include "coarse_reference.h"
#include "core/engine_ops.h"
#include "core/engine_state.h"
#include "dictionary/load_dictionaries.h"
#include "dictionary_files.h"
#include "engine/kernel_tables.h"
#include "engine/select_engine_ops.h"
#include "engine_helpers.h"
#include "features/project_features.h"
#include "fixture_dictionary.h"
#include "result/prepare_second_dictionary.h"
#include "result/squared_distance_rows.h"

namespace nokari {
namespace {

uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void expectSameBits(const std::vector<float>& expected, const std::vector<float>& actual, const char* what) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(bitsOf(expected[i]), bitsOf(actual[i])) << what << " value " << i << ": " << expected[i] << " vs "
                                                          << actual[i];
    }
}

// Floats spread over many binades, both signs, so that sums of them round
// differently in different orders.
struct Random {
    std::mt19937 engine;
    explicit Random(uint32_t seed) : engine(seed) {}
    float wide(float scale) {
        std::uniform_real_distribution<float> mantissa(0.5f, 1.0f);
        std::uniform_int_distribution<int> exponent(-12, 12);
        std::bernoulli_distribution negative(0.4);
        const float v = std::ldexp(mantissa(engine), exponent(engine)) * scale;
        return negative(engine) ? -v : v;
    }
    int16_t i16() { return static_cast<int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(engine)); }
    int8_t i8() { return static_cast<int8_t>(std::uniform_int_distribution<int>(-128, 127)(engine)); }
    int index(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }
};

const KernelTable& info(KernelVariant v) { return kernelTable(v); }

std::string variantName(const ::testing::TestParamInfo<KernelVariant>& p) { return info(p.param).name; }

// Runs each vector variant the machine supports.
class VectorVariant : public ::testing::TestWithParam<KernelVariant> {
protected:
    void SetUp() override {
        if (!kernelVariantSupported(GetParam())) GTEST_SKIP() << info(GetParam()).name << " not supported here";
    }
    const KernelTable& variant() const { return info(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Simd, VectorVariant, ::testing::Values(KernelVariant::sse2, KernelVariant::avx2),
                         variantName);

// ---- projectFeatures ----

struct ProjectionCase {
    int rows;
    int offset;  // floats by which matrix and input start past an aligned block
};

TEST_P(VectorVariant, ProjectFeaturesMatchesScalar) {
    const ProjectionCase cases[] = {{96, 0}, {96, 1}, {1, 0}, {4, 3}, {5, 2}, {7, 1}};
    Random random(11);
    for (const ProjectionCase& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.rows) + " offset " + std::to_string(c.offset));
        std::vector<float> matrix(c.offset + static_cast<size_t>(c.rows) * 392);
        std::vector<float> input(c.offset + 392);
        for (float& v : matrix) v = random.wide(1.0f);
        // Transformed features lie in 0 .. 255; many are 0.
        for (float& v : input) v = random.index(4) == 0 ? 0.0f : std::fabs(random.wide(8.0f));
        std::vector<float> expected(c.rows), actual(c.rows);
        projectFeaturesScalar(matrix.data() + c.offset, input.data() + c.offset, expected.data(), c.rows);
        variant().projectFeatures(matrix.data() + c.offset, input.data() + c.offset, actual.data(), c.rows);
        expectSameBits(expected, actual, "feature");
    }
}

// ---- projectEigen and mqdfDistance ----

struct EigenCase {
    int featureDim;
    int eigenCount;
    int offset;
};

TEST_P(VectorVariant, ProjectEigenMatchesScalar) {
    // 96 x 20 is the engine's; the others reach the left-over terms, the
    // single-axis path and the fallback for dimensions beyond the local buffer.
    const EigenCase cases[] = {{96, 20, 0}, {96, 20, 1}, {96, 3, 0}, {8, 5, 0}, {13, 4, 2}, {300, 2, 1}, {96, 0, 0}};
    Random random(12);
    for (const EigenCase& c : cases) {
        SCOPED_TRACE("dim " + std::to_string(c.featureDim) + " axes " + std::to_string(c.eigenCount));
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> x(c.offset + c.featureDim);
            std::vector<int16_t> mean(c.offset + c.featureDim);
            std::vector<int8_t> eigen(c.offset + static_cast<size_t>(c.featureDim) * c.eigenCount);
            for (float& v : x) v = random.wide(1000.0f);
            for (int16_t& v : mean) v = random.i16();
            for (int8_t& v : eigen) v = random.i8();
            std::vector<float> expected(c.eigenCount), actual(c.eigenCount);
            projectEigenScalar(x.data() + c.offset, mean.data() + c.offset, eigen.data() + c.offset,
                               expected.data(), c.featureDim, c.eigenCount);
            variant().projectEigen(x.data() + c.offset, mean.data() + c.offset, eigen.data() + c.offset,
                                   actual.data(), c.featureDim, c.eigenCount);
            expectSameBits(expected, actual, "projection");
        }
    }
}

// A private state over random MQDF tables of `classes` classes.
struct MqdfTables {
    std::unique_ptr<EngineState> owner = std::make_unique<EngineState>();
    EngineState& state = *owner;
    std::vector<int16_t> means;
    std::vector<int8_t> eigen;
    std::vector<float> weights;
    std::vector<float> projections;

    MqdfTables(int classes, int eigenCount, Random& random) {
        state.featureDim = kFeatureDim;
        state.eigenCount = eigenCount;
        state.classCount = classes;
        means.resize(static_cast<size_t>(classes) * kFeatureDim);
        eigen.resize(static_cast<size_t>(classes) * eigenCount * kFeatureDim);
        weights.resize(static_cast<size_t>(classes) * (eigenCount + 1));
        projections.assign(eigenCount, 0.0f);
        for (int16_t& v : means) v = random.i16();
        for (int8_t& v : eigen) v = random.i8();
        for (float& v : weights) v = std::fabs(random.wide(1.0f));
        state.classMeans = means.data();
        state.eigenVectors = eigen.data();
        state.mqdfWeights = weights.data();
        state.eigenProjections = projections.data();
        state.commonVariance = 2.536e6f;
    }
};

TEST_P(VectorVariant, MqdfDistanceMatchesScalar) {
    Random random(13);
    for (int eigenCount : {20, 9, 16}) {
        SCOPED_TRACE("axes " + std::to_string(eigenCount));
        MqdfTables tables(50, eigenCount, random);
        // The scalar function projects through the table's entry: keep it scalar.
        const EngineOps saved = engineOps;
        engineOps.projectEigen = projectEigenScalar;
        for (int trial = 0; trial < 100; ++trial) {
            std::vector<float> x(kFeatureDim);
            for (float& v : x) v = random.wide(3000.0f);
            const int c = random.index(50);
            const Candidate entry{static_cast<uint16_t>(c), 0.0f, std::fabs(random.wide(1e7f))};
            const float expected = mqdfDistanceScalar(tables.state, x.data(), entry, c);
            const std::vector<float> expectedProjections = tables.projections;
            const float actual = variant().mqdfDistance(tables.state, x.data(), entry, c);
            ASSERT_EQ(bitsOf(expected), bitsOf(actual)) << expected << " vs " << actual;
            expectSameBits(expectedProjections, tables.projections, "eigenProjections");
        }
        engineOps = saved;
    }
}

// ---- sequential distances of many rows ----

struct RowsCase {
    int count;
    int first;
    int n;
    int stride = kFeatureDim;  // values per row
};

TEST_P(VectorVariant, SequentialRowDistancesMatchScalar) {
    // Row counts around the groups of eight and sixteen, the user (1024 x 96) and second
    // dictionary (3394 x 20) passes, and spans with left-over positions. Each
    // table is exactly count x stride values, so a read past it would show
    // under the address sanitizer.
    const RowsCase cases[] = {{0, 0, 20},  {1, 0, 20},   {7, 0, 20},  {8, 0, 20},  {9, 3, 13},
                              {17, 20, 76}, {33, 0, 96}, {1024, 0, 96}, {3394, 0, 20}, {12, 90, 6},
                              // compact rows of 20 values: four left after two chunks
                              {3394, 0, 20, 20}, {13, 0, 20, 20}, {9, 4, 16, 20}, {8, 0, 12, 12},
                              // sixteen rows at a time, then eight, then one by one, with each kind
                              // of left-over positions (a whole load, a half load, one at a time)
                              {27, 0, 20, 20}, {43, 5, 11}, {29, 90, 6}, {800, 0, 20, 20}};
    Random random(14);
    for (const RowsCase& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " first " + std::to_string(c.first) + " n " +
                     std::to_string(c.n));
        std::vector<float> x(kFeatureDim);
        for (float& v : x) v = random.wide(3000.0f);
        std::vector<int16_t> rows(static_cast<size_t>(c.count) * c.stride);
        for (int16_t& v : rows) v = random.i16();
        std::vector<Candidate> expected(c.count + 1, Candidate{7, 1.0f, -1.0f});
        std::vector<Candidate> actual = expected;
        sequentialSquaredDistancesScalar(x.data(), rows.data(), c.stride, c.count, c.first, c.n, expected.data());
        variant().sequentialSquaredDistances(x.data(), rows.data(), c.stride, c.count, c.first, c.n, actual.data());
        for (int i = 0; i <= c.count; ++i) {
            ASSERT_EQ(bitsOf(expected[i].score), bitsOf(actual[i].score)) << "row " << i;
            // Only the score is written.
            ASSERT_EQ(actual[i].classIndex, 7);
            ASSERT_EQ(actual[i].distance, 1.0f);
        }
    }
}

TEST_P(VectorVariant, BlockedRowDistancesMatchTheRowByRowScalar) {
    // Counts around the blocks of eight and the four blocks taken at a time,
    // with and without rows after the last whole block, the second
    // dictionary's 3394 x 20, and other widths. The blocked table is built
    // from row-major rows and is exactly count x width values, so a read past
    // it would show under the address sanitizer. Both the scalar blocked
    // reference and the variant must give the row-by-row scalar's bits.
    struct BlockedCase {
        int count;
        int width;
    };
    const BlockedCase cases[] = {{0, 20},  {1, 20},  {7, 20},  {8, 20},  {9, 20},  {31, 20}, {32, 20},
                                 {33, 20}, {40, 20}, {63, 20}, {3394, 20}, {45, 1}, {37, 8}, {70, 13}};
    Random random(15);
    for (const BlockedCase& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " width " + std::to_string(c.width));
        std::vector<float> x(c.width);
        for (float& v : x) v = random.wide(3000.0f);
        std::vector<int16_t> rows(static_cast<size_t>(c.count) * c.width);
        for (int16_t& v : rows) v = random.i16();
        std::vector<int16_t> table(rows.size(), 0);
        for (int i = 0; i < c.count; ++i) {
            for (int v = 0; v < c.width; ++v) {
                table[blockedRowIndex(i, v, c.width, c.count)] = rows[static_cast<size_t>(i) * c.width + v];
            }
        }
        const float all = std::numeric_limits<float>::infinity();
        std::vector<Candidate> expected(c.count + 1, Candidate{7, 1.0f, -1.0f});
        std::vector<Candidate> scalar = expected;
        std::vector<Candidate> actual = expected;
        sequentialSquaredDistancesScalar(x.data(), rows.data(), c.width, c.count, 0, c.width, expected.data());
        blockedSquaredDistancesScalar(x.data(), table.data(), c.width, c.count, all, scalar.data(), nullptr);
        variant().blockedSquaredDistances(x.data(), table.data(), c.width, c.count, all, actual.data(), nullptr);
        for (int i = 0; i <= c.count; ++i) {
            ASSERT_EQ(bitsOf(expected[i].score), bitsOf(scalar[i].score)) << "row " << i;
            ASSERT_EQ(bitsOf(expected[i].score), bitsOf(actual[i].score)) << "row " << i;
            // Only the score is written.
            ASSERT_EQ(actual[i].classIndex, 7);
            ASSERT_EQ(actual[i].distance, 1.0f);
        }
    }
}

TEST_P(VectorVariant, BlockedRowDistancesUnderABoundAreExactBelowIt) {
    // The second dictionary's shape (3394 x 20), the user dictionary's (1024
    // x 96) and counts around the four blocks taken at a time. Each row's
    // score must be its exact distance, or, for a row whose distance lies
    // above the bound, a value above the bound too; the bits of `below` must
    // be those of the scores. A low bound must leave some groups with their
    // partial sums (the path is taken), a bound of +infinity none.
    struct BoundCase {
        int count;
        int width;
        // Of the exact distances; -1 asks for 0, -2 for 4e9 (every row then
        // far from x after its first two values: above every sum of two
        // values, below every sum of 32), above 1 for +infinity.
        double quantile;
    };
    const BoundCase cases[] = {{3394, 20, -1.0}, {3394, 20, 0.0},  {3394, 20, 0.25}, {3394, 20, 0.5},
                               {3394, 20, 2.0},  {70, 20, -1.0},   {33, 20, 0.05},   {75, 20, 0.3},
                               {64, 2, -1.0},    {96, 1, -1.0},    {1024, 96, -1.0}, {1024, 96, 0.25},
                               {1024, 96, -2.0}, {1024, 96, 2.0},  {49, 96, 0.3},    {40, 12, 0.3}};
    Random random(16);
    for (const BoundCase& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count) + " width " + std::to_string(c.width) + " quantile " +
                     std::to_string(c.quantile));
        // Half the rows (at random) lie far from x in their first two
        // values and near it in the others, half the other way round, so
        // that a bound among the distances leaves groups of 32 rows with
        // some sums above it after two values and some rows below it.
        std::vector<float> x(c.width);
        for (float& v : x) v = static_cast<float>(random.index(2001) - 1000) * 0.75f;
        std::vector<int16_t> rows(static_cast<size_t>(c.count) * c.width);
        for (int i = 0; i < c.count; ++i) {
            const bool farFirst = c.quantile != -2.0 && random.index(2) == 0;
            for (int v = 0; v < c.width; ++v) {
                const bool far = (v < 2) == farFirst;
                rows[static_cast<size_t>(i) * c.width + v] =
                    static_cast<int16_t>(far ? 20000 + random.index(10000) : random.index(2001) - 1000);
            }
        }
        std::vector<int16_t> table(rows.size(), 0);
        for (int i = 0; i < c.count; ++i) {
            for (int v = 0; v < c.width; ++v) {
                table[blockedRowIndex(i, v, c.width, c.count)] = rows[static_cast<size_t>(i) * c.width + v];
            }
        }
        std::vector<Candidate> exact(c.count + 1, Candidate{7, 1.0f, -1.0f});
        sequentialSquaredDistancesScalar(x.data(), rows.data(), c.width, c.count, 0, c.width, exact.data());
        std::vector<float> sorted;
        for (int i = 0; i < c.count; ++i) sorted.push_back(exact[i].score);
        std::sort(sorted.begin(), sorted.end());
        const float bound = c.quantile > 1.0    ? std::numeric_limits<float>::infinity()
                            : c.quantile == -2.0 ? 4e9f
                            : c.quantile < 0.0   ? 0.0f
                                                 : sorted[static_cast<size_t>(c.quantile * (c.count - 1))];
        std::vector<Candidate> actual(c.count + 1, Candidate{7, 1.0f, -1.0f});
        // One word more than the pass writes, which must stay as it is.
        std::vector<uint32_t> below((c.count + 31) / 32 + 1, 0xA5A5A5A5u);
        variant().blockedSquaredDistances(x.data(), table.data(), c.width, c.count, bound, actual.data(),
                                          below.data());
        for (int i = 0; i < c.count; ++i) {
            ASSERT_EQ((below[i / 32] >> (i % 32)) & 1u, actual[i].score < bound ? 1u : 0u) << "row " << i;
        }
        for (int i = c.count; i < 32 * ((c.count + 31) / 32); ++i) {
            ASSERT_EQ((below[i / 32] >> (i % 32)) & 1u, 0u) << "bit " << i;
        }
        ASSERT_EQ(below.back(), 0xA5A5A5A5u);
        int partial = 0;
        for (int i = 0; i <= c.count; ++i) {
            ASSERT_EQ(actual[i].classIndex, 7);
            ASSERT_EQ(actual[i].distance, 1.0f);
            if (bitsOf(exact[i].score) == bitsOf(actual[i].score)) continue;
            ASSERT_GT(exact[i].score, bound) << "row " << i;
            ASSERT_GT(actual[i].score, bound) << "row " << i;
            ++partial;
        }
        if (c.quantile < 0.0 && c.count >= 32 && c.width > 2) {
            EXPECT_GT(partial, 0);
        }
        if (c.quantile > 1.0) {
            EXPECT_EQ(partial, 0);
        }
    }
}

// ---- coarse classification on whole dictionaries ----

// A private state over a dictionary set.
struct CoarseState {
    std::unique_ptr<EngineState> owner = std::make_unique<EngineState>();
    EngineState& state = *owner;
    std::vector<int16_t> means;
    std::vector<float> x = std::vector<float>(kFeatureDim, 0.0f);
    std::vector<Candidate> candidates = std::vector<Candidate>(kClassCount, Candidate{0, 0.0f, 0.0f});

    explicit CoarseState(const dictio::DictionarySet& set) : means(set.classMeans) {
        state.classCount = kClassCount;
        state.featureDim = kFeatureDim;
        state.eigenCount = kEigenCount;
        state.classMeans = means.data();
        state.featureVector = x.data();
        state.candidates = candidates.data();
        for (int r = 0; r < kClusterCount; ++r)
            for (int d = 0; d < kClusterDim; ++d) state.clusterCentres[r][d] = set.clusterCentres[r * kClusterDim + d];
        for (int i = 0; i < kClusterMemberSlots; ++i) state.clusterMembers[i] = set.clusterMembers[i];
        for (int r = 0; r < kClusterCount; ++r) state.clusterStart[r] = set.clusterStart[r];
        useMeanPrefix(true);
    }

    // Fills the compact copy of the means' first values and, with `blocks`,
    // the cluster-ordered blocks of them and the cluster-ordered copy of the
    // other values (again after the means or the tree change), with
    // `floats` their float copies too, or makes the path read the whole
    // rows.
    void useMeanPrefix(bool use, bool blocks = true, bool floats = false) {
        state.classMeanPrefixFilled =
            use && copyMeanPrefixes(means.data(), kClassCount, kFeatureDim, &state.classMeanPrefix[0][0], kClassCount);
        state.clusterBlocksFilled = false;
        state.clusterOrderedRestFilled = false;
        state.clusterFloatsFilled = false;
        if (use && blocks) {
            fillClusterBlocks(state);
            fillClusterOrderedRest(state);
            if (floats) {
                ASSERT_TRUE(fillClusterFloats(state));
            }
        }
    }

    // A character near class c: its mean plus noise of the given size.
    void nearClass(int c, float noise, Random& random) {
        for (int d = 0; d < kFeatureDim; ++d) {
            x[d] = static_cast<float>(means[static_cast<size_t>(c) * kFeatureDim + d]) + random.wide(noise);
        }
    }
};

// Runs `coarse` and answers the list up to and including its marker.
std::vector<Candidate> runCoarse(CoarseState& s, void (*coarse)(EngineState&), int* count) {
    for (Candidate& c : s.candidates) c = Candidate{0x1234, -1.0f, -1.0f};
    coarse(s.state);
    *count = s.state.candidateCount;
    return std::vector<Candidate>(s.candidates.begin(), s.candidates.begin() + *count + 1);
}

// The engine's flow with `coarse`'s kernels, and with the scalar ones,
// against the step-by-step reference.
void expectSameCoarse(CoarseState& s, void (*coarse)(EngineState&)) {
    int expectedCount = 0;
    const std::vector<Candidate> expected = runCoarse(s, test_support::coarseClassifyReference, &expectedCount);
    for (void (*run)(EngineState&) : {coarse, coarseClassifyScalar}) {
        SCOPED_TRACE(run == coarseClassifyScalar ? "scalar kernels" : "variant's kernels");
        int actualCount = 0;
        const std::vector<Candidate> actual = runCoarse(s, run, &actualCount);
        ASSERT_EQ(expectedCount, actualCount);
        for (int i = 0; i <= expectedCount; ++i) {
            ASSERT_EQ(expected[i].classIndex, actual[i].classIndex) << "place " << i;
            if (i == expectedCount) break;  // the marker's floats are leftovers
            ASSERT_EQ(bitsOf(expected[i].distance), bitsOf(actual[i].distance)) << "place " << i;
            ASSERT_EQ(bitsOf(expected[i].score), bitsOf(actual[i].score)) << "place " << i;
        }
    }
}

void coarseOverSet(const dictio::DictionarySet& set, void (*coarse)(EngineState&), uint32_t seed) {
    CoarseState s(set);
    Random random(seed);
    for (int trial = 0; trial < 60; ++trial) {
        // The walk, partial distances and completion from the
        // cluster-ordered blocks and rows as floats and as int16, from the
        // compact rows and from the whole ones.
        s.useMeanPrefix(trial % 4 != 3, trial % 4 < 2, trial % 4 == 0);
        // Both paths, both values of flag bit 0, characters near a class and
        // far from every class.
        s.state.shapeClass = trial % 3;
        s.state.recognitionFlags = static_cast<uint8_t>((trial / 3) % 2);
        s.nearClass(random.index(kClassCount), trial % 2 == 0 ? 30.0f : 3000.0f, random);
        SCOPED_TRACE("trial " + std::to_string(trial));
        expectSameCoarse(s, coarse);
    }
}

TEST_P(VectorVariant, CoarseClassifyMatchesScalarOnFixtureSet) {
    coarseOverSet(test_support::fixtureDictionarySet(3), variant().coarseClassify, 15);
}

TEST_P(VectorVariant, CoarseClassifyMatchesScalarOnShippedSet) {
    const std::string folder = NOKARI_SOURCE_DATA_DIR;
    if (!std::ifstream(folder + "/jpprint.dat")) GTEST_SKIP() << "no shipped dictionaries";
    static const dictio::DictionarySet set = dictio::readDictionaryFiles(folder);
    coarseOverSet(set, variant().coarseClassify, 16);
}

// Equal distances everywhere (every mean the same): the ranking is decided by
// the selection's tie order alone, which the variant must leave intact.
TEST_P(VectorVariant, CoarseClassifyKeepsTieOrder) {
    dictio::DictionarySet set = test_support::fixtureDictionarySet(3);
    for (size_t i = 0; i < set.classMeans.size(); ++i) set.classMeans[i] = static_cast<int16_t>(i % kFeatureDim);
    CoarseState s(set);
    Random random(17);
    for (int shape = 0; shape < 3; ++shape) {
        s.state.shapeClass = shape;
        s.state.recognitionFlags = 0;
        for (float& v : s.x) v = random.wide(10.0f);
        expectSameCoarse(s, variant().coarseClassify);
    }
}

// Pairs of classes of one cluster given the same mean: their distances tie
// among the kept and the nearest, so the vector path must fall back to the
// reference steps exactly where the order of a tie shows. With most
// clusters emptied the walk runs past the clusters ranked first.
TEST_P(VectorVariant, CoarseClassifyWithTwinMeansAndSparseClusters) {
    const std::string folder = NOKARI_SOURCE_DATA_DIR;
    const dictio::DictionarySet set = std::ifstream(folder + "/jpprint.dat")
                                          ? dictio::readDictionaryFiles(folder)
                                          : test_support::fixtureDictionarySet(3);
    for (const bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse clusters" : "all clusters");
        CoarseState s(set);
        if (sparse) {
            for (int r = 0; r < kClusterCount; ++r)
                if (r % 4 != 0) s.state.clusterStart[r] = -1;
        }
        Random random(18);
        for (int trial = 0; trial < 40; ++trial) {
            // Two members of one cluster, the second made a copy of the first.
            int r = random.index(kClusterCount);
            while (s.state.clusterStart[r] < 0) r = random.index(kClusterCount);
            const int start = s.state.clusterStart[r];
            const int a = s.state.clusterMembers[start];
            const int b = s.state.clusterMembers[start + 1];
            if (a == kEndMarker || b == kEndMarker || a >= kClassCount || b >= kClassCount) continue;
            std::copy_n(s.means.begin() + static_cast<long>(a) * kFeatureDim, kFeatureDim,
                        s.means.begin() + static_cast<long>(b) * kFeatureDim);
            s.useMeanPrefix(true);
            s.state.shapeClass = 0;
            s.state.recognitionFlags = static_cast<uint8_t>(trial % 2);
            s.nearClass(a, trial % 3 == 0 ? 3000.0f : 30.0f, random);
            SCOPED_TRACE("trial " + std::to_string(trial));
            expectSameCoarse(s, variant().coarseClassify);
        }
    }
}

// A tree of the fixture set's means whose clusters are the runs of the
// member table that `lists` gives (each a list of classes ended by the end
// marker); cluster r begins list listOf(r).
dictio::DictionarySet treeOfLists(const std::vector<std::vector<uint16_t>>& lists, int (*listOf)(int)) {
    dictio::DictionarySet set = test_support::fixtureDictionarySet(3);
    std::fill(set.clusterMembers.begin(), set.clusterMembers.end(), kEndMarker);
    std::vector<int> starts;
    size_t slot = 0;
    for (const std::vector<uint16_t>& list : lists) {
        starts.push_back(static_cast<int>(slot));
        for (uint16_t c : list) set.clusterMembers.at(slot++) = c;
        set.clusterMembers.at(slot++) = kEndMarker;
    }
    for (int r = 0; r < kClusterCount; ++r) set.clusterStart[r] = static_cast<int16_t>(starts.at(listOf(r)));
    return set;
}

std::vector<uint16_t> classRun(int first, int count) {
    std::vector<uint16_t> run;
    for (int c = first; c < first + count; ++c) run.push_back(static_cast<uint16_t>(c));
    return run;
}

// The blocks are refused when a cluster could fill the candidate list (more
// than classCount - 800 classes below classCount) or when they do not fit
// their room; the path then reads the compact rows and still agrees.
TEST_P(VectorVariant, CoarseClassifyWhereTheClusterBlocksAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint16_t>> lists;
        int (*listOf)(int);
        bool filled;
    };
    // Classes 3300 and 4000 lie beyond the dictionary and are skipped.
    std::vector<uint16_t> largest = classRun(0, kClassCount - 800);
    largest.insert(largest.begin() + 5, 4000);
    std::vector<uint16_t> tooLarge = classRun(0, kClassCount - 799);
    std::vector<uint16_t> thirty = classRun(680, 30);
    thirty.push_back(3300);
    const std::vector<Case> cases = {
        // One cluster of exactly the largest size among clusters of eight
        // (some of them excluded by one value of bit 0 or the other).
        {"largest cluster", {largest, classRun(690, 8), classRun(698, 8), classRun(706, 8), classRun(3250, 8)},
         [](int r) { return r == 7 ? 0 : 1 + r % 4; }, true},
        {"cluster too large", {tooLarge, {}}, [](int r) { return r == 7 ? 0 : 1; }, false},
        // 200 clusters of 31 slots need 800 blocks.
        {"too many blocks", {thirty}, [](int) { return 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoarseState s(treeOfLists(c.lists, c.listOf));
        ASSERT_TRUE(s.state.classMeanPrefixFilled);
        EXPECT_EQ(fillClusterBlocks(s.state), c.filled);
        EXPECT_EQ(s.state.clusterBlocksFilled, c.filled);
        Random random(19);
        for (int trial = 0; trial < 12; ++trial) {
            s.state.shapeClass = 0;
            s.state.recognitionFlags = static_cast<uint8_t>(trial % 2);
            s.nearClass(trial < 6 ? random.index(kClassCount) : 690 + trial, 30.0f, random);
            SCOPED_TRACE("trial " + std::to_string(trial));
            expectSameCoarse(s, variant().coarseClassify);
        }
    }
}

// ---- the table and its choice at load ----

TEST(KernelVariantTable, LoadInstallsTheForcedVariant) {
    test_support::FixtureDataDir dir;
    for (KernelVariant v : {KernelVariant::scalar, KernelVariant::sse2, KernelVariant::avx2}) {
        if (!kernelVariantSupported(v)) continue;
        SCOPED_TRACE(info(v).name);
        forceKernelVariant(v);
        ASSERT_EQ(test_support::load(NOKARI_ENGINE_BASE), 0);
        EXPECT_EQ(installedKernelVariant(engineOps), static_cast<int32_t>(v));
        test_support::freeEngine();
    }
    clearForcedKernelVariant();
    ASSERT_EQ(test_support::load(NOKARI_ENGINE_BASE), 0);
    EXPECT_EQ(installedKernelVariant(engineOps), static_cast<int32_t>(chosenKernelVariant()));
    test_support::freeEngine();
}

// A load makes the float copies of the cluster-ordered means only for a
// kernel table that reads them, with the int16 tables' values; a release
// clears them.
TEST(KernelVariantTable, LoadFillsTheFloatMeansForTablesThatReadThem) {
    test_support::FixtureDataDir dir;
    for (KernelVariant v : {KernelVariant::scalar, KernelVariant::sse2, KernelVariant::avx2}) {
        if (!kernelVariantSupported(v)) continue;
        SCOPED_TRACE(kernelTable(v).name);
        forceKernelVariant(v);
        ASSERT_EQ(test_support::load(NOKARI_ENGINE_BASE), 0);
        const EngineState& s = engineState;
        ASSERT_EQ(s.clusterFloatsFilled, kernelTable(v).floatClusterMeans);
        for (int r = 0; s.clusterFloatsFilled && r < kClusterCount; ++r) {
            for (int b = s.clusterFirstBlock[r]; b < s.clusterFirstBlock[r] + s.clusterBlockCount[r]; ++b) {
                for (int i = 0; i < kMeanPrefixWidth * 8; ++i) {
                    ASSERT_EQ(bitsOf((&s.clusterBlockMeansF[b][0][0])[i]),
                              bitsOf(static_cast<float>((&s.clusterBlockMeans[b][0][0])[i])))
                        << "block " << b;
                }
            }
        }
        for (int row = 0; s.clusterFloatsFilled && row < s.classCount; ++row) {
            for (int i = 0; i < kMeanRestWidth; ++i) {
                ASSERT_EQ(bitsOf(s.clusterOrderedRestF[row][i]), bitsOf(static_cast<float>(s.clusterOrderedRest[row][i])))
                    << "row " << row;
            }
        }
        test_support::freeEngine();
        EXPECT_FALSE(s.clusterFloatsFilled);
    }
    clearForcedKernelVariant();
}

// A load fills the compact copies of the means' first values (the second
// dictionary's with engine type 9) and a release clears them.
TEST(KernelVariantTable, LoadFillsTheCompactMeans) {
    test_support::FixtureDataDir dir;
    for (int32_t type : {NOKARI_ENGINE_BASE, NOKARI_ENGINE_SECOND}) {
        SCOPED_TRACE(type);
        ASSERT_EQ(test_support::load(type), 0);
        const EngineState& s = engineState;
        ASSERT_TRUE(s.classMeanPrefixFilled);
        EXPECT_EQ(s.secondMeanPrefixFilled, type == NOKARI_ENGINE_SECOND);
        for (int c = 0; c < s.classCount; ++c) {
            ASSERT_EQ(std::memcmp(s.classMeanPrefix[c], s.classMeans + static_cast<long>(c) * s.featureDim,
                                  sizeof s.classMeanPrefix[c]), 0) << "class " << c;
        }
        // The second dictionary's copy is blocked by eight templates.
        const int16_t* blocked = &s.secondMeanPrefix[0][0];
        for (int c = 0; s.secondMeanPrefixFilled && c < s.secondClassCount; ++c) {
            for (int v = 0; v < kMeanPrefixWidth; ++v) {
                ASSERT_EQ(blocked[blockedRowIndex(c, v, kMeanPrefixWidth, s.secondClassCount)],
                          s.secondMeans[static_cast<long>(c) * s.featureDim + v])
                    << "template " << c << " value " << v;
            }
        }
        // The cluster-ordered blocks: each cluster's classes below
        // classCount in list order, eight to a block, value v of the eight
        // side by side, the admitted slots marked for each value of bit 0.
        ASSERT_TRUE(s.clusterBlocksFilled);
        for (int r = 0; r < kClusterCount; ++r) {
            for (int v = 0; v < kClusterDim; ++v) {
                ASSERT_EQ(s.clusterCentreBlocks[r / 8][v][r % 8], s.clusterCentres[r][v]) << "centre " << r;
            }
            std::vector<uint16_t> listed;
            for (int p = s.clusterStart[r]; s.clusterMembers[p] != kEndMarker; ++p) {
                if (s.clusterMembers[p] < s.classCount) listed.push_back(s.clusterMembers[p]);
            }
            ASSERT_EQ(s.clusterBlockCount[r], (listed.size() + 7) / 8) << "cluster " << r;
            for (size_t i = 0; i < 8u * s.clusterBlockCount[r]; ++i) {
                const int b = s.clusterFirstBlock[r] + static_cast<int>(i / 8);
                const int j = static_cast<int>(i % 8);
                const uint16_t c = i < listed.size() ? listed[i] : kEndMarker;
                ASSERT_EQ(s.clusterBlockClasses[b][j], c) << "cluster " << r << " slot " << i;
                for (int bit = 0; bit < 2; ++bit) {
                    const bool admitted = c != kEndMarker && !isExcludedVariant(c, bit != 0);
                    ASSERT_EQ(((s.clusterBlockAdmitted[b][bit] >> j) & 1) != 0, admitted) << "class " << c;
                }
                for (int v = 0; v < kMeanPrefixWidth && c != kEndMarker; ++v) {
                    ASSERT_EQ(s.clusterBlockMeans[b][v][j], s.classMeans[static_cast<long>(c) * s.featureDim + v]);
                }
            }
            if (r > 0) {
                ASSERT_EQ(s.clusterFirstBlock[r], s.clusterFirstBlock[r - 1] + s.clusterBlockCount[r - 1]);
            }
        }
        // The other values of every class, once each, in the order of the
        // cluster lists.
        ASSERT_TRUE(s.clusterOrderedRestFilled);
        std::vector<int> owner(static_cast<size_t>(s.classCount), -1);
        int lastListed = -1;
        for (int r = 0; r < kClusterCount; ++r) {
            for (int p = s.clusterStart[r]; s.clusterMembers[p] != kEndMarker; ++p) {
                const uint16_t c = s.clusterMembers[p];
                if (c >= s.classCount || owner[c] >= 0) continue;
                owner[c] = 1;
                ASSERT_EQ(s.clusterOrderedRow[c], lastListed + 1) << "class " << c;
                lastListed = s.clusterOrderedRow[c];
            }
        }
        std::vector<bool> rowUsed(static_cast<size_t>(s.classCount), false);
        for (int c = 0; c < s.classCount; ++c) {
            const int row = s.clusterOrderedRow[c];
            ASSERT_LT(row, s.classCount);
            ASSERT_FALSE(rowUsed[static_cast<size_t>(row)]) << "row " << row;
            rowUsed[static_cast<size_t>(row)] = true;
            ASSERT_EQ(std::memcmp(s.clusterOrderedRest[row], s.classMeans + static_cast<long>(c) * s.featureDim + kMeanPrefixWidth,
                                  sizeof s.clusterOrderedRest[row]), 0) << "class " << c;
        }
        test_support::freeEngine();
        EXPECT_FALSE(s.classMeanPrefixFilled);
        EXPECT_FALSE(s.secondMeanPrefixFilled);
        EXPECT_FALSE(s.clusterOrderedRestFilled);
    }
    // Rows too short for the copy are refused.
    int16_t row[kMeanPrefixWidth] = {};
    int16_t prefix[kMeanPrefixWidth];
    EXPECT_FALSE(copyMeanPrefixes(row, 1, kMeanPrefixWidth - 1, prefix, 1));
    EXPECT_FALSE(copyMeanPrefixes(row, 2, kMeanPrefixWidth, prefix, 1));
    EXPECT_FALSE(copyBlockedMeanPrefixes(row, 1, kMeanPrefixWidth - 1, prefix, 1));
    EXPECT_FALSE(copyBlockedMeanPrefixes(row, 2, kMeanPrefixWidth, prefix, 1));
}

TEST(KernelVariantTable, FastestSupportedIsChosenAndNeedsAreHonoured) {
    clearForcedKernelVariant();
    const uint32_t cpu = cpuFeatures();
    const KernelVariant chosen = chosenKernelVariant();
    EXPECT_TRUE(kernelVariantSupported(chosen));
    for (int v = static_cast<int>(chosen) + 1; v < kKernelVariantCount; ++v) {
        EXPECT_FALSE(kernelVariantSupported(static_cast<KernelVariant>(v))) << info(static_cast<KernelVariant>(v)).name;
    }
    for (int v = 0; v < kKernelVariantCount; ++v) {
        const KernelTable& i = info(static_cast<KernelVariant>(v));
        EXPECT_EQ(static_cast<int>(i.variant), v);
        if (kernelVariantSupported(i.variant)) {
            EXPECT_EQ(cpu & i.needs, i.needs) << i.name;
        }
    }
    // An x86-64 processor always has SSE2.
#if defined(__x86_64__)
    EXPECT_TRUE(kernelVariantSupported(KernelVariant::sse2));
#endif
}

// Every table holds every kernel (only the normalisation's two may be
// absent, where the scalar code's loops serve), under its own variant.
TEST(KernelVariantTable, EveryTableIsComplete) {
    for (int v = 0; v < kKernelVariantCount; ++v) {
        const KernelTable& t = kernelTable(static_cast<KernelVariant>(v));
        SCOPED_TRACE(t.name);
        EXPECT_EQ(static_cast<int>(t.variant), v);
        EXPECT_EQ(t.sampledLineSums == nullptr, t.sampledRow == nullptr);
        EXPECT_NE(t.buildDirectionPlanes, nullptr);
        EXPECT_NE(t.poolDirectionPlane, nullptr);
        EXPECT_NE(t.projectFeatures, nullptr);
        EXPECT_NE(t.projectEigen, nullptr);
        EXPECT_NE(t.mqdfDistance, nullptr);
        EXPECT_NE(t.coarseClassify, nullptr);
        EXPECT_NE(t.scoreKeys, nullptr);
        EXPECT_NE(t.sequentialSquaredDistances, nullptr);
        EXPECT_NE(t.blockedSquaredDistances, nullptr);
    }
}

TEST(KernelVariantTable, InstallingReplacesOnlyTheKernels) {
    selectEngineOps(true);
    EngineOps ops = engineOps;
    installKernelVariant(ops, KernelVariant::scalar);
    EXPECT_EQ(installedKernelVariant(ops), static_cast<int32_t>(KernelVariant::scalar));
    EXPECT_EQ(ops.kernels, &kernelTable(KernelVariant::scalar));
    EXPECT_EQ(ops.loadDictionaries, engineOps.loadDictionaries);
    EXPECT_EQ(ops.allocateBuffers, engineOps.allocateBuffers);
    EXPECT_EQ(ops.releaseBuffers, engineOps.releaseBuffers);
    EXPECT_EQ(ops.coarseClassify, coarseClassifyScalar);
    // The four numeric entries are those of the table the load stored.
    for (KernelVariant v : {KernelVariant::scalar, KernelVariant::sse2, KernelVariant::avx2}) {
        if (!kernelVariantSupported(v)) continue;
        installKernelVariant(ops, v);
        ASSERT_EQ(ops.kernels, &kernelTable(v)) << kernelTable(v).name;
        EXPECT_EQ(ops.projectFeatures, ops.kernels->projectFeatures);
        EXPECT_EQ(ops.projectEigen, ops.kernels->projectEigen);
        EXPECT_EQ(ops.mqdfDistance, ops.kernels->mqdfDistance);
        EXPECT_EQ(ops.coarseClassify, ops.kernels->coarseClassify);
    }
}

}  // namespace
}  // namespace nokari

namespace nokari {
namespace {

// ---- the tie-free selection the vector variants rank with ----

struct SelectCase {
    const char* name;
    int count;
    int k;
    int duplicates;   // how many entries copy the score of another
    int copied;       // which score they copy: 0 one of the k smallest, 1 one above them, 2 the k-th
    bool expectFast;  // the fast path must take the list
    bool expectUnordered;  // selectSmallestUnordered must take it
    // How the scores lie: 0 over many binades; 1 between 1000 and 2000
    // and one far outlier (a few buckets of the histogram hold nearly all); 2
    // neighbouring floats (keys differing only in their lowest bits); 3 over
    // many binades of both signs (the buckets count from the smallest key).
    int spread = 0;
};

TEST(DistinctSelect, MatchesTheQuicksortOrDeclines) {
    const SelectCase cases[] = {
        {"distinct", 800, 300, 0, 0, true, true},
        {"distinct_full_sort", 200, 199, 0, 0, true, true},
        {"k_beyond_count", 100, 300, 0, 0, true, true},
        {"k_zero", 100, 0, 0, 0, true, true},
        {"ties_only_above_the_cut", 800, 300, 40, 1, true, true},
        {"ties_among_the_kept", 800, 300, 3, 0, false, true},
        {"tie_at_the_cut", 800, 300, 1, 2, false, false},
        {"short_list", 20, 10, 0, 0, false, true},
        {"too_long", kDistinctSelectLimit + 1, 20, 0, 0, false, false},
        {"longest", kDistinctSelectLimit, 300, 0, 0, true, true},
        {"one_bucket_distinct", 800, 300, 0, 0, true, true, 1},
        {"one_bucket_ties_above_the_cut", 800, 300, 40, 1, true, true, 1},
        {"one_bucket_tie_among_the_kept", 800, 300, 1, 0, false, true, 1},
        {"neighbouring_floats", 200, 199, 0, 0, true, true, 2},
        {"neighbouring_floats_tie_at_the_cut", 200, 150, 1, 2, false, false, 2},
        {"both_signs", 800, 300, 0, 0, true, true, 3},
        {"both_signs_few_kept", 300, 20, 0, 0, true, true, 3},
        {"both_signs_ties_above_the_cut", 300, 20, 10, 1, true, true, 3},
    };
    Random random(21);
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Candidate> list(c.count + 1);
        std::vector<float> scores(c.count);
        float neighbour = 5.0f;
        for (float& score : scores) {
            score = c.spread == 3 ? random.wide(1e6f) : std::fabs(random.wide(1e6f));
            if (c.spread == 1) score = 1000.0f + std::uniform_real_distribution<float>(0.0f, 1000.0f)(random.engine);
            if (c.spread == 2) score = neighbour = std::nextafter(neighbour, 6.0f);
        }
        if (c.spread == 1) scores[random.index(c.count)] = 1e30f;
        if (c.spread == 2) std::shuffle(scores.begin(), scores.end(), random.engine);
        for (int i = 0; i < c.count; ++i) list[i] = Candidate{static_cast<uint16_t>(i), static_cast<float>(i), scores[i]};
        // Copies of a kept score (or of one above the cut).
        std::vector<Candidate> sorted(list.begin(), list.begin() + c.count);
        std::sort(sorted.begin(), sorted.end(), [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
        for (int d = 0; d < c.duplicates; ++d) {
            const int m = std::min(c.k, c.count);
            const float score = c.copied == 0   ? sorted[random.index(std::max(m, 1))].score
                                : c.copied == 1 ? sorted[m + 1 + random.index(c.count - m - 1)].score
                                                : sorted[m - 1].score;
            // Overwrite an entry beyond the cut, so the copied score stays.
            list[sorted[m + 1 + random.index(c.count - m - 1)].classIndex].score = score;
        }
        std::vector<Candidate> expected = list;
        std::vector<Candidate> actual = list;
        selectTopCandidates(expected.data(), c.count, c.k);
        const int m = std::min(c.k, c.count);

        // Unordered: the same entries as the quicksort's first m, in their
        // old order (their class index is their old place).
        std::vector<Candidate> unordered = list;
        const bool taken = selectSmallestUnordered(unordered.data(), c.count, c.k);
        EXPECT_EQ(taken, c.expectUnordered);
        if (!taken) {
            EXPECT_EQ(std::memcmp(unordered.data(), list.data(), list.size() * sizeof(Candidate)), 0)
                << "declined but changed";
        } else {
            std::vector<uint16_t> want, got;
            for (int i = 0; i < m; ++i) {
                want.push_back(expected[i].classIndex);
                got.push_back(unordered[i].classIndex);
                if (i > 0) {
                    EXPECT_LT(unordered[i - 1].classIndex, unordered[i].classIndex) << "place " << i;
                }
            }
            std::sort(want.begin(), want.end());
            EXPECT_EQ(want, got);
            EXPECT_EQ(unordered[m].classIndex, kEndMarker);
        }

        // The selection that leaves the places behind the marker unfilled:
        // the same answer and the same first m places.
        std::vector<Candidate> front = list;
        std::vector<uint32_t> keys(std::max(c.count, 1));
        uint32_t lowest = 0, range = 0;
        ASSERT_TRUE(makeScoreKeys(list.data(), std::max(c.count, 1), keys.data(), &lowest, &range));
        const bool frontTaken =
            selectTopCandidatesFrontKeyed(front.data(), c.count, c.k, keys.data(), lowest, range);
        EXPECT_EQ(frontTaken, c.expectFast);
        if (!frontTaken) {
            EXPECT_EQ(std::memcmp(front.data(), list.data(), list.size() * sizeof(Candidate)), 0)
                << "declined but changed";
        } else {
            for (int i = 0; i < m; ++i) {
                ASSERT_EQ(expected[i].classIndex, front[i].classIndex) << "place " << i;
                ASSERT_EQ(bitsOf(expected[i].score), bitsOf(front[i].score)) << "place " << i;
            }
            EXPECT_EQ(front[m].classIndex, kEndMarker);
        }

        const bool fast = selectTopCandidatesDistinct(actual.data(), c.count, c.k);
        EXPECT_EQ(fast, c.expectFast);
        if (!fast) {
            EXPECT_EQ(std::memcmp(actual.data(), list.data(), list.size() * sizeof(Candidate)), 0) << "declined but changed";
            continue;
        }
        for (int i = 0; i < m; ++i) {
            ASSERT_EQ(expected[i].classIndex, actual[i].classIndex) << "place " << i;
            ASSERT_EQ(bitsOf(expected[i].score), bitsOf(actual[i].score)) << "place " << i;
        }
        EXPECT_EQ(actual[m].classIndex, kEndMarker);
        // The entries behind the marker are the others, each once.
        std::vector<int> seen(c.count, 0);
        for (int i = 0; i < c.count; ++i) ++seen[static_cast<int>(actual[i].distance)];
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), c.count);
    }
}

TEST_P(VectorVariant, ScoreKeysMatchScalar) {
    // Keys, smallest key, range and answer as the scalar ones, for lengths
    // around the group of four and every awkward value at a place in the
    // vector part and one in the left-over part: NaNs of either sign,
    // subnormals of either sign (the largest and the smallest), the two
    // zeros, the infinities, the smallest normals and the largest finite.
    const uint32_t awkward[] = {0x7FC00000u, 0xFFC00001u, 0x7F800001u, 0x007FFFFFu, 0x80000001u,
                                0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x00800000u,
                                0x80800000u, 0x7F7FFFFFu, 0xFF7FFFFFu};
    const int counts[] = {1, 3, 4, 5, 7, 8, 13, 300, 803};
    Random random(21);
    for (int count : counts) {
        for (int special = -1; special < static_cast<int>(sizeof awkward / sizeof awkward[0]); ++special) {
            for (int place : {0, count - 1}) {
                std::vector<Candidate> list(count);
                for (int i = 0; i < count; ++i) {
                    list[i] = Candidate{static_cast<uint16_t>(i), random.wide(5.0f), random.wide(100.0f)};
                }
                if (special >= 0) std::memcpy(&list[place].score, &awkward[special], sizeof(float));
                SCOPED_TRACE("count " + std::to_string(count) + " value " + std::to_string(special) + " at " +
                             std::to_string(place));
                std::vector<uint32_t> expected(count), actual(count);
                uint32_t expectedLowest = 0, expectedRange = 0, lowest = 0, range = 0;
                const bool expectedOk =
                    makeScoreKeys(list.data(), count, expected.data(), &expectedLowest, &expectedRange);
                const bool ok = variant().scoreKeys(list.data(), count, actual.data(), &lowest, &range);
                ASSERT_EQ(expectedOk, ok);
                if (!ok) continue;
                ASSERT_EQ(expected, actual);
                ASSERT_EQ(expectedLowest, lowest);
                ASSERT_EQ(expectedRange, range);
            }
        }
    }
}

TEST(DistinctSelect, DeclinesWhereComparisonsCannotOrder) {
    // A NaN, the two zeros (equal to a comparison) and a subnormal each make
    // the key order unsafe.
    const float awkward[] = {std::nanf(""), -0.0f, 1e-40f};
    for (float bad : awkward) {
        std::vector<Candidate> list(101);
        for (int i = 0; i < 100; ++i) list[i] = Candidate{static_cast<uint16_t>(i), 0.0f, 1.0f + static_cast<float>(i)};
        list[50].score = bad;
        if (bad == 0.0f) list[60].score = 0.0f;
        const std::vector<Candidate> before = list;
        EXPECT_FALSE(selectTopCandidatesDistinct(list.data(), 100, 10)) << bad;
        EXPECT_EQ(std::memcmp(list.data(), before.data(), list.size() * sizeof(Candidate)), 0);
        // The zeros sit beyond the cut of the unordered selection.
        if (bad != 0.0f) {
            EXPECT_FALSE(selectSmallestUnordered(list.data(), 100, 10)) << bad;
        }
        EXPECT_EQ(std::memcmp(list.data(), before.data(), list.size() * sizeof(Candidate)), 0);
    }
}

}  // namespace
}  // namespace nokari
