// document_output.cpp - documents through the page library's writers, on
// the command's checked standard output.
#include "document_output.h"

#include <cstdio>

#include "checked_output.h"
#include "exit_codes.h"
#include "nokari.h"

namespace nokari::cli {
namespace {

int32_t writeToStandardOutput(void*, const char* data, size_t size) {
    writeOutput(std::string(data, size));
    return outputFailed() ? 1 : 0;
}

int exitCodeOf(int32_t status, std::string* message) {
    switch (status) {
        case NOKARI_OK: return kExitOk;
        case NOKARI_FONT_MISSING:
            *message = "the font IPA Gothic is not installed (Debian: fonts-ipafont-gothic); the PDF's text needs it";
            return kExitOutputFailed;
        case NOKARI_IMAGE_UNSUPPORTED:
            *message = "PDF output needs the PDF module (libnokari_pdf.so), which is not installed";
            return kExitOutputFailed;
        case NOKARI_OUT_OF_MEMORY:
            *message = "out of memory writing the document";
            return kExitEngine;
        default:
            // Standard output failed; finishOutput reports it.
            message->clear();
            return kExitOutputFailed;
    }
}

}  // namespace

DocumentOutput::DocumentOutput(int32_t format) {
    failure_ = nokari_document_begin(format, writeToStandardOutput, nullptr, &document_);
}

DocumentOutput::~DocumentOutput() { nokari_document_end(&document_); }

int DocumentOutput::add(const NokariPage* page, const NokariImage& image, const std::string& file, int32_t number,
                        int32_t dpi, std::string* message) {
    if (failure_ == NOKARI_OK) {
        const NokariPageSource source{file.c_str(), number, dpi};
        failure_ = nokari_document_add_page(document_, page, &image, &source);
    }
    return exitCodeOf(failure_, message);
}

int DocumentOutput::finish(std::string* message) {
    if (failure_ == NOKARI_OK) failure_ = nokari_document_end(&document_);
    return exitCodeOf(failure_, message);
}

std::string overlayPathFor(const std::string& base, int32_t index) {
    if (index <= 1) return base;
    const size_t slash = base.rfind('/');
    const size_t dot = base.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    const std::string suffix = "-" + std::to_string(index);
    return hasExtension ? base.substr(0, dot) + suffix + base.substr(dot) : base + suffix;
}

int writeOverlayFile(const NokariPage* page, const NokariImage& image, const std::string& path,
                     std::string* message) {
    char why[512];
    const int32_t status = nokari_page_write_overlay(page, &image, path.c_str(), why, sizeof why);
    if (status == NOKARI_OK) return kExitOk;
    *message = why[0] != '\0' ? std::string(why) : std::string("cannot write the overlay ") + path;
    return status == NOKARI_OUT_OF_MEMORY ? kExitEngine : kExitOutputFailed;
}

int writePageOutputs(DocumentOutput* document, const std::string& overlay, const NokariPage* page,
                     const NokariImage& image, const std::string& file, int32_t number, int32_t dpi, int32_t index,
                     std::string* message) {
    if (document != nullptr) {
        const int code = document->add(page, image, file, number, dpi, message);
        if (code != kExitOk) return code;
    }
    return overlay.empty() ? kExitOk : writeOverlayFile(page, image, overlayPathFor(overlay, index), message);
}

}  // namespace nokari::cli
