// choose_in_context.h - characters of a line chosen together by the line
// search: the engine's calibrated scores, the cells' geometry and the
// language model.
#ifndef NOKARI_PAGEREADER_CHOOSE_IN_CONTEXT_H
#define NOKARI_PAGEREADER_CHOOSE_IN_CONTEXT_H

#include <cstdint>
#include <vector>

#include "cell_geometry.h"
#include "choose_lookalikes.h"
#include "user_words.h"

namespace nokari::page {

// The line's body (cell_geometry.h): its kana and kanji by the engine's
// best answers, else the line's box.
search::LineBody lineBody(const std::vector<LineChar>& chars, const LineMetrics& m);

// A code a character may take; `sameShape` when the engine cannot tell it
// from the character's own (its small or large form, its other case, a kana
// and kanji look-alike), so that the engine's score for the character holds
// for it when the engine did not list it. Other codes it did not list rank
// behind all it did.
struct Alternative {
    uint16_t code = 0;
    bool sameShape = false;
};

// For each character of the line, the codes it may take, the one it has
// now first; a character with one code keeps it and is context to the
// others. Each alternative is weighed by its engine score and gap to the
// cell's best (the character's own when the engine did not list it: the
// alternatives look alike), by the cell's geometry for it and by the model;
// the code `favoured` names (0: none) gets `favour` nats more. Characters
// whose code changes get Choice::kContext; a cell small enough to be a
// speck may be read as one, code 0, unless it is firm or no speck (LineChar). A
// character with LineChar::joined may be read joined with the next one,
// with `joinedAlternatives` (its best first; empty: not offered): it then
// takes the joined box and answer, and the next gets code 0. A character
// with LineChar::pieceOffers may be read as pieces, with
// `pieceAlternatives` (per piece, its best first; empty: none offered):
// LineChar::piecesRead then names them. `before` is the text the line continues
// (may be empty).
void chooseInContext(std::vector<LineChar>& chars, const std::vector<std::vector<Alternative>>& alternatives,
                     const std::vector<std::vector<Alternative>>& joinedAlternatives,
                     const std::vector<std::vector<std::vector<Alternative>>>& pieceAlternatives,
                     const std::vector<uint16_t>& favoured, double favour, const lm::ContextModel& context,
                     const std::u32string& before, const LineMetrics& metrics);

}  // namespace nokari::page

#endif
