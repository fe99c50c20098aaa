// pdf_module.cpp - opening libnokari_pdf.so on first use.
#include "pdf_module.h"

#include <dlfcn.h>

#include <mutex>

namespace nokari::page {
namespace {

struct Opened {
    const PdfModule* module = nullptr;
    std::string failure;
};

// The folder of the object (library or program) this code is linked into,
// with its trailing slash; empty when it cannot be told.
std::string folderOfThisObject() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&pdfModule), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Opened open() {
    Opened opened;
    const std::string beside = folderOfThisObject() + kPdfModuleFile;
    void* handle = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) handle = dlopen(kPdfModuleFile, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        opened.failure = std::string("PDF support is not installed (") + (why != nullptr ? why : kPdfModuleFile) + ")";
        return opened;
    }
    using Entry = const PdfModule* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kPdfModuleEntry));
    const PdfModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->version != kPdfModuleVersion ||
        module->size != static_cast<int32_t>(sizeof(PdfModule))) {
        opened.failure = std::string("PDF support is of another build (") + kPdfModuleFile + ")";
        return opened;  // left open: unloading a library that ran its constructors gains nothing
    }
    opened.module = module;
    return opened;
}

}  // namespace

const PdfModule* pdfModule(std::string* message) {
    static std::once_flag once;
    static Opened opened;
    std::call_once(once, [] { opened = open(); });
    if (opened.module == nullptr && message != nullptr) *message = opened.failure;
    return opened.module;
}

}  // namespace nokari::page
