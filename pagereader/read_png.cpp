// read_png.cpp - PNG through libpng's simplified reading interface.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "image_file.h"
#include "page_reader.h"

namespace nokari::page {
namespace {

// libpng allocates an ancillary chunk's declared length before it reads the
// chunk, so a file of a few dozen bytes can make it ask for gigabytes (the
// interface gives no hold on its limits). Every chunk up to IEND but the
// image data (which libpng streams, and reports cut short itself) must
// therefore fit in the file; answers false with `message` set when one
// does not.
bool chunksFitTheFile(const std::string& path, std::string* message) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return true;  // libpng reports it
    bool fit = true;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        long at = 8;  // after the signature
        unsigned char header[8];
        while (fit && size >= 0 && at + 8 <= size && std::fseek(file, at, SEEK_SET) == 0 &&
               std::fread(header, 1, sizeof header, file) == sizeof header) {
            const uint32_t length = (uint32_t{header[0]} << 24) | (uint32_t{header[1]} << 16) |
                                    (uint32_t{header[2]} << 8) | header[3];
            const long end = at + 12 + static_cast<long>(length);
            const bool imageData = std::memcmp(header + 4, "IDAT", 4) == 0;
            if (length > 0x7FFFFFFFu || (end > size && !imageData)) {
                *message = "malformed or truncated PNG: the " +
                           std::string(reinterpret_cast<const char*>(header + 4), 4) + " chunk claims " +
                           std::to_string(length) + " bytes, more than the file holds";
                fit = false;
            }
            if (std::memcmp(header + 4, "IEND", 4) == 0) break;
            at = end;
        }
    }
    std::fclose(file);
    return fit;
}

}  // namespace

ImageStatus readPngFile(const std::string& path, GreyImage* grey, std::string* message) {
    if (!chunksFitTheFile(path, message)) return ImageStatus::kMalformed;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *message = std::string("malformed PNG: ") + image.message;
        png_image_free(&image);
        return ImageStatus::kMalformed;
    }
    if (checkPageSize(image.width, image.height) != kPageOk) {
        *message = "image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                   " pixels is beyond the limit of " + std::to_string(kMaxSide) + " pixels a side and " +
                   std::to_string(kMaxPixels) + " pixels in all";
        png_image_free(&image);
        return ImageStatus::kTooLarge;
    }
    // Transparent parts are composed over white paper.
    image.format = PNG_FORMAT_GRAY;
    png_color white = {255, 255, 255};
    grey->width = static_cast<int32_t>(image.width);
    grey->height = static_cast<int32_t>(image.height);
    grey->pixels.assign(PNG_IMAGE_SIZE(image), 255);
    if (!png_image_finish_read(&image, &white, grey->pixels.data(), 0, nullptr)) {
        *message = std::string("malformed or truncated PNG: ") + image.message;
        png_image_free(&image);
        *grey = GreyImage{};
        return ImageStatus::kMalformed;
    }
    png_image_free(&image);
    return ImageStatus::kOk;
}

}  // namespace nokari::page
