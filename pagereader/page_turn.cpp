// page_turn.cpp - turning the ink, mapping boxes back, whether a reading
// looks like text, and the choice of the turn that reads as text.
#include "page_turn.h"

#include <utility>

#include "scripts.h"
#include "user_words.h"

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

int32_t readPageAnyTurn(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                        int32_t* quarters, const GreyView* grey) {
    if (quarters != nullptr) *quarters = 0;
    if (!options.findTurn) return readInkPage(std::move(ink), options, recogniser, page, grey);
    const InkImage kept = ink;
    const int32_t status = readInkPage(std::move(ink), options, recogniser, page, grey);
    if (status != kPageOk) return status;
    const ReadingLook upright = lookOf(*page, options.context);
    if (looksLikeText(upright)) return status;
    // The first turn that reads as text; failing that, the best scoring one.
    double best = upright.meanScore;
    int32_t bestTurn = 0;
    ReadPage bestPage;
    for (const int32_t turn : {2, 1, 3}) {
        ReadPage turned;
        turned.threshold = page->threshold;
        const int32_t turnedStatus = readInkPage(turnInk(kept, turn), options, recogniser, &turned);
        if (turnedStatus != kPageOk) {
            if (turnedStatus == kPageBlank || turnedStatus == kPageOnlyRules || turnedStatus == kPageAllInk ||
                turnedStatus == kPageFragmented) {
                continue;
            }
            return turnedStatus;  // the recogniser failed
        }
        const ReadingLook look = lookOf(turned, options.context);
        if (looksLikeText(look)) {
            best = look.meanScore;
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
    if (bestTurn == 0) return status;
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
