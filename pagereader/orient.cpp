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
namespace {

// Paper kept around the ink when the grey page is turned (pixels).
constexpr int32_t kTurnMargin = 8;

}  // namespace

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
            // on light again as the page's ink was. Only the part that
            // holds the ink, and a margin for the binarisation, is turned.
            const GreyView& grey = *switches.grey;
            const Box bounds = inkBounds(ink);
            const Box keep{std::max(0, bounds.left - kTurnMargin), std::max(0, bounds.top - kTurnMargin),
                           std::min(ink.width, bounds.right + kTurnMargin),
                           std::min(ink.height, bounds.bottom + kTurnMargin)};
            ink = InkImage{};
            TurnedGrey turned = rotateGrey(grey, out.vertical, out.slope, keep, paperGrey(grey));
            out.rotation = std::move(turned.turn);
            ink = binarisePage(turned.grey, switches.threshold).ink;
            turned.grey = GreyImage{};
            if (ink.pixels.empty()) {  // one grey level: all ground
                ink.width = out.rotation.ink.width;
                ink.height = out.rotation.ink.height;
                ink.pixels.assign(static_cast<size_t>(ink.width) * ink.height, 0);
            } else {
                if (out.inverted || switches.inverted) invertInk(&ink);
                if (switches.findInverted || switches.inversionTakenOut) invertDarkRegions(&ink);
            }
        } else {
            out.rotation = rotateInk(ink, out.slope);
            ink = std::move(out.rotation.ink);
        }
        out.rotation.ink = InkImage{};
    } else if (out.slope != 0) {
        out.shear = shearColumns(ink, out.slope);
        ink = std::move(out.shear.ink);
        out.shear.ink = InkImage{};
    }
    out.ink = std::move(ink);
    return out;
}

}  // namespace nokari::page
