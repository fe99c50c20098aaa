// rotate_grey.h - a grey page laid far askew turned upright before it is
// binarised.
//
// Turning the binarised ink (rotate_ink.h) takes each pixel from the page
// pixel under its centre, which leaves stair steps along every slanted
// edge and thins or breaks strokes one pixel wide. Where the grey page is
// at hand, it is turned instead and binarised afterwards: edges stay
// straight and strokes keep their width. Each pixel is the cubic
// (Catmull-Rom) interpolation of the 4 x 4 page pixels around its centre,
// which blurs less than the linear one of the nearest four: the page was
// often turned once already, by a linear turn of its own (a scan laid
// askew), and a second linear turn runs the close strokes of a small kanji
// together (置 read as 買). Between four pixels of one level the level
// itself is taken, as a linear turn gives it. Only the part of the turned
// page that holds the page's ink is made. The turn's geometry is the ink
// turn's (turnOfPage), so boxes map back the same way.
#ifndef NOKARI_PAGEREADER_ROTATE_GREY_H
#define NOKARI_PAGEREADER_ROTATE_GREY_H

#include "page_types.h"
#include "rotate_ink.h"

namespace nokari::page {

// The grey level most of the page has: the paper's (of a page printed
// light on dark, the dark ground's).
uint8_t paperGrey(const GreyView& grey);

// The smallest box holding all of the ink, empty when there is none.
Box inkBounds(const InkImage& ink);

struct TurnedGrey {
    GreyImage grey;   // the part `turn.left, turn.top` onwards of the whole turned page
    RotatedInk turn;  // the geometry; its ink has no pixels, sized as `grey`
};

// `grey` (read transposed when `transposed`: the frame of vertical text)
// turned so that lines falling by `slope` rows per column become rows: of
// the whole turned page (turnOfPage) the part that holds the box `keep` of
// the page (in the turn's frame; empty: all of it). What lies outside the
// page takes the level `outside`.
TurnedGrey rotateGrey(const GreyView& grey, bool transposed, double slope, const Box& keep, uint8_t outside);

}  // namespace nokari::page

#endif
