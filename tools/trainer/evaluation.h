// evaluation.h - accuracy of a dictionary on rendered validation text.
//
// Every glyph that a class of the table trains (and every extra character
// of the second dictionary) is rendered from the validation fonts at several
// sizes and degradations and recognised through the public interface
// (LoadJapaneseLibrary / RecogJapaneseChar), in engine types 3 and 9, in
// forked worker processes (one engine per process).
#ifndef NOKARI_TRAINER_EVALUATION_H
#define NOKARI_TRAINER_EVALUATION_H

#include <cstdint>
#include <string>
#include <vector>

#include "class_table.h"
#include "font_list.h"
#include "sample_set.h"

namespace nokari::trainer {

struct EvalItem {
    char32_t glyph;      // rendered character
    bool rotated;        // vertical-writing form, recognised with flag bit 0 set
    uint16_t expected;   // code an exact answer must give
    int baseClass;       // class that trains it, or -1 (second-dictionary extra)
    Category category;
    std::vector<uint16_t> accepted;  // codes the lenient figure also counts
};

struct EvalOutcome {
    uint16_t codes[9];
    int16_t scores[9];
    int8_t shape;
    int8_t coarseHit;  // 1 when the class was among the coarse candidates
    int8_t flags[2];   // fourthGapFlag, secondGapFlag
    float micros;
};

struct EvalPlanEntry {
    int item;
    int font;
    int size;
    int condition;
};

std::vector<EvalItem> evaluationItems(const ClassTable& table);

// Runs the plan against the dictionary in `dataDir` with engine type
// `engineType`; one outcome per plan entry.
std::vector<EvalOutcome> runEvaluation(const std::string& dataDir, int engineType,
                                       const std::vector<EvalItem>& items, const std::vector<EvalPlanEntry>& plan,
                                       const std::vector<FontSource>& fonts, uint32_t seed, int workers);

}  // namespace nokari::trainer

#endif
