// read_regions.cpp - each region cut out and read alone, its lines moved
// back onto the page.
#include "read_regions.h"

#include <utility>

namespace nokari::page {
namespace {

Box moved(const Box& b, int32_t dx, int32_t dy) { return Box{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}; }

// A region's reading that holds no text, which leaves the page readable.
bool holdsNoText(int32_t status) {
    return status == kPageBlank || status == kPageOnlyRules || status == kPageAllInk || status == kPageFragmented;
}

}  // namespace

int32_t readRegions(const InkImage& ink, const DirectionRegions& found, const ReadOptions& options,
                    CharRecogniser& recogniser, ReadPage* page) {
    page->vertical = found.vertical;
    page->lines.clear();
    ReadOptions regionOptions = options;
    regionOptions.findDirection = false;
    regionOptions.findInverted = false;  // done on the whole page
    for (const DirectionRegion& region : found.regions) {
        if (region.box.empty()) continue;
        regionOptions.vertical = region.vertical;
        ReadPage part;
        const int32_t status = readInkPage(cropInk(ink, region.box), regionOptions, recogniser, &part);
        if (holdsNoText(status)) continue;
        if (status != kPageOk) return status;
        const int32_t lineBase = static_cast<int32_t>(page->lines.size());
        const int32_t blockBase = page->lines.empty() ? 0 : page->lines.back().block + 1;
        for (ReadLine& line : part.lines) {
            line.box = moved(line.box, region.box.left, region.box.top);
            for (ReadChar& c : line.chars) c.box = moved(c.box, region.box.left, region.box.top);
            line.block += blockBase;
            if (line.rubyOf >= 0) line.rubyOf += lineBase;
            page->lines.push_back(std::move(line));
        }
    }
    return page->lines.empty() ? kPageBlank : kPageOk;
}

}  // namespace nokari::page
