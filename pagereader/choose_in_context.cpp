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
// Added for every cell of a path: the geometry's densities, about 6 nats
// for a cell that fits its character, would otherwise favour reading two
// cells where one joined would do. On the tuning part 0, -3, -6 and -9 left
// 4998, 4998, 5000 and 5069 characters wrong (16 sets).
constexpr double kCellWeight = -3.0;
// A candidate this many weighted nats behind its cell's best is not tried.
constexpr double kCandidateMargin = 30.0;

uint16_t fullWidth(uint16_t code) { return isAsciiForm(code) ? static_cast<uint16_t>(code + 0xFEE0) : code; }

// Characters the engine never answers, and the answer it gives for them:
// it draws every cell at one size, and a Latin full stop is its middle dot
// (of 1452 full stops in the lines drawn for fit_line_search.py, ・ was
// among the answers of 1384, ．of none). Not in a column, where upright
// full stops are rare and dust is not: there it took the tuning part's
// errors from 4936 to 4947 (the dusty columns' up by 13).
const uint16_t kEngineStandIns[][2] = {
    {0xFF0E, 0x30FB},  // ． ・
};

// The engine's score for `code` in the guess (ASCII forms as the full-width
// ones it knows; with `standIns`, a character it never answers as its
// stand-in), or -1.
int scoreOf(const CharGuess& guess, uint16_t code, bool standIns = false) {
    uint16_t wide = fullWidth(code);
    for (const auto& standIn : kEngineStandIns) {
        if (standIns && standIn[0] == wide) wide = standIn[1];
    }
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
    return search::LineBody{std::max<long>(*at, 1), medianOf(std::move(twiceCentres)), true};
}

namespace {

// The candidates of one cell of the lattice: `guess` and `box` are the
// engine's answer and the cell, `code` the one it has now.
void fillCandidates(search::Cell& cell, const CharGuess& guess, const Box& box, uint16_t code, bool noSpeck,
                    const std::vector<Alternative>& alternatives, uint16_t favoured, double favour,
                    const search::LineBody& body, bool vertical) {
    if (guess.count == 0) {
        cell.candidates.push_back(search::Candidate{code, 0.0, 0.0, 0.0});
        return;
    }
    const search::CellShape shape = search::shapeOf(box.left, box.top, box.right, box.bottom, body);
    const int best = guess.scores[0];
    // A code the engine did not list ranks behind all it did.
    const int unlisted = guess.scores[guess.count - 1];
    const int own = std::max(scoreOf(guess, code), best);
    // A cell as small as a speck may be one: it then reads as nothing.
    // Without a body to measure against, the engine and the model decide.
    double notSpeck = 0;
    if (body.measured && !noSpeck && search::mayBeSpeck(shape)) {
        const int second = guess.count > 1 ? guess.scores[1] - best : kSpeckNoSecondGap;
        const double logit = search::speckLogit(best, std::min(second, kSpeckNoSecondGap));
        notSpeck = search::logSigmoid(-logit);
        const double geometry = search::geometryLogLikelihood(search::kSpeck, shape, vertical);
        cell.candidates.push_back(search::Candidate{0, search::logSigmoid(logit), geometry, 0.0});
    }
    for (const Alternative& alternative : alternatives) {
        const int listed = scoreOf(guess, alternative.code, !vertical);
        const int score = listed >= 0 ? listed : alternative.sameShape ? own : unlisted;
        const double engine = notSpeck + search::engineLogLikelihood(score, score - best);
        const double geometry =
            body.measured ? search::geometryLogLikelihood(alternative.code, shape, vertical) : 0.0;
        const double rule = alternative.code == favoured ? favour : 0.0;
        cell.candidates.push_back(search::Candidate{alternative.code, engine, geometry, rule});
    }
}

}  // namespace

