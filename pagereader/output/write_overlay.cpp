// write_overlay.cpp - the overlay picture, drawn with cairo and written as
// PNG.
//
// The page is shown faded (its grey values halved towards white) so the
// boxes stand out; line boxes are blue, character boxes take their band's
// colour, a space is not drawn. A label is set in IPA Gothic at the box's
// size, to the right of the box in horizontal text and to its left in
// vertical text (where the next column lies), on a white ground.
#include "write_overlay.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "grey_surface.h"
#include "page_layout.h"
#include "text_font.h"

namespace nokari::page::output {
namespace {

constexpr ConfidenceBand kBands[] = {
    {80.0, 0.0, 0.6, 0.0, false},  // sure: the engine's score is low
    {60.0, 0.95, 0.55, 0.0, true},  // doubtful
    {0.0, 0.9, 0.0, 0.0, true},     // poor, or no candidate at all
};

void drawBox(cairo_t* cr, const NokariPageBox& b) {
    cairo_rectangle(cr, b.left + 0.5, b.top + 0.5, b.right - b.left - 1.0, b.bottom - b.top - 1.0);
    cairo_stroke(cr);
}

void drawLabel(cairo_t* cr, const std::string& text, const NokariPageBox& b, bool vertical) {
    const double size = std::max(10, std::max(b.right - b.left, b.bottom - b.top));
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const double x = vertical ? b.left - extents.x_advance - 2 : b.right + 2;
    const double y = b.bottom;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, x, y - size, extents.x_advance, size * 1.15);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.0, 0.0);
    cairo_move_to(cr, x, y - size * 0.12);
    cairo_show_text(cr, text.c_str());
}

}  // namespace

const ConfidenceBand& confidenceBandOf(double confidence) {
    for (const ConfidenceBand& band : kBands) {
        if (confidence >= band.floor) return band;
    }
    return kBands[sizeof kBands / sizeof kBands[0] - 1];
}

WriteStatus writeOverlay(const NokariPage* page, const NokariImage& image, const std::string& path,
                         std::string* message) {
    cairo_font_face_t* face = textFontFace(message);
    if (face == nullptr) return WriteStatus::kNoFont;
    cairo_surface_t* surface = greySurfaceOf(image, true);
    if (surface == nullptr) {
        *message = "cannot make the overlay picture: out of memory";
        return WriteStatus::kSinkFailed;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, face);
    cairo_set_line_width(cr, 1.0);
    if (page != nullptr) {
        for (int32_t l = 0; l < page->lineCount; ++l) {
            const NokariPageLine& line = page->lines[l];
            const bool vertical = line.vertical != 0;
            cairo_set_source_rgb(cr, 0.1, 0.3, 0.95);
            drawBox(cr, line.box);
            for (int32_t i = 0; i < line.charCount; ++i) {
                const NokariPageChar& c = line.chars[i];
                if (c.code == 0x0020) continue;
                const ConfidenceBand& band = confidenceBandOf(charConfidence(c));
                cairo_set_source_rgb(cr, band.red, band.green, band.blue);
                drawBox(cr, c.box);
                if (band.labelled) drawLabel(cr, utf8Of(c.code), c.box, vertical);
            }
        }
    }
    cairo_destroy(cr);
    errno = 0;
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        *message = "cannot write the overlay " + path + ": " +
                   (errno != 0 ? std::string(std::strerror(errno)) : std::string(cairo_status_to_string(status)));
        return WriteStatus::kSinkFailed;
    }
    return WriteStatus::kOk;
}

}  // namespace nokari::page::output
