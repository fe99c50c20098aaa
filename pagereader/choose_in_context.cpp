// choose_in_context.cpp - a line's characters through the line search.
#include "choose_in_context.h"

#include <algorithm>

#include "engine_calibration.h"
#include "line_search.h"
#include "scripts.h"

namespace nokari::page {
namespace {

// The model counts only what the text before says about a character, not
// how rare the character is: the engine has seen its shape, and a kanji the
// training text lacks (夕 of 夕方) would otherwise lose to the katakana it
// looks like. Chosen on the tuning part and bench/context_tuning.py's
// phrases (docs/language-model.md).
constexpr double kPriorShare = 1.0;
constexpr size_t kBeam = 16;

// The weights of the engine's, the geometry's and the model's terms, fitted
// on the tuning part (docs/language-model.md). The calibration was fitted on
// faces the dictionaries know and trusts the engine's gap more than unseen
// faces bear out.
constexpr double kEngineWeight = 0.35;
constexpr double kGeometryWeight = 1.0;
constexpr double kContextWeight = 1.0;
// The gap to the second the speck calibration assumes when the engine
// listed one answer only (the fit's largest).
constexpr int kSpeckNoSecondGap = 60;
// A candidate this many weighted nats behind its cell's best is not tried.
constexpr double kCandidateMargin = 30.0;

uint16_t fullWidth(uint16_t code) { return isAsciiForm(code) ? static_cast<uint16_t>(code + 0xFEE0) : code; }

// The engine's score for `code` in the guess (ASCII forms as the full-width
// ones it knows), or -1.
int scoreOf(const CharGuess& guess, uint16_t code) {
    const uint16_t wide = fullWidth(code);
    for (int k = 0; k < guess.count; ++k) {
        if (guess.codes[k] == code || guess.codes[k] == wide) return guess.scores[k];
    }
    return -1;
}

}  // namespace

search::LineBody lineBody(const std::vector<LineChar>& chars, const LineMetrics& m) {
    std::vector<long> heights;
    std::vector<long> twiceCentres;
    for (const LineChar& c : chars) {
        if (c.guess.count == 0 || !isKanaOrKanjiLetter(c.guess.codes[0])) continue;
        heights.push_back(c.lineSpaceBox.height());
        twiceCentres.push_back(long{c.lineSpaceBox.top} + c.lineSpaceBox.bottom);
    }
    if (heights.size() < search::kBodyLetters) {
        return search::LineBody{std::max<long>(m.box.height(), 1), long{m.box.top} + m.box.bottom};
    }
    const auto at = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() * 3 / 4);
    std::nth_element(heights.begin(), at, heights.end());
    return search::LineBody{std::max<long>(*at, 1), medianOf(std::move(twiceCentres))};
}

void chooseInContext(std::vector<LineChar>& chars, const std::vector<std::vector<Alternative>>& alternatives,
                     const std::vector<uint16_t>& favoured, double favour, const lm::ContextModel& context,
                     const std::u32string& before, const LineMetrics& metrics) {
    if (!context.active() || chars.empty() || alternatives.size() != chars.size() ||
        favoured.size() != chars.size()) {
        return;
    }
    const search::LineBody body = lineBody(chars, metrics);
    std::vector<search::Cell> cells(chars.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        search::Cell& cell = cells[i];
        cell.from = static_cast<int>(i);
        cell.to = static_cast<int>(i) + 1;
        const LineChar& c = chars[i];
        if (alternatives[i].size() < 2) {
            cell.candidates.push_back(search::Candidate{c.code, 0.0, 0.0, 0.0});
            continue;
        }
        const Box& b = c.lineSpaceBox;
        const search::CellShape shape = search::shapeOf(b.left, b.top, b.right, b.bottom, body);
        const int best = c.guess.count > 0 ? c.guess.scores[0] : 0;
        // A code the engine did not list ranks behind all it did.
        const int unlisted = c.guess.count > 0 ? c.guess.scores[c.guess.count - 1] : 0;
        const int own = std::max(scoreOf(c.guess, c.code), best);
        // A cell as small as a speck may be one: it then reads as nothing.
        double notSpeck = 0;
        if (search::mayBeSpeck(shape) && c.guess.count > 0) {
            const int second = c.guess.count > 1 ? c.guess.scores[1] - best : kSpeckNoSecondGap;
            const double logit = search::speckLogit(best, std::min(second, kSpeckNoSecondGap));
            notSpeck = search::logSigmoid(-logit);
            cell.candidates.push_back(search::Candidate{0, search::logSigmoid(logit),
                                                        search::geometryLogLikelihood(search::kSpeck, shape, metrics.vertical), 0.0});
        }
        for (const Alternative& alternative : alternatives[i]) {
            const uint16_t code = alternative.code;
            const int listed = scoreOf(c.guess, code);
            const int score = listed >= 0 ? listed : alternative.sameShape ? own : unlisted;
            const double engine = notSpeck + search::engineLogLikelihood(score, score - best);
            const double geometry = search::geometryLogLikelihood(code, shape, metrics.vertical);
            const double rule = code == favoured[i] ? favour : 0.0;
            cell.candidates.push_back(search::Candidate{code, engine, geometry, rule});
        }
    }
    search::Weights weights;
    weights.prior = kPriorShare;
    weights.engine = kEngineWeight;
    weights.geometry = kGeometryWeight;
    weights.context = kContextWeight;
    weights.margin = kCandidateMargin;
    const search::Path path =
        search::bestPath(cells, static_cast<int>(chars.size()) + 1, &context, weights, kBeam, before);
    if (path.steps.size() != chars.size()) return;
    for (const search::Step& step : path.steps) {
        LineChar& c = chars[static_cast<size_t>(step.cell)];
        const uint16_t code = static_cast<uint16_t>(cells[static_cast<size_t>(step.cell)].candidates[step.candidate].code);
        if (code != c.code) {
            c.code = code;  // 0: a speck, which chooseLookalikes drops
            c.choice = Choice::kContext;
        }
    }
}

}  // namespace nokari::page