void chooseInContext(std::vector<LineChar>& chars, const std::vector<std::vector<Alternative>>& alternatives,
                     const std::vector<std::vector<Alternative>>& joinedAlternatives,
                     const std::vector<std::vector<std::vector<Alternative>>>& pieceAlternatives,
                     const std::vector<uint16_t>& favoured, double favour, const lm::ContextModel& context,
                     const std::u32string& before, const LineMetrics& metrics) {
    const size_t n = chars.size();
    if (!context.active() || n == 0 || alternatives.size() != n || joinedAlternatives.size() != n ||
        pieceAlternatives.size() != n || favoured.size() != n) {
        return;
    }
    const search::LineBody body = lineBody(chars, metrics);
    // Cut points: each character's left edge, then its own cuts when it is
    // offered in pieces; the line's right edge last.
    std::vector<int> start(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        const bool offered = !pieceAlternatives[i].empty();
        start[i + 1] = start[i] + 1 + (offered ? chars[i].cuts : 0);
    }
    std::vector<search::Cell> cells(n);
    // What each cell after the first n is: a joined pair (piece -1) or a piece.
    struct Extra {
        size_t at;
        int piece;
    };
    std::vector<Extra> extras;
    for (size_t i = 0; i < n; ++i) {
        const LineChar& c = chars[i];
        cells[i].from = start[i];
        cells[i].to = start[i + 1];
        fillCandidates(cells[i], c.guess, c.lineSpaceBox, c.code, c.firm || c.noSpeck, alternatives[i], favoured[i],
                       favour, body, metrics.vertical);
        if (i + 1 < n && c.joined.count > 0 && !joinedAlternatives[i].empty()) {
            search::Cell joined;
            joined.from = start[i];
            joined.to = start[i + 2];
            fillCandidates(joined, c.joined, c.joinedBox, joinedAlternatives[i][0].code, false, joinedAlternatives[i],
                           0, 0, body, metrics.vertical);
            cells.push_back(std::move(joined));
            extras.push_back(Extra{i, -1});
        }
        for (size_t k = 0; k < pieceAlternatives[i].size() && k < c.pieceOffers.size(); ++k) {
            const LineChar::Piece& piece = c.pieceOffers[k];
            if (pieceAlternatives[i][k].empty()) continue;
            search::Cell cell;
            cell.from = start[i] + piece.from;
            cell.to = piece.to > c.cuts ? start[i + 1] : start[i] + piece.to;
            fillCandidates(cell, piece.guess, piece.box, pieceAlternatives[i][k][0].code, false,
                           pieceAlternatives[i][k], 0, 0, body, metrics.vertical);
            cells.push_back(std::move(cell));
            extras.push_back(Extra{i, static_cast<int>(k)});
        }
    }
    search::Weights weights;
    weights.prior = kPriorShare;
    weights.engine = kEngineWeight;
    weights.geometry = kGeometryWeight;
    weights.context = kContextWeight;
    weights.margin = kCandidateMargin;
    weights.cell = kCellWeight;
    const search::Path path = search::bestPath(cells, start[n] + 1, &context, weights, kBeam, before);
    if (path.steps.empty()) return;
    for (const search::Step& step : path.steps) {
        const size_t ci = static_cast<size_t>(step.cell);
        const uint16_t code = static_cast<uint16_t>(cells[ci].candidates[static_cast<size_t>(step.candidate)].code);
        if (ci >= n && extras[ci - n].piece >= 0) {
            // A piece of a cell read as letters that touch: its character
            // takes the pieces' codes when the line's rules are done.
            LineChar& c = chars[extras[ci - n].at];
            LineChar::Piece& piece = c.pieceOffers[static_cast<size_t>(extras[ci - n].piece)];
            piece.code = code;
            c.piecesRead.push_back(extras[ci - n].piece);
            c.choice = Choice::kContext;
            continue;
        }
        if (ci >= n) {
            // Two cells read as one: the first takes the joined box and
            // answer, the second is dropped.
            LineChar& c = chars[extras[ci - n].at];
            c.code = code;
            c.guess = c.joined;
            c.lineSpaceBox = c.joinedBox;
            c.choice = Choice::kContext;
            chars[extras[ci - n].at + 1].code = 0;
            continue;
        }
        LineChar& c = chars[ci];
        if (code != c.code) {
            c.code = code;  // 0: a speck, which chooseLookalikes drops
            c.choice = Choice::kContext;
        }
    }
}

}  // namespace nokari::page
