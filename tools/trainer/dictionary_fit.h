// dictionary_fit.h - computing every table of the data files from samples.
//
// Projection: linear discriminant analysis on the 392 transformed values
// (within-class scatter regularised toward a multiple of the identity), the
// 96 leading discriminants scaled so that the class means use the int16
// range. Classification: a modified quadratic discriminant function per
// class (covariance shrunk toward the pooled one, 20 principal axes kept as
// int8 at scale 128, one common variance for the minor axes). Coarse tree:
// k-means of the class means on the first 20 values into 200 clusters.
#ifndef NOKARI_TRAINER_DICTIONARY_FIT_H
#define NOKARI_TRAINER_DICTIONARY_FIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "class_table.h"
#include "dictionary_files.h"
#include "sample_set.h"

namespace nokari::trainer {

struct FitParams {
    double ldaRegularisation = 0.02;  // times the mean within-class variance, added to its diagonal
    double meanRange = 30000;         // largest |class mean| after scaling
    double covarianceShrink = 0.2;    // weight of the pooled covariance
    double varianceFactor = 2.0;      // common variance = factor x mean minor eigenvalue
    double scoreMedian = 30.0;        // median score of a sample against its own class
    double scoreOffset = 0.0;         // added to every class constant (after the 1/3 scale)
    double extraShift = 0.0;          // share of the distance an extra's template moves from its nearest base class
    uint32_t seed = 20261222;
    int treeIterations = 40;
};

// Where the samples of a plan belong: for each target, the base class it
// trains (>= 0) or -1; and the second-dictionary entries it trains.
struct TargetUse {
    int baseClass = -1;
    int secondClass = -1;  // an extra character of the second dictionary
};

struct FitReport {
    std::vector<int> samplesPerClass;
    double minorEigenMean = 0;
    double commonVariance = 0;
    double gain = 0;
    double int8Loss = 0;     // mean |score difference| float vs int8 eigenvectors (own samples)
    int largestCluster = 0;
    int guardTemplates = 0;
    std::string summary;
};

// Fits all tables from the samples of `plan`.
dictio::DictionarySet fitDictionaries(const ClassTable& table, const std::vector<TargetUse>& uses,
                                      const std::vector<SampleKey>& plan, const SampleFeatures& samples,
                                      const FitParams& params,
                                      FitReport& report);

// Assigns 3268 class means (first 20 values) to 200 clusters by seeded
// k-means; every class lands in exactly one cluster, none is empty.
// `centres` gets 200 x 20 values, `members` 3468 entries, `starts` 200.
void buildClusterTree(const std::vector<std::vector<float>>& means20, uint32_t seed, int iterations,
                      std::vector<int16_t>& centres, std::vector<uint16_t>& members, std::vector<int16_t>& starts);

}  // namespace nokari::trainer

#endif
