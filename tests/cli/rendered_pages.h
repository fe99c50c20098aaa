// rendered_pages.h - drawn pages put together for the page reader's tests.
#ifndef NOKARI_TESTS_CLI_RENDERED_PAGES_H
#define NOKARI_TESTS_CLI_RENDERED_PAGES_H

#include <algorithm>
#include <cstdint>

#include "text_render.h"

namespace nokari::page::testing {

// Two drawn pages on one white page: `first` at the top left, `second` with
// its top left corner at (dx, dy); where they overlap the darker pixel
// stays. The characters keep their ink boxes, moved with their page.
inline RenderedPage combined(const RenderedPage& first, const RenderedPage& second, int32_t dx, int32_t dy) {
    RenderedPage page;
    GreyImage& g = page.image;
    g.width = std::max(first.image.width, dx + second.image.width);
    g.height = std::max(first.image.height, dy + second.image.height);
    g.pixels.assign(static_cast<size_t>(g.width) * g.height, 255);
    for (const RenderedPage* part : {&first, &second}) {
        const int32_t ox = part == &first ? 0 : dx;
        const int32_t oy = part == &first ? 0 : dy;
        for (int32_t y = 0; y < part->image.height; ++y) {
            for (int32_t x = 0; x < part->image.width; ++x) {
                uint8_t& pixel = g.pixels[static_cast<size_t>(y + oy) * g.width + ox + x];
                pixel = std::min(pixel, part->image.pixels[static_cast<size_t>(y) * part->image.width + x]);
            }
        }
        for (RenderedChar c : part->chars) {
            if (!c.ink.empty()) c.ink = Box{c.ink.left + ox, c.ink.top + oy, c.ink.right + ox, c.ink.bottom + oy};
            page.chars.push_back(c);
        }
    }
    return page;
}

// The ink box around all drawn characters of a page.
inline Box inkOf(const RenderedPage& page) {
    Box box;
    for (const RenderedChar& c : page.chars) box = box.united(c.ink);
    return box;
}

}  // namespace nokari::page::testing

#endif
