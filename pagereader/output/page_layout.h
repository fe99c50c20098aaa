// page_layout.h - a read page as the layout formats see it: blocks, lines,
// words and characters, each with its box and a confidence.
//
// Fed from the page result of nokari_page.h. Ruby lines are left out, as
// in the page's text. A word is a run of characters between spaces (a
// line of Japanese text without spaces is one word); the spaces themselves
// are kept as the gaps between words.
#ifndef NOKARI_PAGEREADER_OUTPUT_PAGE_LAYOUT_H
#define NOKARI_PAGEREADER_OUTPUT_PAGE_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "nokari_page.h"

namespace nokari::page::output {

struct LayoutChar {
    NokariPageBox box;
    std::string text;   // UTF-8
    double confidence;  // 0..100
};

struct LayoutWord {
    NokariPageBox box;
    std::vector<LayoutChar> chars;
    std::string text;
    double confidence;  // that of its least confident character
};

struct LayoutLine {
    NokariPageBox box;
    std::vector<LayoutWord> words;
    std::vector<NokariPageBox> spaces;  // spaces[i] lies between words[i] and words[i + 1]
    std::string text;                   // the words joined by single spaces
    bool vertical = false;              // a column of vertical text
};

struct LayoutBlock {
    NokariPageBox box;
    std::vector<LayoutLine> lines;
};

// The blocks of `page` in reading order, each with its lines (a line
// without a word is dropped, and so is a block without a line).
std::vector<LayoutBlock> layoutOf(const NokariPage& page);

// A character's confidence, 0..100, from the engine's score of the chosen
// code (0 best .. 254 worst): 100 * (254 - score) / 254. A chosen code that
// is none of the candidates (a look-alike picked by size or neighbours)
// takes the best candidate's score; a character without candidates (a bar
// the engine finds empty) has confidence 0.
double charConfidence(const NokariPageChar& c);

// A UTF-16 code unit as UTF-8; lone surrogates and U+0000 as U+FFFD.
std::string utf8Of(uint32_t code);

// `text` with &, <, > and " written as entities and the control characters
// XML 1.0 cannot hold (all below U+0020 but tab, newline and carriage
// return) as U+FFFD.
std::string xmlEscaped(const std::string& text);

// The union of two boxes; an empty box is the neutral element.
NokariPageBox unitedBox(const NokariPageBox& a, const NokariPageBox& b);

}  // namespace nokari::page::output

#endif
