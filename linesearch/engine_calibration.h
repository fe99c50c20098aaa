// engine_calibration.h - the engine's candidate scores as log-likelihoods
// for the line search.
//
// The engine scores a candidate 0 to 254, smaller better. The search reads a
// candidate of score s, g points behind its cell's best, as log P(correct |
// s, g), a logistic fitted by bench/linesearch/fit_line_search.py on the
// candidates within 60 points of their best in lines of the corpus's
// training text drawn in the training faces, clean, blurred and scanned
// (docs/language-model.md). The gap says far more than the score: a
// candidate ten points behind is about e^-4.9 as likely to be right.
#pragma once

#include <cmath>

namespace nokari::search {

constexpr double kCalibrationBias = 2.5514;
constexpr double kCalibrationPerScore = -0.00850;
constexpr double kCalibrationPerGap = -0.48969;

// log P(correct | score, gap): -log(1 + e^-logit), computed without overflow.
inline double engineLogLikelihood(int score, int gap) {
    const double logit = kCalibrationBias + kCalibrationPerScore * score + kCalibrationPerGap * gap;
    return logit > 0 ? -std::log1p(std::exp(-logit)) : logit - std::log1p(std::exp(logit));
}

}  // namespace nokari::search
