// ink_art.h - small ink images for the tests, drawn as rows of text.
#ifndef NOKARI_TESTS_CLI_INK_ART_H
#define NOKARI_TESTS_CLI_INK_ART_H

#include <cstdint>
#include <string>
#include <vector>

#include "page_types.h"

namespace nokari::page::testing {

// Ink from rows of equal length: '#' is ink, anything else paper.
inline InkImage inkFromArt(const std::vector<std::string>& art) {
    InkImage ink;
    ink.height = static_cast<int32_t>(art.size());
    ink.width = static_cast<int32_t>(art[0].size());
    for (const std::string& row : art) {
        for (char c : row) ink.pixels.push_back(c == '#' ? 1 : 0);
    }
    return ink;
}

}  // namespace nokari::page::testing

#endif
