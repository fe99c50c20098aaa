// page_turn.h - pages turned by a quarter, a half or three quarters (fed
// into the scanner sideways or upside down), found by whether their reading
// looks like a page of text, and read upright.
//
// A page read upright reads as text: most characters score well, the
// language model finds the reading likely, and rare kanji are few. A turned
// page reads as wrong characters: poor scores, or, when the lines run
// across the reader's direction, a few blocks of text each taken for a
// dense rare kanji (鰯, 鱗) with fair scores, which only the language model
// and the rare kanji give away. So a reading is judged by an ordered table
// of rules (kTextRules); the first rule that holds says the reading does
// not look like text. A page whose reading looks like text is read once.
// Any other is read again turned by a half, a quarter and three quarters,
// in that order (the quarter turns first when the page's lines run across
// the direction the reader was told: trialTurnOrder), and the first turned
// reading that looks like text is kept;
// when none does, the reading that scores best on average is kept if it
// beats the page as it stands by kTurnMargin or more. Boxes are given on
// the page as it came.
//
// A reading is first judged on its first lines, once they hold
// kTrialCharacters characters: when those do not look like text, the
// reading ends there and the next turn is tried, so that a turned page is
// read in full only upright. Only when no turn read to the end looks like
// text are all of them read in full and the choice above made on them.
#ifndef NOKARI_PAGEREADER_PAGE_TURN_H
#define NOKARI_PAGEREADER_PAGE_TURN_H

#include <array>
#include <cstdint>
#include <vector>

#include "char_recogniser.h"
#include "page_reader.h"
#include "page_types.h"

namespace nokari::page {

// What a reading looks like, over its characters that have candidates.
struct ReadingLook {
    int64_t characters = 0;
    double meanScore = 254.0;     // the mean best candidate score (0..254)
    double confidentShare = 0.0;  // characters whose best score is kConfidentScore or better
    // With the language model only (`modelled`): the share of characters
    // that are kanji it finds rare, and its mean bits per character over
    // the lines, each line read from nothing known before it.
    bool modelled = false;
    double rareKanjiShare = 0.0;
    double bitsPerChar = 0.0;
};

// A best score at or below which a character counts as confident; the
// unigram bits at and above which a kanji is rare (one in a million
// characters: 鰯, 鱗 and the like, most of them unknown to the model).
constexpr int32_t kConfidentScore = 50;
constexpr double kRareKanjiBits = 20.0;

// The bounds of kTextRules, fitted on the page benchmark's tuning part:
// upright pages, dusty, grainy and blurred ones too, read with at least
// 0.35 of their characters confident, rare kanji at most 0.07 of them, at
// most 8.8 bits a character and 62 on average; turned ones that score
// better than 80 read a few blocks of text with 0.15 to 1 rare kanji or
// 11 bits a character and more, or specks and brackets of which at most a
// quarter are confident.
constexpr double kTurnSuspectScore = 80.0;
constexpr double kMinConfidentShare = 0.25;
constexpr int64_t kFewCharacters = 16;
constexpr double kFewConfidentShare = 0.75;
constexpr double kMaxRareKanjiShare = 0.15;
constexpr double kMaxBitsPerChar = 10.0;
// The characters of a reading's first lines on which it is judged first;
// about two lines of a page, enough for the rules' shares and means.
constexpr int64_t kTrialCharacters = 60;
// The turns tried, in order, as clockwise quarter turns.
constexpr int32_t kTurnOrder[] = {2, 1, 3};
// The same when the page's ink is set across the direction the reader was
// told: a page fed in sideways, turned by a quarter more likely than a half.
constexpr int32_t kAcrossTurnOrder[] = {1, 3, 2};

// How much lower a turned reading that does not look like text either must
// score on average to be kept.
constexpr double kTurnMargin = 20.0;

ReadingLook lookOf(const ReadPage& page, const lm::ContextModel* context);

// The name of the first rule of kTextRules that says the reading does not
// look like text, or null when it does.
const char* notTextRule(const ReadingLook& look);
inline bool looksLikeText(const ReadingLook& look) { return notTextRule(look) == nullptr; }
// The rule names in the order they are tried.
std::vector<const char*> textRuleNames();

// Whether a turned reading that scores `turned` on average is kept over the
// page as it came, scoring `upright`, when neither looks like text.
bool turnReadsBetter(double upright, double turned);

// `ink` turned clockwise by `quarters` (0..3) quarter turns.
InkImage turnInk(const InkImage& ink, int32_t quarters);

// The box of the page before the turn that holds what `box` of the turned
// page (`turnedWidth` x `turnedHeight`) holds.
Box boxBeforeTurn(const Box& box, int32_t quarters, int32_t turnedWidth, int32_t turnedHeight);

// The turns in the order their first lines are tried: kAcrossTurnOrder when
// the direction is given (not options.findDirection) and the layout of
// `ink` tells the other one (writing_direction.h), else kTurnOrder.
std::array<int32_t, 3> trialTurnOrder(const InkImage& ink, const ReadOptions& options);

// Reads the page (readInkPage), and when its reading does not look like
// text also turned (see above); `*quarters`, when not null, receives the
// clockwise quarter turns that made the page upright. `grey` (may be null)
// is the page the ink was binarised from, for the upright reading.
int32_t readPageAnyTurn(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                        int32_t* quarters, const GreyView* grey = nullptr);

}  // namespace nokari::page

#endif
