// choose_lookalikes.h - line-level choice between characters no box can tell.
//
// The engine normalises every character to one size, so it cannot tell a
// kana from its small form (あ/ぁ, ツ/ッ), a Latin letter from its other case
// (c/C), or a long bar from a short one; and some kana look exactly like a
// kanji (ロ/口, カ/力, ニ/二). The line can: small kana are smaller than the
// pitch and sit low in the line (the transposed line of vertical text puts
// "high and right" of a vertical cell there too), and a katakana word is
// made of katakana.
#ifndef NOKARI_PAGEREADER_CHOOSE_LOOKALIKES_H
#define NOKARI_PAGEREADER_CHOOSE_LOOKALIKES_H

#include <cstdint>
#include <vector>

#include "char_recogniser.h"
#include "page_types.h"
#include "scripts.h"
#include "user_words.h"

namespace nokari::page {

// Why a character's code was chosen.
enum class Choice : int32_t {
    kEngine = 0,      // the engine's best candidate
    kSize = 1,        // small or large kana, letter case: by size and position
    kBarLength = 2,   // long or short bar: by length
    kNeighbours = 3,  // kana or kanji look-alike: by the neighbouring characters
    kSpacing = 4,     // a space between words of Latin text: by the gap
    kContext = 5,     // kana or kanji look-alike: by the language model over the line
};

struct LineChar {
    Box lineSpaceBox;  // the cell in line coordinates (transposed for vertical text)
    CharGuess guess;
    uint16_t code = 0x0020;  // the chosen character
    Choice choice = Choice::kEngine;
    // For a cell of at most 32 x 32 pixels: the share (percent) of its ink
    // that its mirror images, left to right and top to bottom, overlap on
    // average; -1 when not measured. A ring is near 100, a comma's slant
    // far below.
    int32_t mirrorOverlap = -1;
    // For a cell of at most 32 x 32 pixels: its ink encloses paper (a ring).
    bool enclosesPaper = false;
    // How many pieces of ink the cell holds (the dots of …); 0 when not known.
    int32_t pieces = 0;
    // The choice rule that last changed `code`, null for the engine's answer.
    const char* rule = nullptr;
    // Where the cutter may have split one character in two (a small cell
    // beside its neighbour: the handakuten of パ cut off in a column), the
    // engine's answer for this cell joined with the next one and the joined
    // box; joined.count == 0 when not offered.
    CharGuess joined;
    Box joinedBox;
    // Where the cell may hold letters that touch (latin_splits.h): the
    // engine's answers for its pieces, each between two of its cut points
    // (0 its left edge, cuts + 1 its right one); empty when not offered.
    struct Piece {
        Box box;
        CharGuess guess;
        int32_t from = 0;
        int32_t to = 0;
        uint16_t code = 0;  // the chosen character, when read so
    };
    std::vector<Piece> pieceOffers;
    int32_t cuts = 0;
    // The pieces the line search read the cell as, in line order (indices
    // into pieceOffers); empty: read whole.
    std::vector<int32_t> piecesRead;
    // A rule placed this cell as a mark by its geometry alone (an
    // underscore below the line, an upright full stop in a column): the
    // line search keeps its code and never reads it as a speck.
    bool firm = false;
    // A rule found the cell's geometry that of the engine's answer: the line
    // search may choose another code for it but does not read it as a speck.
    bool noSpeck = false;
};

// Line metrics the size rules compare against, in line coordinates.
struct LineMetrics {
    Box box;        // the line's ink
    int32_t pitch;  // estimated character pitch
    bool vertical;  // the line is a column of vertical text
    // Horizontal text: where most lines of the line's block begin (the
    // text's left edge), or kNoBlockEdge when not known.
    int32_t blockLeft = kNoBlockEdge;
    static constexpr int32_t kNoBlockEdge = INT32_MIN;
};

// Sets `code`, `choice` and `rule` of every character of the line, starting
// from the engine's best candidate. The rules run in a fixed order: first
// the character rules, for each character until one decides it; then the
// line rules, each over the whole line as the ones before left it. With an
// active `context` the line search chooses every character among the
// engine's close answers and their look-alikes, by the engine's calibrated
// scores, the cells' geometry (linesearch/cell_geometry.h) and the language
// model; the rules its geometry subsumes (kana size, letter case, the tiny
// comma, letters beside a word) then stand aside wherever the geometry
// table knows both characters, and a cell the search reads as a speck is
// dropped from `chars`.
// `before` is the text the line continues (the end of the line before it in
// its block), context for the model.
void chooseLookalikes(std::vector<LineChar>& chars, const LineMetrics& metrics,
                      const lm::ContextModel* context = nullptr, const std::u32string& before = {});

// The names of the choice rules in the order they run.
std::vector<const char*> choiceRuleNames();

// Twice the line's kana and kanji advance: the lower median of the centre
// distances of neighbouring kana and kanji (by their codes), from two such
// pairs on; else 0. In line space, along the line.
int64_t twiceKanaKanjiAdvance(const std::vector<LineChar>& chars);

// The partner of `code` in the twin table (either direction), or 0.
uint16_t twinPartner(uint16_t code);

}  // namespace nokari::page

#endif
