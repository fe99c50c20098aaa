// pieces.h - stage 3: the page's pieces of ink that may be characters.
//
// The ink is split into 8-connected components; specks (dust) and line
// work (rules and frames) are dropped, each judged against the typical
// character size. A page whose ink holds nothing else says what it holds.
#ifndef NOKARI_PAGEREADER_PIECES_H
#define NOKARI_PAGEREADER_PIECES_H

#include <cstdint>
#include <vector>

#include "page_types.h"

namespace nokari::page {

struct PagePieces {
    // Later stages add the pieces of touching characters they cut apart and
    // refer to components by index.
    std::vector<Component> components;
    int64_t typical = 0;  // a typical character's extent, 0 when unknown
    // A whole character's: larger where a face's strokes stand apart as
    // pieces of their own (a Mincho at 20 px), 0 when unknown.
    int64_t whole = 0;
    // Drawn one pixel bolder from strokes broken into threads
    // (stroke_weight.h): its full stops and commas came out small.
    bool bolder = false;
};

// What the binarised page holds before it is split: kPageAllInk,
// kPageFragmented (more than kMaxRuns runs), or kPageOk.
int32_t checkInk(const InkImage& ink);

// The pieces of the oriented ink: kPageOk, kPageBlank (nothing but specks),
// or kPageOnlyRules.
int32_t findPieces(const InkImage& ink, PagePieces* out);

// The median extent of the components of 4 pixels or more that are no line
// work, leaving out those under a quarter of the extent-weighted median (the
// specks of a dusty scan, the fragments of a blurred one): about a
// character's size. 0 when there are none. `whole` (may be null) is their
// upper quartile: a whole character's extent, larger where a face's strokes
// stand apart as pieces.
int64_t typicalExtent(const std::vector<Component>& components, int64_t* whole = nullptr);

// Dust-sized: at most (S / 12)^2 pixels for the typical extent S. A full stop
// or a middle dot is larger, and so is each voicing mark of が.
bool isDustSized(const Component& c, int64_t typical);

}  // namespace nokari::page

#endif
