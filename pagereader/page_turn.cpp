// page_turn.cpp - turning the ink, mapping boxes back, whether a reading
// looks like text, and the choice of the turn that reads as text.
#include "page_turn.h"

#include <utility>

#include "scripts.h"
#include "user_words.h"
#include "writing_direction.h"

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

namespace {

// A rule of kTextRules: true when the reading does not look like text.
struct TextRule {
    const char* name;
    bool (*notText)(const ReadingLook& look);
};

bool noCharacters(const ReadingLook& look) { return look.characters == 0; }
bool rareKanji(const ReadingLook& look) { return look.modelled && look.rareKanjiShare >= kMaxRareKanjiShare; }
bool unlikelyText(const ReadingLook& look) { return look.modelled && look.bitsPerChar >= kMaxBitsPerChar; }
bool poorScores(const ReadingLook& look) { return look.meanScore >= kTurnSuspectScore; }
bool fewConfident(const ReadingLook& look) { return look.confidentShare < kMinConfidentShare; }
bool fewCharactersUnsure(const ReadingLook& look) {
    return look.characters < kFewCharacters && look.confidentShare < kFewConfidentShare;
}

// In the order they are tried; the first that holds names the reason.
const TextRule kTextRules[] = {
    {"no characters", noCharacters},
    {"rare kanji", rareKanji},
    {"unlikely text", unlikelyText},
    {"poor scores", poorScores},
    {"few confident characters", fewConfident},
    {"few characters, unsure", fewCharactersUnsure},
};

constexpr double kLn2 = 0.69314718055994530942;
// A character the model cannot give a probability counts as this many bits.
constexpr double kUnscoredBits = 32.0;

}  // namespace

ReadingLook lookOf(const ReadPage& page, const lm::ContextModel* context) {
    ReadingLook look;
    look.modelled = context != nullptr && context->active();
    double scoreSum = 0;
    int64_t confident = 0;
    int64_t rare = 0;
    double bits = 0;
    for (const ReadLine& line : page.lines) {
        lm::ContextModel::State state = look.modelled ? context->start() : lm::ContextModel::State{};
        for (const ReadChar& c : line.chars) {
            if (c.guess.count <= 0) continue;
            ++look.characters;
            scoreSum += c.guess.scores[0];
            if (c.guess.scores[0] <= kConfidentScore) ++confident;
            if (!look.modelled) continue;
            const double logProb = context->logProb(state, c.code);
            bits += logProb > -kUnscoredBits * kLn2 ? -logProb / kLn2 : kUnscoredBits;
            state = context->next(state, c.code);
            if (isKanji(c.code) && context->logPrior(c.code) <= -kRareKanjiBits * kLn2) ++rare;
        }
    }
    if (look.characters == 0) return look;
    const double n = static_cast<double>(look.characters);
    look.meanScore = scoreSum / n;
    look.confidentShare = static_cast<double>(confident) / n;
    look.rareKanjiShare = static_cast<double>(rare) / n;
    look.bitsPerChar = bits / n;
    return look;
}

const char* notTextRule(const ReadingLook& look) {
    for (const TextRule& rule : kTextRules) {
        if (rule.notText(look)) return rule.name;
    }
    return nullptr;
}

std::vector<const char*> textRuleNames() {
    std::vector<const char*> names;
    for (const TextRule& rule : kTextRules) names.push_back(rule.name);
    return names;
}

bool turnReadsBetter(double upright, double turned) { return turned <= upright - kTurnMargin; }

std::array<int32_t, 3> trialTurnOrder(const InkImage& ink, const ReadOptions& options) {
    const std::array<int32_t, 3> usual{kTurnOrder[0], kTurnOrder[1], kTurnOrder[2]};
    if (options.findDirection) return usual;
    const DirectionReading layout = readDirection(measureLayout(ink));
    if (!layout.told || layout.vertical == options.vertical) return usual;
    return {kAcrossTurnOrder[0], kAcrossTurnOrder[1], kAcrossTurnOrder[2]};
}

