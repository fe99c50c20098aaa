// pdf_module_entry.cpp - the entry point of libnokari_pdf.so: the table of
// the poppler reader and the cairo writers (pdf_module.h).
#include "pdf_module.h"
#include "write_overlay.h"

namespace {

const nokari::page::PdfModule kModule = {
    nokari::page::kPdfModuleVersion,
    static_cast<int32_t>(sizeof(nokari::page::PdfModule)),
    nokari::page::readPdfFile,
    nokari::page::output::makePdfWriter,
    nokari::page::output::writeOverlay,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const nokari::page::PdfModule* nokari_pdf_module() { return &kModule; }
