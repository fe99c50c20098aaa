// image_file.h - page images from PNG, TIFF and Netpbm files, as grey.
//
// Decoding is done by libpng, libtiff and libnetpbm. Colour becomes grey by
// the Rec. 601 luma weights, alpha is composed over white, 16-bit samples
// are scaled to 8 bits, and 1-bit images give black (ink) 0 and white 255.
#ifndef NOKARI_PAGEREADER_IMAGE_FILE_H
#define NOKARI_PAGEREADER_IMAGE_FILE_H

#include <string>

#include "page_types.h"

namespace nokari::page {

enum class ImageStatus : int32_t {
    kOk = 0,
    kCannotOpen = 40,   // missing, unreadable or a folder
    kMalformed = 41,    // truncated or corrupt data
    kUnsupported = 42,  // not PNG, TIFF or Netpbm, or a variant the readers refuse
    kTooLarge = 33,     // beyond the page size limit (page_reader.h)
};

// Reads `path` into `grey`. On failure `message` says what is wrong (without
// the file name, which the caller adds).
ImageStatus loadImageFile(const std::string& path, GreyImage* grey, std::string* message);

// The decoders, for files already recognised by their signature.
ImageStatus readPngFile(const std::string& path, GreyImage* grey, std::string* message);
ImageStatus readTiffFile(const std::string& path, GreyImage* grey, std::string* message);
ImageStatus readNetpbmFile(const std::string& path, GreyImage* grey, std::string* message);

// Grey value of an RGB triple (8-bit), by 0.299 R + 0.587 G + 0.114 B.
inline uint8_t lumaOf(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

}  // namespace nokari::page

#endif