namespace {

// Whether a turned reading's status only says that turn holds nothing to
// read (any other failing status is the recogniser's).
bool nothingToRead(int32_t status) {
    return status == kPageBlank || status == kPageOnlyRules || status == kPageAllInk || status == kPageFragmented;
}

// The reading of the page turned by `turn`, its boxes put back on the page
// as it came (`kept`); the reading order is the turned page's.
void keepTurned(ReadPage turned, int32_t turn, const InkImage& kept, ReadPage* page, int32_t* quarters) {
    for (ReadLine& line : turned.lines) {
        line.box = boxBeforeTurn(line.box, turn, turned.width, turned.height);
        for (ReadChar& c : line.chars) c.box = boxBeforeTurn(c.box, turn, turned.width, turned.height);
    }
    turned.width = kept.width;
    turned.height = kept.height;
    turned.threshold = page->threshold;
    *page = std::move(turned);
    if (quarters != nullptr) *quarters = turn;
}

// The choice of the turn from full readings: `*page` is the page as it came,
// read to the end, which does not look like text (`upright`).
int32_t chooseTurnInFull(const InkImage& kept, const ReadingLook& upright, const ReadOptions& options,
                         CharRecogniser& recogniser, ReadPage* page, int32_t* quarters) {
    // The first turn that reads as text; failing that, the best scoring one.
    double best = upright.meanScore;
    int32_t bestTurn = 0;
    ReadPage bestPage;
    for (const int32_t turn : kTurnOrder) {
        ReadPage turned;
        turned.threshold = page->threshold;
        const int32_t turnedStatus = readInkPage(turnInk(kept, turn), options, recogniser, &turned);
        if (turnedStatus != kPageOk) {
            if (nothingToRead(turnedStatus)) continue;
            return turnedStatus;  // the recogniser failed
        }
        const ReadingLook look = lookOf(turned, options.context);
        if (looksLikeText(look)) {
            bestTurn = turn;
            bestPage = std::move(turned);
            break;
        }
        if (turnReadsBetter(upright.meanScore, look.meanScore) && look.meanScore < best) {
            best = look.meanScore;
            bestTurn = turn;
            bestPage = std::move(turned);
        }
    }
    if (bestTurn != 0) keepTurned(std::move(bestPage), bestTurn, kept, page, quarters);
    return kPageOk;
}

}  // namespace

int32_t readPageAnyTurn(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                        int32_t* quarters, const GreyView* grey) {
    if (quarters != nullptr) *quarters = 0;
    if (!options.findTurn) return readInkPage(std::move(ink), options, recogniser, page, grey);
    const InkImage kept = ink;
    // Each reading is judged once, when it first holds kTrialCharacters
    // characters, and ends there when they do not look like text.
    bool judged = false;
    const auto trial = [&judged, &options](const ReadPage& read) {
        if (judged) return true;
        const ReadingLook look = lookOf(read, options.context);
        if (look.characters < kTrialCharacters) return true;
        judged = true;
        return looksLikeText(look);
    };
    bool stopped = false;
    const int32_t status = readInkPageWhile(std::move(ink), options, recogniser, page, trial, &stopped, grey);
    if (status != kPageOk) return status;
    if (!stopped) {
        const ReadingLook upright = lookOf(*page, options.context);
        if (looksLikeText(upright)) return status;
    }
    // A turn read to the end that looks like text is kept; a turn whose
    // first lines do not is not read further.
    for (const int32_t turn : trialTurnOrder(kept, options)) {
        ReadPage turned;
        turned.threshold = page->threshold;
        judged = false;
        bool turnStopped = false;
        const int32_t turnedStatus =
            readInkPageWhile(turnInk(kept, turn), options, recogniser, &turned, trial, &turnStopped);
        if (turnedStatus != kPageOk) {
            if (nothingToRead(turnedStatus)) continue;
            return turnedStatus;  // the recogniser failed
        }
        if (turnStopped || !looksLikeText(lookOf(turned, options.context))) continue;
        keepTurned(std::move(turned), turn, kept, page, quarters);
        return kPageOk;
    }
    // No turn reads as text: every turn is read to the end and the choice
    // made on the full readings, the page as it came read again first when
    // its trial ended it.
    if (stopped) {
        const int32_t again = readInkPage(InkImage(kept), options, recogniser, page, grey);
        if (again != kPageOk) return again;
    }
    const ReadingLook upright = lookOf(*page, options.context);
    if (looksLikeText(upright)) return kPageOk;
    return chooseTurnInFull(kept, upright, options, recogniser, page, quarters);
}

}  // namespace nokari::page
