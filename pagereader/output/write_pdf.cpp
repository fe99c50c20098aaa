// write_pdf.cpp - a searchable PDF through cairo: each page is its image,
// drawn over a text layer that puts every recognised character, in IPA
// Gothic, on the box where it was read.
//
// The page is the image at source.dpi (72 / dpi points a pixel). Each
// line's characters are set at the line's thickness as their size and
// stretched along the line to reach the next character, so a viewer's
// search, selection and copy find the text where the ink is and tell no
// gaps inside a word; a space is a space character, which text extraction
// takes as a word break. Vertical lines are set turned a quarter to the
// right, running down the column. The opaque image over the text hides it:
// cairo leaves out drawing that would be invisible, so the layer cannot be
// drawn in an invisible ink instead. Ruby lines are left out, as in the
// page's text.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <vector>

#include "document_writer.h"
#include "grey_surface.h"
#include "page_layout.h"
#include "text_font.h"

namespace nokari::page::output {
namespace {

cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length) {
    CheckedSink* sink = static_cast<CheckedSink*>(closure);
    return sink->emit(reinterpret_cast<const char*>(data), length) ? CAIRO_STATUS_SUCCESS
                                                                   : CAIRO_STATUS_WRITE_ERROR;
}

// Sets `text` from the current point, `advance` pixels long along the
// baseline and `size` pixels tall.
void setStretched(cairo_t* cr, const std::string& text, double advance, double size) {
    cairo_matrix_t unit;
    cairo_matrix_init_scale(&unit, 1.0, 1.0);
    cairo_set_font_matrix(cr, &unit);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    const double natural = extents.x_advance > 0.01 ? extents.x_advance : 1.0;
    cairo_matrix_t stretched;
    cairo_matrix_init_scale(&stretched, std::max(advance, 1.0) / natural, size);
    cairo_set_font_matrix(cr, &stretched);
    cairo_show_text(cr, text.c_str());
}

void drawTextLayer(cairo_t* cr, const NokariPage& page, double descent) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int32_t l = 0; l < page.lineCount; ++l) {
        const NokariPageLine& line = page.lines[l];
        if (line.rubyOf >= 0) continue;
        const bool vertical = line.vertical != 0;
        const double size = vertical ? line.box.right - line.box.left : line.box.bottom - line.box.top;
        for (int32_t i = 0; i < line.charCount; ++i) {
            const NokariPageBox& b = line.chars[i].box;
            const NokariPageBox* next = i + 1 < line.charCount ? &line.chars[i + 1].box : nullptr;
            const std::string text = utf8Of(line.chars[i].code);
            cairo_save(cr);
            if (vertical) {
                const double advance = (next != nullptr ? next->top : b.bottom) - b.top;
                cairo_translate(cr, line.box.left + descent * size, b.top);
                cairo_rotate(cr, M_PI / 2);
                cairo_move_to(cr, 0, 0);
                setStretched(cr, text, advance > 0 ? advance : b.bottom - b.top, size);
            } else {
                const double advance = (next != nullptr ? next->left : b.right) - b.left;
                cairo_move_to(cr, b.left, line.box.bottom - descent * size);
                setStretched(cr, text, advance > 0 ? advance : b.right - b.left, size);
            }
            cairo_restore(cr);
        }
    }
}

class PdfWriter : public DocumentWriter {
public:
    explicit PdfWriter(Sink sink) : out_(std::move(sink)) {}
    ~PdfWriter() override {
        if (surface_ != nullptr) {
            cairo_surface_finish(surface_);
            cairo_surface_destroy(surface_);
        }
    }

    WriteStatus addPage(const NokariPage* page, const NokariImage* image, const PageSource& source) override {
        if (image == nullptr) return WriteStatus::kNeedsImage;
        std::string message;
        cairo_font_face_t* face = textFontFace(&message);
        if (face == nullptr) return WriteStatus::kNoFont;
        const double scale = 72.0 / (source.dpi > 0 ? source.dpi : 300);
        const double width = image->width * scale;
        const double height = image->height * scale;
        if (surface_ == nullptr) {
            surface_ = cairo_pdf_surface_create_for_stream(writeToSink, &out_, width, height);
            cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "nokari");
        } else {
            cairo_pdf_surface_set_size(surface_, width, height);
        }
        cairo_surface_t* picture = greySurfaceOf(*image, false);
        if (picture == nullptr) return WriteStatus::kSinkFailed;
        cairo_t* cr = cairo_create(surface_);
        cairo_scale(cr, scale, scale);
        cairo_set_font_face(cr, face);
        if (page != nullptr) {
            cairo_font_extents_t font;
            cairo_set_font_size(cr, 1.0);
            cairo_font_extents(cr, &font);
            drawTextLayer(cr, *page, font.descent / (font.ascent + font.descent));
        }
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        cairo_show_page(cr);
        const cairo_status_t status = cairo_status(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(picture);
        return status == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS
                   ? WriteStatus::kOk
                   : WriteStatus::kSinkFailed;
    }

    WriteStatus finish() override {
        if (surface_ == nullptr) {
            // No page: a document of one empty A4 page, as a PDF needs one.
            surface_ = cairo_pdf_surface_create_for_stream(writeToSink, &out_, 595.0, 842.0);
            cairo_t* cr = cairo_create(surface_);
            cairo_show_page(cr);
            cairo_destroy(cr);
        }
        cairo_surface_finish(surface_);
        const cairo_status_t status = cairo_surface_status(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
        return status == CAIRO_STATUS_SUCCESS ? WriteStatus::kOk : WriteStatus::kSinkFailed;
    }

private:
    CheckedSink out_;
    cairo_surface_t* surface_ = nullptr;
};

}  // namespace

std::unique_ptr<DocumentWriter> makePdfWriter(Sink sink) { return std::make_unique<PdfWriter>(std::move(sink)); }

}  // namespace nokari::page::output
