// page_reader.h - a page image to lines of recognised characters.
//
// The stages, in order, each in a file of its own with its data type:
// binarise (binarise.h) -> orient (orient.h: transpose, deskew) -> pieces
// (pieces.h: components, specks, rules and frames) -> lines (lines.h:
// blocks, lines; a page of broken strokes is then drawn bolder and split
// and lined again, stroke_weight.h) -> cuts (cuts.h) -> recognise (recognise.h) -> choose
// (choose.h) -> space (space.h) -> ruby (find_ruby.h) -> text (text.h).
#ifndef NOKARI_PAGEREADER_PAGE_READER_H
#define NOKARI_PAGEREADER_PAGE_READER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "char_recogniser.h"
#include "choose_lookalikes.h"
#include "page_limits.h"
#include "page_status.h"
#include "page_types.h"
#include "text.h"

namespace nokari::page {

struct ReadOptions {
    int32_t engineType = 3;
    bool vertical = false;
    bool findDirection = false;  // tell horizontal or vertical by the layout; `vertical` is then ignored
    int32_t threshold = -1;  // -1: Otsu; else ink where grey < threshold
    bool findInverted = true;  // read a light-on-dark page as dark on light (inverted_page.h)
    bool findTurn = true;      // read a page turned by quarters upright (page_turn.h)
    bool straighten = true;    // take out the skew of a page laid askew (deskew.h)
    // The language model (and the user's words) that choose among kana and
    // kanji look-alikes over the line; null or inactive: the neighbours do.
    const lm::ContextModel* context = nullptr;
};

// Reads a binarised page. Answers kPageOk, kPageBlank, kPageTooLarge,
// kPageOnlyRules, kPageAllInk, kPageFragmented or the recogniser's failing
// status (the page is then incomplete). The ink is taken over, so that the
// reader can free it once straightened. `grey`, when not null, is the page
// the ink was binarised from (at options.threshold): a page laid far askew
// is then turned in grey (rotate_grey.h).
int32_t readInkPage(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                    const GreyView* grey = nullptr);

// readInkPage that asks `keepReading` after each line it reads whether to go
// on; when it says no, the reading ends there (no ruby is looked for) and
// `*stopped` is set. A page read by regions is read to the end.
int32_t readInkPageWhile(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                         const std::function<bool(const ReadPage&)>& keepReading, bool* stopped,
                         const GreyView* grey = nullptr);

// Binarises and reads a grey page (see readInkPage), in place.
int32_t readGreyPage(const GreyView& grey, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page);

// Recognises the ink inside `box` (page coordinates, clipped to the page) as
// one character. Answers kPageOk, kPageBlank when the box holds no ink, or
// the recogniser's status.
int32_t readInkBox(const InkImage& ink, const Box& box, bool vertical, CharRecogniser& recogniser, ReadChar* out);


}  // namespace nokari::page

#endif
