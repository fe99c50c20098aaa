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

#include <Eigen/Dense>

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
    double overrideMargin = 1.5;      // a base sample counts as turned wrong within this factor of the engine's test
    double overrideWeight = 2.0;      // own samples of an extra worth one symbol's sample turned wrong (second dictionary)
    double overrideWeightText = 2.0;  // the same for a sample of a letter, digit, kana or kanji
    double minWinShare = 0.0;         // an extra's template keeps at least this share of its samples first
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
    int extraWins = 0;             // extras' training samples their template puts first
    int extraLosses = 0;           // base training samples an extra's template puts first
    int extraLossesUnshifted = 0;  // the same with every template at its samples' mean
    int extrasShifted = 0;         // templates moved away from a base glyph
    std::string summary;
};

// Fits all tables from the samples of `plan`.
dictio::DictionarySet fitDictionaries(const ClassTable& table, const std::vector<TargetUse>& uses,
                                      const std::vector<SampleKey>& plan, const SampleFeatures& samples,
                                      const FitParams& params,
                                      FitReport& report);

// Where the template of an extra character of the second dictionary goes:
// at start + 0.1 x step x (start - away), step 0 to 20. The engine puts a
// template first when 1.4 times its squared distance is below the squared
// distance of the best base candidate. `own` are the extra's samples with
// the squared distance of each to its nearest base class; `base` are samples
// of base classes with the squared distance of each to its own class mean and
// a weight. A step's value is its wins (own samples it comes first for) minus
// the weights of its losses (base samples it comes first for, their distance
// taken times `margin`); the best step among those with at least `minWins`
// wins is chosen (the smallest on a tie), else the step with the most wins.
struct TemplatePlacement {
    int step = 0;
    int wins = 0;
    int losses = 0;
    int lossesAtStart = 0;  // losses at step 0
};
TemplatePlacement placeExtraTemplate(const std::vector<Eigen::VectorXf>& own,
                                     const std::vector<double>& ownNearestBase,
                                     const std::vector<Eigen::VectorXf>& base,
                                     const std::vector<double>& baseOwnDistance,
                                     const std::vector<double>& baseWeight, const Eigen::VectorXd& start,
                                     const Eigen::VectorXd& away, double margin, int minWins = 1);

// Assigns 3268 class means (first 20 values) to 200 clusters by seeded
// k-means; every class lands in exactly one cluster, none is empty.
// `centres` gets 200 x 20 values, `members` 3468 entries, `starts` 200.
void buildClusterTree(const std::vector<std::vector<float>>& means20, uint32_t seed, int iterations,
                      std::vector<int16_t>& centres, std::vector<uint16_t>& members, std::vector<int16_t>& starts);

}  // namespace nokari::trainer

#endif
