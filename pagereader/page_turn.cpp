// page_turn.cpp - turning the ink, mapping boxes back, and the choice of
// the turn that reads best.
#include "page_turn.h"

#include <algorithm>
#include <utility>

namespace nokari::page {

InkImage turnInk(const InkImage& ink, int32_t quarters) {
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) return ink;
    const int32_t w = ink.width;
    const int32_t h = ink.height;
    InkImage out;
    out.width = quarters == 2 ? w : h;
    out.height = quarters == 2 ? h : w;
    out.pixels.resize(ink.pixels.size());
    for (int32_t y = 0; y < out.height; ++y) {
        for (int32_t x = 0; x < out.width; ++x) {
            // The page pixel that lands on (x, y).
            const int32_t sx = quarters == 1 ? y : quarters == 2 ? w - 1 - x : w - 1 - y;
            const int32_t sy = quarters == 1 ? h - 1 - x : quarters == 2 ? h - 1 - y : x;
            out.pixels[static_cast<size_t>(y) * out.width + x] = ink.at(sx, sy);
        }
    }
    return out;
}

Box boxBeforeTurn(const Box& b, int32_t quarters, int32_t turnedWidth, int32_t turnedHeight) {
    switch (((quarters % 4) + 4) % 4) {
        case 1: return Box{b.top, turnedWidth - b.right, b.bottom, turnedWidth - b.left};
        case 2: return Box{turnedWidth - b.right, turnedHeight - b.bottom, turnedWidth - b.left, turnedHeight - b.top};
        case 3: return Box{turnedHeight - b.bottom, b.left, turnedHeight - b.top, b.right};
        default: return b;
    }
}

bool suspectTurned(double upright) { return upright >= kTurnSuspectScore; }

bool turnReadsBetter(double upright, double turned) { return turned <= upright - kTurnMargin; }

bool turnGivenUp(double bestTrial, double turnedTrial) { return !turnReadsBetter(bestTrial, turnedTrial); }

namespace {

// What a recogniser answers for every cell of a turn given up: the reading
// ends at once (its cells go unrecognised) and is dropped.
constexpr int32_t kTurnGivenUpStatus = 0x7001;

// Passes recognitions on and scores the first `trial` of them; given the
// best trial so far, a turn whose trial scores no better answers
// kTurnGivenUpStatus from then on.
class TrialRecogniser : public CharRecogniser {
public:
    TrialRecogniser(CharRecogniser& inner, int32_t trial, const double* bestTrial)
        : inner_(inner), trial_(trial), bestTrial_(bestTrial) {}

    int32_t recognise(const PackedGlyph& glyph, bool vertical, CharGuess* guess) override {
        if (givenUp_) return kTurnGivenUpStatus;
        const int32_t status = inner_.recognise(glyph, vertical, guess);
        if (status != 0 || count_ >= trial_) return status;
        sum_ += guess->count > 0 ? guess->scores[0] : 254.0;
        if (++count_ == trial_ && bestTrial_ != nullptr && turnGivenUp(*bestTrial_, mean())) {
            givenUp_ = true;
            return kTurnGivenUpStatus;
        }
        return status;
    }
    int32_t count() const { return count_; }
    double mean() const { return count_ > 0 ? sum_ / count_ : 254.0; }

private:
    CharRecogniser& inner_;
    const int32_t trial_;
    const double* bestTrial_;
    int32_t count_ = 0;
    double sum_ = 0;
    bool givenUp_ = false;
};

}  // namespace

double meanBestScore(const ReadPage& page) {
    double sum = 0;
    int64_t count = 0;
    for (const ReadLine& line : page.lines) {
        for (const ReadChar& c : line.chars) {
            if (c.guess.count <= 0) continue;
            sum += c.guess.scores[0];
            ++count;
        }
    }
    return count > 0 ? sum / static_cast<double>(count) : 254.0;
}

int32_t readPageAnyTurn(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                        int32_t* quarters) {
    if (quarters != nullptr) *quarters = 0;
    if (!options.findTurn) return readInkPage(std::move(ink), options, recogniser, page);
    const InkImage kept = ink;
    TrialRecogniser measured(recogniser, kTurnTrialRecognitions, nullptr);
    const int32_t status = readInkPage(std::move(ink), options, measured, page);
    if (status != kPageOk) return status;
    double best = meanBestScore(*page);
    if (!suspectTurned(best)) return status;
    const double upright = best;
    // A turn's trial is as long as the page's was, and must beat the best
    // trial so far, the page's or an earlier turn's.
    double bestTrial = measured.mean();
    const int32_t trial = measured.count();
    int32_t bestTurn = 0;
    ReadPage bestPage;
    for (const int32_t turn : {2, 1, 3}) {
        ReadPage turned;
        turned.threshold = page->threshold;
        TrialRecogniser tried(recogniser, trial, &bestTrial);
        const int32_t turnedStatus = readInkPage(turnInk(kept, turn), options, tried, &turned);
        if (turnedStatus == kTurnGivenUpStatus) continue;
        bestTrial = std::min(bestTrial, tried.mean());
        if (turnedStatus != kPageOk) {
            if (turnedStatus == kPageBlank || turnedStatus == kPageOnlyRules || turnedStatus == kPageAllInk ||
                turnedStatus == kPageFragmented) {
                continue;
            }
            return turnedStatus;  // the recogniser failed
        }
        const double score = meanBestScore(turned);
        if (score < best) {
            best = score;
            bestTurn = turn;
            bestPage = std::move(turned);
        }
    }
    if (bestTurn == 0 || !turnReadsBetter(upright, best)) return status;
    // Boxes back on the page as it came; the reading order is the upright page's.
    for (ReadLine& line : bestPage.lines) {
        line.box = boxBeforeTurn(line.box, bestTurn, bestPage.width, bestPage.height);
        for (ReadChar& c : line.chars) c.box = boxBeforeTurn(c.box, bestTurn, bestPage.width, bestPage.height);
    }
    bestPage.width = kept.width;
    bestPage.height = kept.height;
    bestPage.threshold = page->threshold;
    *page = std::move(bestPage);
    if (quarters != nullptr) *quarters = bestTurn;
    return kPageOk;
}

}  // namespace nokari::page
