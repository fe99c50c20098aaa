// orient.cpp - transposition for vertical text, then the deskew shear or
// turn.
#include "orient.h"

#include <cmath>
#include <utility>

#include "binarise.h"
#include "connected_components.h"
#include "inverted_page.h"
#include "inverted_regions.h"
#include "writing_direction.h"

namespace nokari::page {

Box OrientedPage::toPage(const Box& box) const {
    const Box straight = rotated ? rotation.toPage(box) : slope != 0 ? shear.unshear(box, uprightHeight) : box;
    return vertical ? straight.transposed() : straight;
}

void takeOutInversion(InkImage* ink, OrientedPage* out) {
    const bool inverted = looksInverted(*ink);
    if (inverted) invertInk(ink);
    const int32_t regions = invertDarkRegions(ink);
    if (out != nullptr) {
        out->inverted = inverted;
        out->invertedRegions = regions;
    }
}

OrientedPage orientPage(InkImage ink, const OrientSwitches& switches) {
    OrientedPage out;
    if (switches.findInverted) takeOutInversion(&ink, &out);
    out.vertical = switches.findDirection ? layoutIsVertical(measureLayout(ink)) : switches.vertical;
    if (out.vertical) ink = transposeInk(ink);
    out.uprightHeight = ink.height;
    out.slope = switches.straighten ? estimateSkew(ink) : 0;
    if (std::fabs(out.slope) > kMaxShearSlope) {
        out.rotated = true;
        if (switches.grey != nullptr) {
            // Turned in grey and binarised as the page was; then turned dark
            // on light again as the page's ink was.
            const GreyView& grey = *switches.grey;
            out.rotation = turnOfPage(ink.width, ink.height, out.slope);
            ink = InkImage{};
            const GreyImage turned = rotateGrey(grey, out.vertical, out.slope, paperGrey(grey));
            out.rotation.ink = binarisePage(turned, switches.threshold).ink;
            if (out.inverted || switches.inverted) invertInk(&out.rotation.ink);
            if (switches.findInverted || switches.inversionTakenOut) invertDarkRegions(&out.rotation.ink);
        } else {
            out.rotation = rotateInk(ink, out.slope);
        }
        ink = std::move(out.rotation.ink);
        out.rotation.ink.width = ink.width;  // kept for toPage: the turned page's size
        out.rotation.ink.height = ink.height;
    } else if (out.slope != 0) {
        out.shear = shearColumns(ink, out.slope);
        ink = std::move(out.shear.ink);
        out.shear.ink = InkImage{};
    }
    out.ink = std::move(ink);
    return out;
}

}  // namespace nokari::page
