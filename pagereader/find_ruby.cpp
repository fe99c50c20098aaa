// find_ruby.cpp - ruby lines: small kana close beside a line with kanji.
#include "find_ruby.h"

#include "choose_lookalikes.h"

namespace nokari::page {
namespace {

bool isKanaCode(uint16_t code) { return isHiragana(code) || isKatakana(code); }

// At least three of every four characters are kana; spaces do not count.
bool mostlyKana(const std::vector<uint16_t>& codes) {
    int64_t letters = 0;
    int64_t kana = 0;
    for (const uint16_t code : codes) {
        if (code == 0x0020 || code == 0x3000) continue;
        ++letters;
        if (isKanaCode(code)) ++kana;
    }
    return letters > 0 && kana * 4 >= letters * 3;
}

bool holdsKanji(const std::vector<uint16_t>& codes) {
    for (const uint16_t code : codes) {
        if (isKanji(code)) return true;
    }
    return false;
}

int64_t typicalThickness(const RubyCandidateLine& line) {
    return line.charThickness > 0 ? line.charThickness : line.box.height();
}

bool isRubyOf(const RubyCandidateLine& ruby, const RubyCandidateLine& base, bool vertical) {
    if (ruby.block != base.block) return false;
    const int64_t rubyThickness = ruby.box.height();
    const int64_t baseThickness = base.box.height();
    const int64_t rubyChars = typicalThickness(ruby);
    if (rubyThickness <= 0 || rubyChars * 100 > typicalThickness(base) * 65) return false;
    // The gap from the ruby to its line; boxes may overlap by a little.
    const int64_t gap = vertical ? int64_t{ruby.box.top} - base.box.bottom : int64_t{base.box.top} - ruby.box.bottom;
    if (gap * 2 > baseThickness || gap * 2 < -rubyThickness) return false;
    if (int64_t{ruby.box.left} < int64_t{base.box.left} - baseThickness ||
        int64_t{ruby.box.right} > int64_t{base.box.right} + baseThickness) {
        return false;
    }
    return mostlyKana(ruby.codes) && holdsKanji(base.codes);
}

}  // namespace

std::vector<int32_t> findRuby(const std::vector<RubyCandidateLine>& lines, bool vertical) {
    std::vector<int32_t> rubyOf(lines.size(), -1);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        // A ruby line glosses the text, never another ruby line.
        if (i > 0 && rubyOf[i - 1] == static_cast<int32_t>(i)) continue;
        if (isRubyOf(lines[i], lines[i + 1], vertical)) rubyOf[i] = static_cast<int32_t>(i + 1);
    }
    return rubyOf;
}

}  // namespace nokari::page
