// binarise.h - stage 1: grey page to ink, Otsu's threshold or a fixed one,
// with uneven paper flattened and specks and grain cleared.
#ifndef NOKARI_PAGEREADER_BINARISE_H
#define NOKARI_PAGEREADER_BINARISE_H

#include "page_types.h"

namespace nokari::page {

// Otsu's threshold of the grey histogram: the level t (1..255) that best
// separates pixels < t (ink) from pixels >= t (background), by maximal
// between-class variance. Answers -1 when the image holds a single grey
// level (nothing to separate: a blank page).
int32_t otsuThreshold(const GreyView& grey);

// Ink where grey < threshold. threshold 0 gives no ink, 256 all ink.
InkImage binarise(const GreyView& grey, int32_t threshold);

// Whether the ink looks like grain: lone ink pixels (no ink among their
// eight neighbours) make at least 2 % of the ink and number 64 or more.
// Printed text has almost none, a grainy scan or photo many.
bool looksGrainy(const InkImage& ink);

// Each pixel becomes what most of its 3 x 3 neighbourhood is (outside the
// page counts as background): lone specks and pin holes go, strokes two
// pixels wide or more keep their shape.
InkImage majorityOf3x3(const InkImage& ink);

// The grey image under a 3 x 3 binomial blur (weights 1 2 1 by 1 2 1, over
// 16 * 16 and rounded; the border repeats the edge pixels). It lowers
// independent grey noise to 6/16 of its spread.
GreyImage binomialBlur3x3(const GreyView& grey);

struct BinarisedPage {
    InkImage ink;
    int32_t threshold = -1;  // the threshold used; -1: the page is one grey level
};

// The page's ink at `threshold` (-1: Otsu's). Under Otsu's threshold, paper
// that darkens gradually is divided out first (uneven_paper.h). Then the
// noise rules (denoise.h) choose: a speckled 1-bit page loses its lone
// specks and pin holes pixel by pixel; grain (a noisy grey scan or photo)
// is smoothed away by blurring the grey page, which keeps strokes as thin
// as the grain, and then, where lone specks still remain, by the majority
// of each 3 x 3 neighbourhood of the ink. A clean page keeps the ink of its
// threshold. A page of one grey level under Otsu has no ink and threshold
// -1.
BinarisedPage binarisePage(const GreyView& grey, int32_t threshold);

}  // namespace nokari::page

#endif
