// read_png.cpp - PNG through libpng's simplified reading interface.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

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

[[noreturn]] void failPng(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignorePngWarning(png_structp, png_const_charp) {}

void appendPngBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}
void flushPng(png_structp) {}

// The grey that the simplified interface makes of each colour (0xRRGGBB),
// read as readPngFile reads: a one-row 8-bit RGB PNG of them with no chunk
// but IHDR, IDAT and IEND, as the files taken by rows have. False when
// libpng cannot make or read it.
bool simplifiedGreysOf(const std::vector<uint32_t>& colours, std::vector<uint8_t>* greys) {
    if (colours.empty() || colours.size() > 0x7FFFFFFFu / 3) return false;
    std::vector<uint8_t> file;
    std::vector<uint8_t> row(colours.size() * 3);
    for (size_t i = 0; i < colours.size(); ++i) {
        row[3 * i] = static_cast<uint8_t>(colours[i] >> 16);
        row[3 * i + 1] = static_cast<uint8_t>(colours[i] >> 8);
        row[3 * i + 2] = static_cast<uint8_t>(colours[i]);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, &file, appendPngBytes, flushPng);
        png_set_IHDR(png, info, static_cast<png_uint_32>(colours.size()), 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_row(png, row.data());
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    if (!written) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    bool read = false;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        image.format = PNG_FORMAT_GRAY;
        png_color white = {255, 255, 255};
        greys->assign(PNG_IMAGE_SIZE(image), 255);
        read = greys->size() == colours.size() && png_image_finish_read(&image, &white, greys->data(), 0, nullptr);
    }
    png_image_free(&image);
    return read;
}

// The greys of the 256 grey colours, made once.
const std::vector<uint8_t>* greyLevels() {
    static std::once_flag once;
    static std::vector<uint8_t> levels;
    static bool made = false;
    std::call_once(once, [] {
        std::vector<uint32_t> colours(256);
        for (uint32_t v = 0; v < 256; ++v) colours[v] = v * 0x010101u;
        made = simplifiedGreysOf(colours, &levels);
    });
    return made ? &levels : nullptr;
}

// Colours beyond grey kept for their second pass: at most a quarter of the
// page's pixels, beyond which the page is read the simplified way.
constexpr size_t kMaxColouredShare = 4;

struct RowsRead {
    std::vector<uint8_t> row;
    std::vector<size_t> colouredAt;
    std::vector<uint32_t> colours;
};

// The rows of an 8-bit RGB PNG, each grey pixel by `levels`, the others
// listed in `rows`; false (with libpng's state left to be destroyed) for any
// other kind of PNG or colour-space chunk, or too many coloured pixels.
bool readRgbRows(png_structp png, png_infop info, std::FILE* file, const std::vector<uint8_t>& levels,
                 RowsRead* rows, GreyImage* grey) {
    png_init_io(png, file);
    png_set_benign_errors(png, 1);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    constexpr png_uint_32 kColourSpace = PNG_INFO_tRNS | PNG_INFO_gAMA | PNG_INFO_sRGB | PNG_INFO_iCCP | PNG_INFO_cHRM |
                                         PNG_INFO_sBIT | PNG_INFO_PLTE | PNG_INFO_bKGD;
    if (depth != 8 || colour != PNG_COLOR_TYPE_RGB || interlace != PNG_INTERLACE_NONE ||
        png_get_valid(png, info, kColourSpace) != 0 || static_cast<int64_t>(width) != grey->width ||
        static_cast<int64_t>(height) != grey->height) {
        return false;
    }
    rows->row.resize(static_cast<size_t>(width) * 3);
    const size_t pixels = static_cast<size_t>(width) * height;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, rows->row.data(), nullptr);
        const uint8_t* in = rows->row.data();
        uint8_t* out = grey->pixels.data() + static_cast<size_t>(y) * width;
        for (png_uint_32 x = 0; x < width; ++x, in += 3) {
            if (in[0] == in[1] && in[1] == in[2]) {
                out[x] = levels[in[0]];
            } else {
                if (rows->colouredAt.size() >= pixels / kMaxColouredShare) return false;
                rows->colouredAt.push_back(static_cast<size_t>(y) * width + x);
                rows->colours.push_back((uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2]);
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

// Reads an 8-bit RGB PNG with no colour-space chunk into `grey` (already of
// its size) by rows: libpng's simplified interface converts the whole image,
// which costs a 300 dpi page more than a third of its reading. Every colour
// gets the grey that interface gives it. False, with `grey`'s pixels
// undefined, when the file is of another kind or anything fails; the caller
// then reads it the simplified way.
bool readRgbPngByRows(const std::string& path, GreyImage* grey) {
    const std::vector<uint8_t>* levels = greyLevels();
    if (levels == nullptr) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    RowsRead rows;
    RowsRead* kept = &rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failPng, ignorePngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    volatile bool read = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) read = readRgbRows(png, info, file, *levels, kept, grey);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    if (!read) return false;
    if (rows.colours.empty()) return true;
    std::vector<uint32_t> distinct = rows.colours;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<uint8_t> greys;
    if (!simplifiedGreysOf(distinct, &greys)) return false;
    for (size_t i = 0; i < rows.colours.size(); ++i) {
        const size_t at = static_cast<size_t>(std::lower_bound(distinct.begin(), distinct.end(), rows.colours[i]) -
                                              distinct.begin());
        grey->pixels[rows.colouredAt[i]] = greys[at];
    }
    return true;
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
    const png_uint_32 fileFormat = image.format;
    // Transparent parts are composed over white paper.
    image.format = PNG_FORMAT_GRAY;
    png_color white = {255, 255, 255};
    grey->width = static_cast<int32_t>(image.width);
    grey->height = static_cast<int32_t>(image.height);
    grey->pixels.assign(PNG_IMAGE_SIZE(image), 255);
    if (fileFormat == PNG_FORMAT_RGB && readRgbPngByRows(path, grey)) {
        png_image_free(&image);
        return ImageStatus::kOk;
    }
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
