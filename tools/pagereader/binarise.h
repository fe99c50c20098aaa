// binarise.h - grey page to ink: Otsu's threshold or a fixed one.
#ifndef NOKARI_PAGEREADER_BINARISE_H
#define NOKARI_PAGEREADER_BINARISE_H

#include "page_types.h"

namespace nokari::page {

// Otsu's threshold of the grey histogram: the level t (1..255) that best
// separates pixels < t (ink) from pixels >= t (background), by maximal
// between-class variance. Answers -1 when the image holds a single grey
// level (nothing to separate: a blank page).
int32_t otsuThreshold(const GreyImage& grey);

// Ink where grey < threshold. threshold 0 gives no ink, 256 all ink.
InkImage binarise(const GreyImage& grey, int32_t threshold);

}  // namespace nokari::page

#endif
