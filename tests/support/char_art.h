// char_art.h - 1-bit test images drawn as ASCII art.
//
//   ArtImage image = renderArt({
//       "..##..",
//       ".#..#.",
//       "######",
//   }, /*leftOffset=*/13);
//   CharImageRequest request = image.request(NOKARI_ENGINE_BASE);
//
// '#' (or 'X', '@', '1') is ink, anything else background. The art lands at
// pixel column `leftOffset` and row `topOffset` of rows that hold at least
// one spare byte to the right; rows above the art exist and are blank. The
// request's box is exactly the art, its extents its width and height.
#ifndef NOKARI_TESTS_SUPPORT_CHAR_ART_H
#define NOKARI_TESTS_SUPPORT_CHAR_ART_H

#include <cstdint>
#include <string>
#include <vector>

#include "nokari.h"

namespace nokari::test_support {

struct ArtImage {
    ArtImage() = default;
    // Moves keep the row buffers, so `rows` stays valid; copies would not.
    ArtImage(ArtImage&&) = default;
    ArtImage& operator=(ArtImage&&) = default;
    ArtImage(const ArtImage&) = delete;
    ArtImage& operator=(const ArtImage&) = delete;

    std::vector<std::vector<uint8_t>> rowBytes;  // one vector per image row
    std::vector<const uint8_t*> rows;            // rows[y] = rowBytes[y].data()
    int32_t left = 0;                            // box of the art, end exclusive
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    // A request for the art's box; extents are its width and height.
    CharImageRequest request(int32_t engineType = NOKARI_ENGINE_BASE, uint8_t flags = 0) const;
    // Pixel (x, y) of the image (image coordinates), false outside it.
    bool ink(int32_t x, int32_t y) const;
};

ArtImage renderArt(const std::vector<std::string>& art, int32_t leftOffset = 0, int32_t topOffset = 0);

}  // namespace nokari::test_support

#endif
