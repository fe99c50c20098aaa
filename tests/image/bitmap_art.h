// bitmap_art.h - WorkBitmaps drawn as ASCII art for the image stage tests.
#ifndef NOKARI_TESTS_IMAGE_BITMAP_ART_H
#define NOKARI_TESTS_IMAGE_BITMAP_ART_H

#include <cstdint>
#include <string>
#include <vector>

#include "image/work_bitmap.h"

namespace nokari::test_image {

// A WorkBitmap that owns exactly side x stride bytes, so AddressSanitizer
// sees any read past the block.
struct OwnedBitmap {
    std::vector<uint8_t> bytes;
    WorkBitmap bitmap{};

    explicit OwnedBitmap(int32_t side) : bytes(static_cast<std::size_t>(side) * ((side + 7) / 8), 0) {
        bitmap.bits = bytes.data();
        bitmap.side = side;
        bitmap.stride = (side + 7) / 8;
    }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

// '#' is ink; the art lands at the top-left corner of a bitmap of `side`
// (default: one more than the art's larger extent).
inline void drawArt(WorkBitmap& bitmap, const std::vector<std::string>& art) {
    for (std::size_t y = 0; y < art.size(); ++y) {
        for (std::size_t x = 0; x < art[y].size(); ++x) {
            if (art[y][x] == '#') setWorkPixel(bitmap, static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
    }
}

inline int32_t artSide(const std::vector<std::string>& art) {
    std::size_t side = art.size();
    for (const std::string& line : art) side = line.size() > side ? line.size() : side;
    return static_cast<int32_t>(side) + 1;
}

// The top-left `width` x `height` pixels as art.
inline std::vector<std::string> bitmapArt(const WorkBitmap& bitmap, int32_t width, int32_t height) {
    std::vector<std::string> art;
    for (int32_t y = 0; y < height; ++y) {
        std::string line;
        for (int32_t x = 0; x < width; ++x) line += workPixel(bitmap, x, y) ? '#' : '.';
        art.push_back(line);
    }
    return art;
}

}  // namespace nokari::test_image

#endif
