// denoise.h - pixel noise of a binarised page: its estimate, the rules that
// choose a cleanup from it, and the cleanup of lone specks and pin holes.
//
// A page scanned to 1 bit with flipped pixels (salt and pepper) has lone ink
// pixels all over its paper, far from any stroke; printed text has almost
// none there. Such a page loses its specks and pin holes pixel by pixel, so
// that hairlines one pixel wide stay whole (a majority filter would cut them).
#ifndef NOKARI_PAGEREADER_DENOISE_H
#define NOKARI_PAGEREADER_DENOISE_H

#include "page_types.h"

namespace nokari::page {

// Counts over one ink image.
struct NoiseEstimate {
    int64_t area = 0;     // pixels
    int64_t ink = 0;      // ink pixels
    int64_t lone = 0;     // ink pixels with no ink among their eight neighbours
    int64_t farLone = 0;  // lone ones with no other ink in their 5 x 5 square
};

NoiseEstimate estimateNoise(const InkImage& ink);

// Lone ink pixels number 64 or more and make at least 2 % of the ink: grain
// of a grey scan or photo.
bool isGrainy(const NoiseEstimate& noise);

// Whether every pixel of the grey page is one of at most two levels (a 1-bit
// scan). Reads the page until a third level turns up.
bool hasTwoLevels(const GreyView& grey);

enum class Cleanup {
    kNone,
    kClearSpecks,  // clearSpecksAndPinholes on the ink
    kSmoothGrain,  // blur the grey page and binarise again (binarise.h)
};

// The cleanup the first matching rule of the noise rule table chooses for a
// page with this estimate; `grey` is read only when the counts call for it.
// `rule`, when not null, is given the rule's name (null: none matched).
Cleanup chooseCleanup(const NoiseEstimate& noise, const GreyView& grey, const char** rule = nullptr);

// Lone ink pixels (no ink among the eight neighbours) become background and
// background pixels whose four neighbours are all ink become ink. Each
// pixel's fate is decided on the image as it came (neither change can make
// or unmake another). Answers the number of pixels changed.
int64_t clearSpecksAndPinholes(InkImage& ink);

// The rules' thresholds, for their tests.
inline constexpr int64_t kMinFarSpecks = 64;           // far lone specks on a speckled page, at least
inline constexpr int64_t kFarSpecksPer100k = 40;       // and per 100 000 pixels of page, at least
inline constexpr int64_t kMinGrain = 64;               // lone specks of a grainy page, at least
inline constexpr int64_t kGrainShareOfInkPercent = 2;  // and per cent of the ink, at least

}  // namespace nokari::page

#endif
