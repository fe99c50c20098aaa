// pdf_module.h - PDF pages in (poppler) and the searchable PDF and the
// overlay picture out (cairo), kept in a module of their own,
// libnokari_pdf.so, that is opened on first use: poppler, cairo and
// fontconfig with their dependencies cost a process about 5 ms to load,
// more than a clean page's dictionaries, and only these three need them.
//
// The module is looked for beside the library or program that holds this
// loader, then by the dynamic loader's search path. It is built from the
// same sources in the same build, so its entry points take the reader's own
// types; the table's version and size must agree.
#ifndef NOKARI_PAGEREADER_PDF_MODULE_H
#define NOKARI_PAGEREADER_PDF_MODULE_H

#include <cstdint>
#include <memory>
#include <string>

#include "image_file.h"
#include "output/document_writer.h"

namespace nokari::page {

struct PdfModule {
    int32_t version;
    int32_t size;  // sizeof(PdfModule)
    ImageStatus (*readPdfFile)(const std::string& path, int32_t page, const DecodeOptions& options, GreyImage* grey,
                               int32_t* pageCount, std::string* message, bool* pagesLimited);
    std::unique_ptr<output::DocumentWriter> (*makePdfWriter)(output::Sink sink);
    output::WriteStatus (*writeOverlay)(const NokariPage* page, const NokariImage& image, const std::string& path,
                                        std::string* message);
};

constexpr int32_t kPdfModuleVersion = 1;
constexpr char kPdfModuleFile[] = "libnokari_pdf.so";
// The module's one exported function: `const PdfModule* nokari_pdf_module(void)`.
constexpr char kPdfModuleEntry[] = "nokari_pdf_module";

// The module, opened on the first call from any thread; null, with
// `*message` saying what is missing, when it cannot be opened.
const PdfModule* pdfModule(std::string* message);

}  // namespace nokari::page

#endif
