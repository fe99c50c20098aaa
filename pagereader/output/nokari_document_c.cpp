// nokari_document_c.cpp - the C interface of the document writers and the
// overlay (nokari_page.h). No C++ exception leaves this file.
#include <cstring>
#include <new>

#include "document_writer.h"
#include "nokari.h"
#include "nokari_page.h"
#include "pdf_module.h"

using namespace nokari::page::output;

struct NokariDocument {
    std::unique_ptr<DocumentWriter> writer;
    bool failed = false;
};

namespace {

int32_t statusOf(WriteStatus status) {
    switch (status) {
        case WriteStatus::kOk: return NOKARI_OK;
        case WriteStatus::kNoFont: return NOKARI_FONT_MISSING;
        case WriteStatus::kNeedsImage: return NOKARI_BAD_ARGUMENT;
        default: return NOKARI_WRITE_FAILED;
    }
}

bool validPage(const NokariPage* page) {
    return page == nullptr || (page->width > 0 && page->height > 0 && page->lineCount >= 0 &&
                               (page->lineCount == 0 || page->lines != nullptr));
}

bool validImage(const NokariImage* image, const NokariPage* page) {
    if (image == nullptr) return true;
    if (image->width <= 0 || image->height <= 0 || image->pixels == nullptr) return false;
    return page == nullptr || (page->width == image->width && page->height == image->height);
}

}  // namespace

extern "C" NOKARI_PAGE_API int32_t nokari_document_begin(int32_t format, NokariWriteFunction write, void* context,
                                                         NokariDocument** document) {
    if (document == nullptr) return NOKARI_BAD_ARGUMENT;
    *document = nullptr;
    if (write == nullptr) return NOKARI_BAD_ARGUMENT;
    try {
        Sink sink = [write, context](const char* data, size_t size) { return write(context, data, size) == 0; };
        std::unique_ptr<NokariDocument> made(new NokariDocument);
        switch (format) {
            case NOKARI_FORMAT_HOCR: made->writer = makeHocrWriter(sink); break;
            case NOKARI_FORMAT_ALTO: made->writer = makeAltoWriter(sink); break;
            case NOKARI_FORMAT_TSV: made->writer = makeTsvWriter(sink); break;
            case NOKARI_FORMAT_PDF: {
                const nokari::page::PdfModule* pdf = nokari::page::pdfModule(nullptr);
                if (pdf == nullptr) return NOKARI_IMAGE_UNSUPPORTED;
                made->writer = pdf->makePdfWriter(sink);
                break;
            }
            default: return NOKARI_BAD_ARGUMENT;
        }
        *document = made.release();
        return NOKARI_OK;
    } catch (const std::bad_alloc&) {
        return NOKARI_OUT_OF_MEMORY;
    }
}

extern "C" NOKARI_PAGE_API int32_t nokari_document_add_page(NokariDocument* document, const NokariPage* page,
                                                            const NokariImage* image, const NokariPageSource* source) {
    if (document == nullptr || !validPage(page) || !validImage(image, page)) return NOKARI_BAD_ARGUMENT;
    if (document->failed) return NOKARI_WRITE_FAILED;
    try {
        PageSource from;
        if (source != nullptr) {
            if (source->file != nullptr) from.file = source->file;
            if (source->page > 0) from.number = source->page;
            if (source->dpi > 0) from.dpi = source->dpi;
        }
        const int32_t status = statusOf(document->writer->addPage(page, image, from));
        if (status == NOKARI_WRITE_FAILED) document->failed = true;
        return status;
    } catch (const std::bad_alloc&) {
        return NOKARI_OUT_OF_MEMORY;
    }
}

extern "C" NOKARI_PAGE_API int32_t nokari_document_end(NokariDocument** document) {
    if (document == nullptr || *document == nullptr) return NOKARI_OK;
    int32_t status = NOKARI_WRITE_FAILED;
    try {
        if (!(*document)->failed) status = statusOf((*document)->writer->finish());
    } catch (const std::bad_alloc&) {
        status = NOKARI_OUT_OF_MEMORY;
    }
    delete *document;
    *document = nullptr;
    return status;
}

extern "C" NOKARI_PAGE_API int32_t nokari_page_write_overlay(const NokariPage* page, const NokariImage* image,
                                                             const char* path, char* message, size_t messageSize) {
    if (message != nullptr && messageSize > 0) message[0] = '\0';
    if (image == nullptr || path == nullptr || !validPage(page) || !validImage(image, page)) return NOKARI_BAD_ARGUMENT;
    try {
        std::string why;
        const nokari::page::PdfModule* pdf = nokari::page::pdfModule(&why);
        const int32_t status = pdf == nullptr ? NOKARI_IMAGE_UNSUPPORTED : statusOf(pdf->writeOverlay(page, *image, path, &why));
        if (status != NOKARI_OK && message != nullptr && messageSize > 0) {
            const size_t n = why.size() < messageSize - 1 ? why.size() : messageSize - 1;
            std::memcpy(message, why.data(), n);
            message[n] = '\0';
        }
        return status;
    } catch (const std::bad_alloc&) {
        return NOKARI_OUT_OF_MEMORY;
    }
}
