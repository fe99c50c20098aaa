// line_search.cpp - Viterbi over the cut points with a beam of context
// states.
#include "line_search.h"

#include <algorithm>
#include <limits>

namespace nokari::search {
namespace {

struct Hypothesis {
    double score;
    lm::ContextModel::State state;
    int fromPoint;  // -1 for the start
    int fromIndex;  // index in the kept hypotheses of fromPoint
    Step step;
};

// The best `beam` hypotheses with distinct states, best first; ties keep
// the order they came in, so the result does not depend on the sort.
void prune(std::vector<Hypothesis>& hyps, size_t beam) {
    std::stable_sort(hyps.begin(), hyps.end(), [](const Hypothesis& a, const Hypothesis& b) { return a.score > b.score; });
    std::vector<Hypothesis> kept;
    for (Hypothesis& h : hyps) {
        if (kept.size() == beam) break;
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const Hypothesis& k) { return k.state == h.state; });
        if (!seen) kept.push_back(std::move(h));
    }
    hyps = std::move(kept);
}

}  // namespace

Path bestPath(const std::vector<Cell>& cells, int points, const lm::ContextModel* context, const Weights& weights,
              size_t beam, const std::u32string& before) {
    Path path;
    if (points < 1) return path;
    beam = std::max<size_t>(beam, 1);
    const bool useContext = context != nullptr && context->active();
    std::vector<std::vector<int>> leaving(static_cast<size_t>(points));
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& c = cells[i];
        if (c.from >= 0 && c.from < c.to && c.to < points && !c.candidates.empty()) {
            leaving[static_cast<size_t>(c.from)].push_back(static_cast<int>(i));
        }
    }
    std::vector<std::vector<Hypothesis>> at(static_cast<size_t>(points));
    lm::ContextModel::State start;
    if (useContext) {
        start = context->start();
        for (char32_t c : before) start = context->next(start, c);
    }
    at[0].push_back(Hypothesis{0.0, start, -1, -1, Step{}});
    for (int p = 0; p < points; ++p) {
        std::vector<Hypothesis>& here = at[static_cast<size_t>(p)];
        prune(here, beam);
        for (int ci : leaving[static_cast<size_t>(p)]) {
            const Cell& cell = cells[static_cast<size_t>(ci)];
            const double cellScore = weights.cut * cell.cut + weights.cell;
            double best = -std::numeric_limits<double>::infinity();
            for (const Candidate& cand : cell.candidates) {
                best = std::max(best, weights.engine * cand.engine + weights.geometry * cand.geometry + cand.rule);
            }
            for (size_t h = 0; h < here.size(); ++h) {
                for (size_t k = 0; k < cell.candidates.size(); ++k) {
                    const Candidate& cand = cell.candidates[k];
                    const double own = weights.engine * cand.engine + weights.geometry * cand.geometry + cand.rule;
                    if (own < best - weights.margin) continue;
                    double score = here[h].score + cellScore + own;
                    lm::ContextModel::State state;
                    if (cand.code == 0) {
                        state = here[h].state;
                    } else if (useContext) {
                        double lp = context->logProb(here[h].state, cand.code);
                        if (weights.prior != 0) lp -= weights.prior * context->logPrior(cand.code);
                        score += weights.context * lp;
                        state = context->next(here[h].state, cand.code);
                    }
                    if (score == -std::numeric_limits<double>::infinity()) continue;
                    at[static_cast<size_t>(cell.to)].push_back(
                        Hypothesis{score, std::move(state), p, static_cast<int>(h), Step{ci, static_cast<int>(k)}});
                }
            }
        }
    }
    const std::vector<Hypothesis>& end = at[static_cast<size_t>(points - 1)];
    if (points == 1 || end.empty()) return path;
    path.score = end[0].score;
    for (const Hypothesis* h = &end[0]; h->fromPoint >= 0;
         h = &at[static_cast<size_t>(h->fromPoint)][static_cast<size_t>(h->fromIndex)]) {
        path.steps.push_back(h->step);
    }
    std::reverse(path.steps.begin(), path.steps.end());
    return path;
}

}  // namespace nokari::search
