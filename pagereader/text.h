// text.h - stage 10: the page as read, and its text.
#ifndef NOKARI_PAGEREADER_TEXT_H
#define NOKARI_PAGEREADER_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "char_recogniser.h"
#include "choose_lookalikes.h"
#include "orient.h"
#include "page_types.h"

namespace nokari::page {

struct ReadChar {
    Box box;  // in page coordinates
    CharGuess guess;
    uint16_t code = 0x0020;
    Choice choice = Choice::kEngine;
};

struct ReadLine {
    Box box;  // in page coordinates
    std::vector<ReadChar> chars;
    int32_t rubyOf = -1;  // a ruby line: the index of the line it glosses; else -1
    int32_t block = 0;    // the block (a column of a page set in several) it lies in, from 0 in reading order
    bool vertical = false;  // a column of vertical text (a page may mix both, direction_regions.h)
};

struct ReadPage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t threshold = -1;  // the threshold used
    bool vertical = false;
    std::vector<ReadLine> lines;
    int32_t quarterTurns = 0;  // clockwise quarter turns that made the page upright (page_turn.h)
};

// A line of the oriented ink with its characters, in page coordinates.
ReadLine toReadLine(const Box& lineBox, const std::vector<LineChar>& chars, const OrientedPage& oriented);

// The text of the page as UTF-8: the lines' chosen codes, each line ended by
// a newline; ruby lines are left out.
std::string pageText(const ReadPage& page);
void appendUtf8(std::string& out, uint32_t code);

}  // namespace nokari::page

#endif
