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
    // The smallest box of the page that holds the box `box` of the turned
    // ink, clipped to the page.
    Box toPage(const Box& box) const;
};

// The turn of a `width` x `height` page by `slope`: its angle and the turned
// page's size, `ink` sized but empty (all ground).
RotatedInk turnOfPage(int32_t width, int32_t height, double slope);

// `ink` turned so that lines falling by `slope` rows per column become rows.
RotatedInk rotateInk(const InkImage& ink, double slope);

}  // namespace nokari::page

#endif
