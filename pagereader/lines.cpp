// lines.cpp - blocks cut along gutters, lines in each.
#include "lines.h"

#include <algorithm>
#include <cstdint>

#include "find_blocks.h"

namespace nokari::page {
namespace {

// A line whose every piece is under 1 / kSpeckLineShare of the typical size
// across is a row of specks between the lines of a scan, not text: no
// character is that small, and a line of marks alone (、。・) is not set.
constexpr int64_t kSpeckLineShare = 4;

bool isSpeckLine(const std::vector<Component>& components, const TextLine& line, int64_t typical) {
    if (typical <= 0) return false;
    return std::all_of(line.components.begin(), line.components.end(), [&](int32_t index) {
        const Box& box = components[static_cast<size_t>(index)].box;
        return std::max(box.width(), box.height()) * kSpeckLineShare < typical;
    });
}

}  // namespace

PageLines findPageLines(const PagePieces& pieces, int32_t height, bool vertical) {
    PageLines out;
    for (const std::vector<int32_t>& block : findBlocks(pieces.components, pieces.typical, vertical)) {
        std::vector<TextLine> blockLines = findLines(pieces.components, block, height);
        blockLines.erase(std::remove_if(blockLines.begin(), blockLines.end(),
                                        [&](const TextLine& line) {
                                            return isSpeckLine(pieces.components, line, pieces.typical);
                                        }),
                         blockLines.end());
        if (vertical) std::reverse(blockLines.begin(), blockLines.end());
        out.lines.insert(out.lines.end(), blockLines.begin(), blockLines.end());
        out.blockOfLine.resize(out.lines.size(), out.blockOfLine.empty() ? 0 : out.blockOfLine.back() + 1);
    }
    return out;
}

std::vector<int32_t> blockLeftEdges(const PageLines& lines, bool vertical) {
    int32_t blocks = 0;
    for (const int32_t b : lines.blockOfLine) blocks = std::max(blocks, b + 1);
    std::vector<std::vector<int32_t>> lefts(static_cast<size_t>(blocks));
    for (size_t l = 0; l < lines.lines.size(); ++l) {
        lefts[static_cast<size_t>(lines.blockOfLine[l])].push_back(lines.lines[l].box.left);
    }
    std::vector<int32_t> edges(static_cast<size_t>(blocks), INT32_MIN);
    if (vertical) return edges;
    for (size_t b = 0; b < lefts.size(); ++b) {
        if (!lefts[b].empty()) edges[b] = medianOf(std::move(lefts[b]));
    }
    return edges;
}

}  // namespace nokari::page
