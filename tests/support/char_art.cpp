// char_art.cpp - rendering ASCII art into 1-bit rows.
#include "char_art.h"

#include <algorithm>

namespace nokari::test_support {

namespace {
bool isInk(char c) { return c == '#' || c == 'X' || c == '@' || c == '1'; }
}  // namespace

CharImageRequest ArtImage::request(int32_t engineType, uint8_t flags) const {
    CharImageRequest r{};
    r.engineType = engineType;
    r.flags = flags;
    r.rows = rows.data();
    r.top = top;
    r.bottom = bottom;
    r.left = left;
    r.right = right;
    r.extentA = right - left;
    r.extentB = bottom - top;
    return r;
}

bool ArtImage::ink(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || y >= static_cast<int32_t>(rowBytes.size())) return false;
    const std::vector<uint8_t>& row = rowBytes[static_cast<std::size_t>(y)];
    if (static_cast<std::size_t>(x / 8) >= row.size()) return false;
    return (row[static_cast<std::size_t>(x / 8)] & (0x80u >> (x % 8))) != 0;
}

ArtImage renderArt(const std::vector<std::string>& art, int32_t leftOffset, int32_t topOffset) {
    ArtImage image;
    std::size_t width = 0;
    for (const std::string& line : art) width = std::max(width, line.size());
    image.left = leftOffset;
    image.top = topOffset;
    image.right = leftOffset + static_cast<int32_t>(width);
    image.bottom = topOffset + static_cast<int32_t>(art.size());
    const std::size_t rowLength = static_cast<std::size_t>(image.right) / 8 + 2;
    image.rowBytes.assign(static_cast<std::size_t>(image.bottom), std::vector<uint8_t>(rowLength, 0));
    for (std::size_t i = 0; i < art.size(); ++i) {
        std::vector<uint8_t>& row = image.rowBytes[static_cast<std::size_t>(topOffset) + i];
        for (std::size_t j = 0; j < art[i].size(); ++j) {
            if (!isInk(art[i][j])) continue;
            const std::size_t x = static_cast<std::size_t>(leftOffset) + j;
            row[x / 8] = static_cast<uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
        }
    }
    for (const std::vector<uint8_t>& row : image.rowBytes) image.rows.push_back(row.data());
    return image;
}

}  // namespace nokari::test_support
