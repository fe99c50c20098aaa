// rotate_grey.h - a grey page laid far askew turned upright before it is
// binarised.
//
// Turning the binarised ink (rotate_ink.h) takes each pixel from the page
// pixel under its centre, which leaves stair steps along every slanted
// edge and thins or breaks strokes one pixel wide. Where the grey page is
// at hand, it is turned instead, each pixel interpolated bilinearly from
// the four page pixels around its centre, and binarised afterwards: edges
// stay straight and strokes keep their width. The turn's geometry is the
// ink turn's (turnOfPage), so boxes map back the same way.
#ifndef NOKARI_PAGEREADER_ROTATE_GREY_H
#define NOKARI_PAGEREADER_ROTATE_GREY_H

#include "page_types.h"

namespace nokari::page {

// The grey level most of the page has: the paper's (of a page printed
// light on dark, the dark ground's).
uint8_t paperGrey(const GreyView& grey);

// `grey` (read transposed when `transposed`: the frame of vertical text)
// turned so that lines falling by `slope` rows per column become rows, as
// large as turnOfPage(width, height, slope) makes it. What lies outside the
// page takes the level `outside`.
GreyImage rotateGrey(const GreyView& grey, bool transposed, double slope, uint8_t outside);

}  // namespace nokari::page

#endif
