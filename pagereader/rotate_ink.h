// rotate_ink.h - the ink of a page laid far askew turned upright.
//
// Beyond the slopes that a shear of the columns straightens without
// deforming the characters (deskew.h), the ink is turned about the page's
// centre so that lines of the found slope become rows. Each pixel of the
// turned page takes the ink of the page pixel under its centre (nearest
// neighbour: the ink is binary, and the characters' strokes keep their
// width). The turned page is as large as needed to hold the whole page.
#ifndef NOKARI_PAGEREADER_ROTATE_INK_H
#define NOKARI_PAGEREADER_ROTATE_INK_H

#include "page_types.h"

namespace nokari::page {

struct RotatedInk {
    InkImage ink;
    double cosine = 1;  // of the angle turned (lines falling by sine / cosine become rows)
    double sine = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    // The whole turned page's size, and where `ink` lies in it (all of it
    // unless cut to the page's ink, rotate_grey.h).
    int32_t width = 0;
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    // The smallest box of the page that holds the box `box` of the turned
    // ink, clipped to the page.
    Box toPage(const Box& box) const;
    // The smallest box of the whole turned page that holds the box `box` of
    // the page (unclipped).
    Box fromPage(const Box& box) const;
};

// The turn of a `width` x `height` page by `slope`: its angle and the turned
// page's size, `ink` sized as the whole turned page but without pixels.
RotatedInk turnOfPage(int32_t width, int32_t height, double slope);

// `ink` turned so that lines falling by `slope` rows per column become rows.
RotatedInk rotateInk(const InkImage& ink, double slope);

}  // namespace nokari::page

#endif
