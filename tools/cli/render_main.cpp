// render_main.cpp - nokari-render: draws text lines into a grey PNG, for the
// example pages and hand testing.
//
//   nokari-render FONT TEXTFILE OUT.png [--size PX] [--vertical] [--face N]
//                 [--spacing PX] [--line-gap PX] [--boxes OUT.tsv]
//
// TEXTFILE holds UTF-8 lines; each becomes a line (or, with --vertical, a
// column from the right). --boxes writes one line per character: line
// index, code point, and the ink box left top right bottom.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "text_render.h"

int main(int argc, char** argv) {
    using namespace nokari::page;
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: nokari-render FONT TEXTFILE OUT.png [--size PX] [--vertical] [--face N] "
                     "[--spacing PX] [--line-gap PX] [--boxes OUT.tsv]\n");
        return 2;
    }
    RenderOptions options;
    options.fontPath = argv[1];
    std::string boxesPath;
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--vertical") {
            options.vertical = true;
        } else if (arg == "--size" && hasValue) {
            options.pixelSize = std::atoi(argv[++i]);
        } else if (arg == "--face" && hasValue) {
            options.faceIndex = std::atoi(argv[++i]);
        } else if (arg == "--spacing" && hasValue) {
            options.spacing = std::atoi(argv[++i]);
        } else if (arg == "--line-gap" && hasValue) {
            options.lineGap = std::atoi(argv[++i]);
        } else if (arg == "--boxes" && hasValue) {
            boxesPath = argv[++i];
        } else {
            std::fprintf(stderr, "nokari-render: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::ifstream in(argv[2]);
    if (!in) {
        std::fprintf(stderr, "nokari-render: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<std::u32string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(utf8ToU32(line));
    }
    RenderedPage page;
    std::string error;
    if (!renderText(lines, options, &page, &error) || !writeGreyPng(page.image, argv[3], &error)) {
        std::fprintf(stderr, "nokari-render: %s\n", error.c_str());
        return 1;
    }
    if (!boxesPath.empty()) {
        std::ofstream boxes(boxesPath);
        for (const RenderedChar& c : page.chars) {
            boxes << c.line << '\t' << c.code << '\t' << c.ink.left << '\t' << c.ink.top << '\t' << c.ink.right << '\t'
                  << c.ink.bottom << '\n';
        }
    }
    return 0;
}
