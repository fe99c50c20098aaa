// page_turn.h - pages turned by a quarter, a half or three quarters (fed
// into the scanner sideways or upside down), found by how well the engine
// reads them and read upright.
//
// A page read upright gets good scores from the engine; a turned one reads
// as wrong characters with poor scores. So a page whose characters score
// kTurnSuspectScore or worse on average is read again turned by each other
// quarter, and the reading that scores best is kept when it beats the
// page as it stands by kTurnMargin or more. A turn is given up after its
// first kTurnTrialRecognitions recognitions when they score no better by
// kTurnMargin than the first ones of the page or of an earlier turn did:
// a page upside down is read twice in full, not four times. Pages that
// read well are read once, as before. Boxes are given on the page as it came.
#ifndef NOKARI_PAGEREADER_PAGE_TURN_H
#define NOKARI_PAGEREADER_PAGE_TURN_H

#include <cstdint>

#include "char_recogniser.h"
#include "page_reader.h"
#include "page_types.h"

namespace nokari::page {

// The mean best score (0..254) at and above which a reading is suspected
// of a turned page, and how much lower a turned reading must score.
constexpr double kTurnSuspectScore = 80.0;
constexpr double kTurnMargin = 20.0;
// The recognitions (cells tried while cutting the first lines) whose mean
// best score tells a turn that will not read better early.
constexpr int32_t kTurnTrialRecognitions = 100;

// Whether a reading that scores `upright` on average is suspected of a
// turned page, and whether a turned reading that scores `turned` is kept.
bool suspectTurned(double upright);
bool turnReadsBetter(double upright, double turned);

// Whether a turn whose first recognitions score `turnedTrial` on average is
// given up, against the best trial so far (the page's or a turn's).
bool turnGivenUp(double bestTrial, double turnedTrial);

// `ink` turned clockwise by `quarters` (0..3) quarter turns.
InkImage turnInk(const InkImage& ink, int32_t quarters);

// The box of the page before the turn that holds what `box` of the turned
// page (`turnedWidth` x `turnedHeight`) holds.
Box boxBeforeTurn(const Box& box, int32_t quarters, int32_t turnedWidth, int32_t turnedHeight);

// The mean best candidate score of the page's characters that have
// candidates; 254 for a page without any.
double meanBestScore(const ReadPage& page);

// Reads the page (readInkPage), and when its reading is suspect also
// turned by each other quarter, keeping the best (see above); `*quarters`,
// when not null, receives the clockwise quarter turns that made the page
// upright.
int32_t readPageAnyTurn(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                        int32_t* quarters);

}  // namespace nokari::page

#endif
