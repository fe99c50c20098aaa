// line_search.h - one search over a line: which cells, and which character
// in each, with the engine's candidates, the cells' geometry and the
// language model weighed together.
//
// The line is a lattice: its cut points 0 .. points-1 are nodes, and every
// cell that may hold one character is an edge from one cut point to a later
// one, with all the engine's candidates for it. A path from the first point
// to the last reads the line; its score is the sum over its cells of
//
//   cut weight * cell.cut + cell weight
//   + engine weight * candidate.engine + geometry weight * candidate.geometry
//   + candidate.rule
//   + context weight * log p(character | the path's text so far)
//
// and the search returns the best path it finds, keeping the best `beam`
// paths at each cut point (paths that agree on everything the context model
// remembers are one: the better one stays).
#pragma once

#include <cstddef>
#include <vector>

#include "user_words.h"

namespace nokari::search {

struct Candidate {
    char32_t code = 0;    // 0: the cell holds no character (a speck); no context term
    double engine = 0;    // calibrated log-likelihood (engine_calibration.h)
    double geometry = 0;  // log-likelihood of the cell's size and place for this character
    double rule = 0;      // nats a choice rule adds, unweighted (0: none)
};

struct Cell {
    int from = 0;  // cut points, from < to
    int to = 0;
    double cut = 0;  // log-likelihood of this cut (0 when the line allows no other)
    std::vector<Candidate> candidates;
};

struct Weights {
    double engine = 1.0;
    double geometry = 1.0;
    double context = 1.0;
    // The share of the character's own frequency taken back from the
    // context term: context * (log p(c | text) - prior * log p(c)). At 1 the
    // model adds only what the text before says about the character, not
    // how rare the character is (the engine's score has seen its shape).
    double prior = 0.0;
    double cut = 1.0;
    double cell = 0.0;  // added for every cell: below 0 favours fewer cells
    // A candidate this far (weighted engine and geometry, in nats) behind
    // its cell's best is not tried: the context would have to favour it by
    // a factor of e^margin (above 160,000) to win.
    double margin = 12.0;
};

struct Step {
    int cell = 0;       // index in the cells given
    int candidate = 0;  // index in that cell's candidates
};

struct Path {
    std::vector<Step> steps;  // in line order; empty when no path joins the ends
    double score = 0;
};

// The best path over `cells` from point 0 to point `points - 1`. With an
// inactive context model (or null) the context term is 0 and each cell's
// best candidate by engine and geometry wins. `beam` is at least 1.
// `before` is the text the line continues (the end of the line before it
// in a paragraph), context for its first characters.
Path bestPath(const std::vector<Cell>& cells, int points, const lm::ContextModel* context, const Weights& weights,
              size_t beam = 16, const std::u32string& before = {});

}  // namespace nokari::search
