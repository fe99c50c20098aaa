// engine_calibration.h - the engine's candidate scores as log-likelihoods
// for the line search.
//
// The engine scores a candidate 0 to 254, smaller better. The search reads a
// candidate of score s, g points behind its cell's best, as log P(correct |
// s, g), a logistic fitted by bench/linesearch/fit_line_search.py on the
// candidates within 60 points of their best in lines of the corpus's
// training text drawn in the training faces, clean, blurred and scanned
// (docs/language-model.md). The gap says far more than the score: a
// candidate ten points behind is about e^-4.8 as likely to be right.
#pragma once

#include <cmath>

namespace nokari::search {

constexpr double kCalibrationBias = 2.5903;
constexpr double kCalibrationPerScore = -0.01252;
constexpr double kCalibrationPerGap = -0.48081;

// A cell small enough to be a speck (cell_geometry.h) is one with the
// probability of a second logistic, fitted the same way on such cells, of
// the best score and the gap from the best to the second.
constexpr double kSpeckBias = 1.1046;
constexpr double kSpeckPerBestScore = -0.07031;
constexpr double kSpeckPerSecondGap = -0.04168;

// log(1 / (1 + e^-logit)), without overflow.
inline double logSigmoid(double logit) {
    return logit > 0 ? -std::log1p(std::exp(-logit)) : logit - std::log1p(std::exp(logit));
}

// log P(correct | score, gap).
inline double engineLogLikelihood(int score, int gap) {
    return logSigmoid(kCalibrationBias + kCalibrationPerScore * score + kCalibrationPerGap * gap);
}

// The logit of P(speck | best score, gap to the second) of a small cell.
inline double speckLogit(int bestScore, int secondGap) {
    return kSpeckBias + kSpeckPerBestScore * bestScore + kSpeckPerSecondGap * secondGap;
}

}  // namespace nokari::search
