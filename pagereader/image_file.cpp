// image_file.cpp - choose the decoder by the file's signature.
#include "image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "page_reader.h"
#include "pdf_module.h"

namespace nokari::page {

static_assert(DecodeOptions{}.maxPixels == kMaxPixels, "the default limit is the page reader's");

std::string tooLargeMessage(int64_t width, int64_t height, int64_t maxPixels) {
    return "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is beyond the limit of " +
           std::to_string(kMaxSide) + " pixels a side and " + std::to_string(maxPixels) + " pixels in all";
}

std::string noSuchPageMessage(int32_t page, int32_t pageCount) {
    return "no page at index " + std::to_string(page) + ": the file has " + std::to_string(pageCount) +
           (pageCount == 1 ? " page" : " pages");
}

std::string limitedPagesMessage(int32_t page) {
    return "no page at index " + std::to_string(page) + ": only the first " + std::to_string(kMaxImagePages) +
           " pages of a file are read";
}

ImageStatus loadImageFile(const std::string& path, int32_t page, const DecodeOptions& options, GreyImage* grey,
                          int32_t* pageCount, std::string* message, bool* pagesLimited) {
    int32_t ignored = 0;
    if (pageCount == nullptr) pageCount = &ignored;
    *pageCount = 0;
    if (pagesLimited != nullptr) *pagesLimited = false;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        *message = std::string("cannot open: ") + std::strerror(errno);
        return ImageStatus::kCannotOpen;
    }
    if (S_ISDIR(info.st_mode)) {
        *message = "cannot open: it is a directory";
        return ImageStatus::kCannotOpen;
    }
    // A FIFO would block until a writer comes, and the decoders open the
    // file again after the signature is read.
    if (!S_ISREG(info.st_mode)) {
        *message = "cannot open: it is not a regular file";
        return ImageStatus::kCannotOpen;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *message = std::string("cannot open: ") + std::strerror(errno);
        return ImageStatus::kCannotOpen;
    }
    // A PDF header may follow other bytes within the first kilobyte.
    unsigned char head[1024] = {};
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);

    if (got == 0) {
        *message = "the file is empty";
        return ImageStatus::kMalformed;
    }
    const bool png = got >= 4 && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
    const bool netpbm = got >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7';
    const bool jpeg = got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    const bool webp = got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
    if (png || netpbm || jpeg || webp) {
        *pageCount = 1;
        if (page != 0) {
            *message = noSuchPageMessage(page, 1);
            return ImageStatus::kNoSuchPage;
        }
        if (jpeg) return readJpegFile(path, options, grey, message);
        if (webp) return readWebpFile(path, options, grey, message);
        return png ? readPngFile(path, grey, message) : readNetpbmFile(path, grey, message);
    }
    if (got >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[2] == 42 && head[3] == 0) ||
                     (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && head[3] == 42))) {
        return readTiffFile(path, page, grey, pageCount, message, pagesLimited);
    }
    if (memmem(head, got, "%PDF-", 5) != nullptr) {
        const PdfModule* pdf = pdfModule(message);
        if (pdf == nullptr) return ImageStatus::kUnsupported;
        return pdf->readPdfFile(path, page, options, grey, pageCount, message, pagesLimited);
    }
    const char* known = nullptr;
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') known = "BMP";
    if (got >= 4 && std::memcmp(head, "GIF8", 4) == 0) known = "GIF";
    if (got >= 4 && std::memcmp(head, "RIFF", 4) == 0) known = "RIFF";
    *message = std::string("unsupported image format") + (known ? std::string(" (") + known + ")" : std::string()) +
               "; use PNG, JPEG, TIFF, WebP, PDF or PBM/PGM/PPM";
    return ImageStatus::kUnsupported;
}

}  // namespace nokari::page
