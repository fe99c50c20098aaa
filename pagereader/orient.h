// orient.h - stage 2: the ink as upright horizontal lines.
//
// A page printed light on dark is turned dark on light first
// (inverted_page.h), and so is each region printed light on dark inside a
// light page (inverted_regions.h), unless that is switched off. When the writing
// direction is not given, the layout tells it (writing_direction.h).
// Vertical text is read as the horizontal text of the transposed page, and
// a page scanned at an angle is straightened, by moving each column up or
// down at small angles (deskew.h), by turning the ink at larger ones
// (rotate_ink.h; the grey page when there is one, rotate_grey.h), unless
// that is switched off. Boxes found on the oriented
// ink are mapped back to the page with toPage.
#ifndef NOKARI_PAGEREADER_ORIENT_H
#define NOKARI_PAGEREADER_ORIENT_H

#include "deskew.h"
#include "rotate_grey.h"
#include "rotate_ink.h"
#include "page_types.h"

namespace nokari::page {

struct OrientedPage {
    InkImage ink;  // upright lines (transposed for vertical text), straightened
    bool vertical = false;
    bool inverted = false;     // the page was light on dark: its ink was swapped with the ground
    int32_t invertedRegions = 0;  // dark boxes of light text swapped with their ground (inverted_regions.h)
    double slope = 0;          // the skew taken out, 0 when none
    ShearedInk shear;          // the shear's geometry (its ink is `ink`), at slopes up to kMaxShearSlope
    bool rotated = false;      // straightened by turning the ink, not by the shear
    RotatedInk rotation;       // the turn's geometry (its ink is `ink`)
    int32_t uprightHeight = 0; // rows before straightening

    // The box of the page that holds what `box` of the oriented ink holds.
    Box toPage(const Box& box) const;
};

struct OrientSwitches {
    bool vertical = false;       // the text is set in columns (unless findDirection)
    bool findDirection = false;  // tell the direction by the layout (writing_direction.h)
    bool findInverted = true;    // look for a light-on-dark page and regions (inverted_page.h, inverted_regions.h)
    bool straighten = true;      // look for skew and take it out (deskew.h)
    // The grey page the ink was binarised from (at `threshold`, -1: Otsu's),
    // or null: a page turned far is then turned in grey and binarised again
    // (rotate_grey.h). When the inversion was taken out before orientPage
    // (`inversionTakenOut`), `inverted` tells whether the page was light on dark.
    const GreyView* grey = nullptr;
    int32_t threshold = -1;
    bool inversionTakenOut = false;
    bool inverted = false;
};

// Takes the binarised page over: at most two page images are held at a time
// (three while a turned grey page with uneven paper is binarised again).
OrientedPage orientPage(InkImage ink, const OrientSwitches& switches);

// The first step of orientPage alone: a light-on-dark page, and dark
// regions of light text, turned dark on light in place; `out` (may be
// null) records it.
void takeOutInversion(InkImage* ink, OrientedPage* out);

}  // namespace nokari::page

#endif
