// read_tiff.cpp - TIFF through libtiff's RGBA reading interface, first page.
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include "image_file.h"
#include "page_reader.h"

namespace nokari::page {
namespace {

// libtiff reports through a process-wide handler; the last error is kept
// here so the caller can name it.
thread_local std::string lastTiffError;

void keepTiffError(const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    lastTiffError = module != nullptr ? std::string(module) + ": " + text : std::string(text);
}

void ignoreTiffWarning(const char*, const char*, va_list) {}

}  // namespace

ImageStatus readTiffFile(const std::string& path, GreyImage* grey, std::string* message) {
    TIFFSetErrorHandler(keepTiffError);
    TIFFSetWarningHandler(ignoreTiffWarning);
    lastTiffError.clear();
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        *message = "malformed TIFF: " + (lastTiffError.empty() ? std::string("cannot read the header") : lastTiffError);
        return ImageStatus::kMalformed;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    if (width == 0 || height == 0) {
        TIFFClose(tiff);
        *message = "malformed TIFF: no image size";
        return ImageStatus::kMalformed;
    }
    if (checkPageSize(width, height) != kPageOk) {
        TIFFClose(tiff);
        *message = "image of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is beyond the limit of " + std::to_string(kMaxSide) + " pixels a side and " +
                   std::to_string(kMaxPixels) + " pixels in all";
        return ImageStatus::kTooLarge;
    }
    char why[1024] = "";
    if (!TIFFRGBAImageOK(tiff, why)) {
        TIFFClose(tiff);
        *message = std::string("unsupported TIFF variant: ") + why;
        return ImageStatus::kUnsupported;
    }
    std::vector<uint32_t> rgba(static_cast<size_t>(width) * height);
    const int ok = TIFFReadRGBAImageOriented(tiff, width, height, rgba.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    if (!ok) {
        *message = "malformed or truncated TIFF: " + (lastTiffError.empty() ? std::string("cannot decode") : lastTiffError);
        return ImageStatus::kMalformed;
    }
    grey->width = static_cast<int32_t>(width);
    grey->height = static_cast<int32_t>(height);
    grey->pixels.resize(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i) {
        const uint32_t p = rgba[i];
        const uint32_t a = TIFFGetA(p);
        // Over white: c * a + 255 * (255 - a), per channel, in 0..255.
        const uint32_t r = (TIFFGetR(p) * a + 255 * (255 - a) + 127) / 255;
        const uint32_t g = (TIFFGetG(p) * a + 255 * (255 - a) + 127) / 255;
        const uint32_t b = (TIFFGetB(p) * a + 255 * (255 - a) + 127) / 255;
        grey->pixels[i] = lumaOf(r, g, b);
    }
    return ImageStatus::kOk;
}

}  // namespace nokari::page
