// read_regions.h - a page that mixes horizontal and vertical text read
// region by region, each in its own direction (direction_regions.h).
#ifndef NOKARI_PAGEREADER_READ_REGIONS_H
#define NOKARI_PAGEREADER_READ_REGIONS_H

#include <cstdint>

#include "char_recogniser.h"
#include "direction_regions.h"
#include "page_reader.h"

namespace nokari::page {

// Reads every region of `found` (a mixed page) out of `ink`, already dark
// on light, as a page of its direction, and lays their lines on `page` in
// the regions' order: boxes on the page, blocks and ruby indices counted
// over the page. A region of no text (blank, rules only) is passed over.
// Answers kPageOk, kPageBlank when no region holds text, or the
// recogniser's failing status.
int32_t readRegions(const InkImage& ink, const DirectionRegions& found, const ReadOptions& options,
                    CharRecogniser& recogniser, ReadPage* page);

}  // namespace nokari::page

#endif
