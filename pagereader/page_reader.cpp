// page_reader.cpp - the stages of reading a page, in order.
#include "page_reader.h"

#include <utility>

#include "binarise.h"
#include "choose.h"
#include "cuts.h"
#include "find_ruby.h"
#include "lines.h"
#include "orient.h"
#include "page_turn.h"
#include "pieces.h"
#include "read_regions.h"
#include "recognise.h"
#include "space.h"
#include "stroke_weight.h"

namespace nokari::page {
namespace {

// Characters of a line carried over as the next line's context: as many
// as the model's longest context.
constexpr size_t kContextCarried = 4;

}  // namespace

int32_t readInkPage(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                    const GreyView* grey) {
    bool stopped = false;
    return readInkPageWhile(std::move(ink), options, recogniser, page, nullptr, &stopped, grey);
}

int32_t readInkPageWhile(InkImage ink, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page,
                         const std::function<bool(const ReadPage&)>& keepReading, bool* stopped,
                         const GreyView* grey) {
    *stopped = false;
    const int32_t sizeStatus = checkPageSize(ink.width, ink.height);
    if (sizeStatus != kPageOk) return sizeStatus;
    page->width = ink.width;
    page->height = ink.height;
    page->vertical = options.vertical;
    page->lines.clear();
    const int32_t inkStatus = checkInk(ink);
    if (inkStatus != kPageOk) return inkStatus;

    OrientSwitches switches;
    switches.vertical = options.vertical;
    switches.findDirection = options.findDirection;
    switches.findInverted = options.findInverted;
    switches.straighten = options.straighten;
    switches.grey = grey;
    switches.threshold = options.threshold;
    if (options.findDirection) {
        // Told on the ink as printed, dark on light; a page that mixes both
        // directions is read region by region.
        if (options.findInverted) {
            OrientedPage inversion;
            takeOutInversion(&ink, &inversion);
            switches.inversionTakenOut = true;
            switches.inverted = inversion.inverted;
        }
        const DirectionRegions found = findDirectionRegions(ink);
        if (found.mixed) return readRegions(ink, found, options, recogniser, page);
        switches.vertical = found.vertical;
        switches.findDirection = false;
        switches.findInverted = false;
    }
    const OrientedPage oriented = orientPage(std::move(ink), switches);
    const bool vertical = oriented.vertical;
    page->vertical = vertical;
    PagePieces pieces;
    const int32_t piecesStatus = findPieces(oriented.ink, &pieces);
    if (piecesStatus != kPageOk) return piecesStatus;
    PageLines lines = findPageLines(pieces, oriented.ink.height, vertical);
    // A page of strokes broken into threads and dots is read one pixel
    // bolder (stroke_weight.h): all its ink, the dots dropped as specks
    // too, and its pieces and lines found again.
    InkImage bolder;
    if (drawBolder(strokeWeightOf(pieces, lines.lines, vertical))) {
        bolder = boldInk(oriented.ink);
        PagePieces bolderPieces;
        if (findPieces(bolder, &bolderPieces) == kPageOk) {
            pieces = std::move(bolderPieces);
            pieces.bolder = true;
            lines = findPageLines(pieces, bolder.height, vertical);
        } else {
            bolder = InkImage{};
        }
    }
    const InkImage& pageInk = bolder.pixels.empty() ? oriented.ink : bolder;

    CellReader reader(pieces.components, vertical, recogniser);
    std::vector<RubyCandidateLine> rubyCandidates;
    // The end of the last line read in the same block: a paragraph runs on
    // from line to line, so it is the language model's context for the next.
    std::u32string before;
    int32_t beforeBlock = -1;
    const std::vector<int32_t> blockLefts = blockLeftEdges(lines, vertical);
    for (size_t l = 0; l < lines.lines.size(); ++l) {
        const TextLine& line = lines.lines[l];
        LineCells cut;
        const bool cells = cutLine(line, pieces, vertical, reader, &cut);
        if (reader.status() != kPageOk) return reader.status();
        if (!cells) continue;
        std::vector<LineChar> chars;
        if (lines.blockOfLine[l] != beforeBlock) before.clear();
        const bool chosen = chooseLine(cut, pageInk, vertical, reader, options.context, before, &chars,
                                       blockLefts[static_cast<size_t>(lines.blockOfLine[l])]);
        if (reader.status() != kPageOk) return reader.status();
        if (!chosen) continue;
        chars = withWordSpaces(chars, LineMetrics{cut.box, cut.pitch, vertical});

        page->lines.push_back(toReadLine(line.box, chars, oriented));
        page->lines.back().block = lines.blockOfLine[l];
        page->lines.back().vertical = vertical;
        RubyCandidateLine candidate;
        candidate.box = line.box;
        candidate.block = lines.blockOfLine[l];
        std::vector<int32_t> thicknesses;
        for (const LineChar& c : chars) {
            candidate.codes.push_back(c.code);
            if (c.code != 0x0020 && c.code != 0x3000) thicknesses.push_back(c.lineSpaceBox.height());
        }
        if (!thicknesses.empty()) candidate.charThickness = medianOf(std::move(thicknesses));
        rubyCandidates.push_back(std::move(candidate));
        before.clear();
        for (size_t k = chars.size() > kContextCarried ? chars.size() - kContextCarried : 0; k < chars.size(); ++k) {
            before.push_back(chars[k].code);
        }
        beforeBlock = lines.blockOfLine[l];
        if (keepReading && !keepReading(*page)) {
            *stopped = true;
            return kPageOk;
        }
    }
    const std::vector<int32_t> rubyOf = findRuby(rubyCandidates, vertical);
    for (size_t l = 0; l < page->lines.size(); ++l) page->lines[l].rubyOf = rubyOf[l];
    return kPageOk;
}

int32_t readGreyPage(const GreyView& grey, const ReadOptions& options, CharRecogniser& recogniser, ReadPage* page) {
    const int32_t sizeStatus = checkPageSize(grey.width, grey.height);
    if (sizeStatus != kPageOk) return sizeStatus;
    BinarisedPage binarised = binarisePage(grey, options.threshold);
    page->threshold = binarised.threshold;
    page->width = grey.width;
    page->height = grey.height;
    page->vertical = options.vertical;
    if (binarised.threshold < 0) return kPageBlank;
    int32_t quarters = 0;
    const int32_t status = readPageAnyTurn(std::move(binarised.ink), options, recogniser, page, &quarters, &grey);
    page->quarterTurns = quarters;
    page->threshold = binarised.threshold;
    return status;
}

int32_t readInkBox(const InkImage& ink, const Box& box, bool vertical, CharRecogniser& recogniser, ReadChar* out) {
    const Box clipped{std::max(box.left, 0), std::max(box.top, 0), std::min(box.right, ink.width),
                      std::min(box.bottom, ink.height)};
    *out = ReadChar{};
    out->box = clipped;
    if (clipped.empty()) return kPageBlank;
    PackedGlyph glyph;
    glyph.reset(clipped.width(), clipped.height());
    bool anyInk = false;
    for (int32_t y = clipped.top; y < clipped.bottom; ++y) {
        for (int32_t x = clipped.left; x < clipped.right; ++x) {
            if (ink.at(x, y) != 0) {
                glyph.set(x - clipped.left, y - clipped.top);
                anyInk = true;
            }
        }
    }
    if (!anyInk) return kPageBlank;
    const int32_t status = recogniser.recognise(glyph, vertical, &out->guess);
    if (status != kPageOk) return status;
    out->code = out->guess.count > 0 ? out->guess.codes[0] : 0x0020;
    return kPageOk;
}

}  // namespace nokari::page
