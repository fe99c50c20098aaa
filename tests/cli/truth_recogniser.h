// truth_recogniser.h - a stand-in for the engine on rendered pages.
//
// Knows every character the renderer drew (its ink box and pixels) and
// answers a glyph that is exactly one of them with that character, score 30;
// a fragment or a merge of several characters gets '?' with a poor score. So it
// scores segmentation the way a good engine would, without dictionaries.
// Like the engine, it cannot tell look-alikes: for a twin pair it answers
// the table's source first and the twin second, and for a kana/kanji pair
// the kanji form, and Latin letters and digits in their full-width forms,
// leaving the choice to the page reader.
#ifndef NOKARI_TESTS_CLI_TRUTH_RECOGNISER_H
#define NOKARI_TESTS_CLI_TRUTH_RECOGNISER_H

#include <functional>
#include <map>

#include "binarise.h"
#include "char_recogniser.h"
#include "choose_lookalikes.h"
#include "text_render.h"

namespace nokari::page::testing {

class TruthRecogniser : public CharRecogniser {
public:
    // `fragmentScore`: the score of anything that is not a drawn character.
    TruthRecogniser(const RenderedPage& page, int32_t threshold, int16_t fragmentScore = 200)
        : page_(page), ink_(binarise(page.image, threshold)), fragmentScore_(fragmentScore) {}

    int32_t recognise(const PackedGlyph& glyph, bool, CharGuess* guess) override {
        ++calls;
        *guess = CharGuess{};
        for (const RenderedChar& c : page_.chars) {
            if (c.ink.empty() || c.ink.width() != glyph.width || c.ink.height() != glyph.height) continue;
            if (!sameInk(c.ink, glyph)) continue;
            answer(c.code, guess);
            return 0;
        }
        guess->count = 1;
        guess->codes[0] = '?';
        guess->scores[0] = fragmentScore_;
        return 0;
    }

    int calls = 0;

private:
    bool sameInk(const Box& box, const PackedGlyph& glyph) const {
        for (int32_t y = 0; y < glyph.height; ++y) {
            for (int32_t x = 0; x < glyph.width; ++x) {
                if ((ink_.at(box.left + x, box.top + y) != 0) != glyph.get(x, y)) return false;
            }
        }
        return true;
    }

    static void answer(uint32_t code, CharGuess* guess) {
        static const std::map<uint32_t, uint32_t> kKanjiForm = {
            {0x30ED, 0x53E3}, {0x30AB, 0x529B}, {0x30CB, 0x4E8C}, {0x30A8, 0x5DE5}, {0x30BF, 0x5915},
            {0x30C8, 0x535C}, {0x30CF, 0x516B}, {0x30FC, 0x4E00}};
        const auto kanji = kKanjiForm.find(code);
        if (kanji != kKanjiForm.end()) code = kanji->second;
        // Latin letters and digits only in their full-width forms.
        if (code >= 0x21 && code <= 0x7E) code += 0xFEE0;
        const uint16_t partner = twinPartner(static_cast<uint16_t>(code));
        // Which of the two is the table's source: the one whose partner
        // lookup runs source to target (the small forms but ッャュョ are targets).
        uint16_t first = static_cast<uint16_t>(code);
        uint16_t second = partner;
        if (partner != 0 && isTwinSource(partner)) std::swap(first, second);
        guess->codes[0] = first;
        guess->scores[0] = 30;
        guess->count = 1;
        if (second != 0) {
            guess->codes[1] = second;
            guess->scores[1] = 38;
            guess->count = 2;
        }
    }

    static bool isTwinSource(uint16_t code) {
        static const uint16_t kSources[] = {0x3042, 0x3044, 0x3046, 0x3048, 0x304A, 0x3064, 0x3078, 0x3079, 0x3084,
                                            0x3086, 0x3088, 0x308F, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
                                            0x30B1, 0x30C3, 0x30DA, 0x30E3, 0x30E5, 0x30E7, 0x30EF};
        for (uint16_t s : kSources) {
            if (s == code) return true;
        }
        return false;
    }

    const RenderedPage& page_;
    InkImage ink_;
    int16_t fragmentScore_;
};

// The truth with one rule on top: `adjust` may rewrite the answer for a
// glyph (what a real engine would say of a bar, a blot or a merge).
class AdjustedTruth : public TruthRecogniser {
public:
    using Adjust = std::function<void(const PackedGlyph&, CharGuess*)>;
    AdjustedTruth(const RenderedPage& page, int32_t threshold, Adjust adjust, int16_t fragmentScore = 200)
        : TruthRecogniser(page, threshold, fragmentScore), adjust_(std::move(adjust)) {}
    int32_t recognise(const PackedGlyph& glyph, bool vertical, CharGuess* guess) override {
        const int32_t status = TruthRecogniser::recognise(glyph, vertical, guess);
        adjust_(glyph, guess);
        return status;
    }

private:
    Adjust adjust_;
};

// The engine's answer for a box it finds empty: a space, score 254.
inline void answerEmpty(CharGuess* guess) {
    guess->count = 1;
    guess->codes[0] = 0x0020;
    guess->scores[0] = 254;
}

}  // namespace nokari::page::testing

#endif
