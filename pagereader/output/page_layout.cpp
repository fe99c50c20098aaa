// page_layout.cpp - blocks, lines, words and confidences of a read page.
#include "page_layout.h"

#include <algorithm>

#include "page_reader.h"

namespace nokari::page::output {
namespace {

bool isEmpty(const NokariPageBox& b) { return b.right <= b.left || b.bottom <= b.top; }

}  // namespace

NokariPageBox unitedBox(const NokariPageBox& a, const NokariPageBox& b) {
    if (isEmpty(a)) return b;
    if (isEmpty(b)) return a;
    return NokariPageBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                         std::max(a.bottom, b.bottom)};
}

double charConfidence(const NokariPageChar& c) {
    if (c.candidateCount <= 0) return 0.0;
    int32_t score = c.scores[0];
    for (int32_t i = 0; i < c.candidateCount && i < 9; ++i) {
        if (c.codes[i] == c.code) {
            score = c.scores[i];
            break;
        }
    }
    score = std::clamp<int32_t>(score, 0, 254);
    return 100.0 * (254 - score) / 254.0;
}

std::string utf8Of(uint32_t code) {
    std::string out;
    appendUtf8(out, code == 0 || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code);
    return out;
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    out += "\xEF\xBF\xBD";
                } else {
                    out.push_back(c);
                }
        }
    }
    return out;
}

std::vector<LayoutBlock> layoutOf(const NokariPage& page) {
    std::vector<LayoutBlock> blocks;
    int32_t currentBlock = -1;
    for (int32_t l = 0; l < page.lineCount; ++l) {
        const NokariPageLine& line = page.lines[l];
        if (line.rubyOf >= 0) continue;
        LayoutLine out{};
        out.box = line.box;
        out.vertical = line.vertical != 0;
        LayoutWord word{};
        NokariPageBox pendingSpace{};
        bool spaceSeen = false;
        auto closeWord = [&]() {
            if (word.chars.empty()) return;
            if (!out.words.empty()) {
                out.spaces.push_back(pendingSpace);
                out.text += " ";
            }
            word.confidence = 100.0;
            for (const LayoutChar& c : word.chars) word.confidence = std::min(word.confidence, c.confidence);
            out.text += word.text;
            out.words.push_back(word);
            word = LayoutWord{};
            pendingSpace = NokariPageBox{};
            spaceSeen = false;
        };
        for (int32_t i = 0; i < line.charCount; ++i) {
            const NokariPageChar& c = line.chars[i];
            if (c.code == 0x0020) {
                closeWord();
                pendingSpace = spaceSeen ? unitedBox(pendingSpace, c.box) : c.box;
                spaceSeen = true;
                continue;
            }
            LayoutChar lc{c.box, utf8Of(c.code), charConfidence(c)};
            word.box = unitedBox(word.box, c.box);
            word.text += lc.text;
            word.chars.push_back(lc);
        }
        closeWord();
        if (out.words.empty()) continue;
        if (blocks.empty() || line.block != currentBlock) {
            blocks.push_back(LayoutBlock{});
            currentBlock = line.block;
        }
        blocks.back().box = unitedBox(blocks.back().box, out.box);
        blocks.back().lines.push_back(std::move(out));
    }
    return blocks;
}

}  // namespace nokari::page::output
