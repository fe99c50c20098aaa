// agreement_reference.cpp - the native side of the 32-bit/64-bit agreement
// check.
//
//   nokari_wine_reference fixtures <folder> <cases.req>
//       writes the fixture dictionaries into <folder>, class means placed on
//       the feature vectors of the case file's characters
//   nokari_wine_reference cases <cases.req> <font.ttf>...
//       renders a fixed set of characters with FreeType into a case file:
//       every character in each font at normal, wide and tall proportions,
//       with both values of flag bit 0, under engine types 3 and 9, plus a
//       few boxes without ink
//   nokari_wine_reference run <cases.req> <results.res>
//       runs the cases through the native library (data files from
//       NOKARI_DATA_DIR) and writes the statuses and result records
//
// The 32-bit host under Wine runs the same case file through NOKARI.DLL and
// compares its records with these byte for byte.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "fixture_dictionaries.h"
#include "nokari.h"
#include "request_file.h"

namespace {

using wine_cases::Case;

// Kana, common kanji and punctuation; a mix of compact, wide and tall shapes.
std::vector<uint32_t> characterSet() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x3041; c <= 0x3093; c += 2) codes.push_back(c);  // every other hiragana
    for (uint32_t c = 0x30A2; c <= 0x30F3; c += 2) codes.push_back(c);  // every other katakana
    const char32_t* more =
        U"一二三四五六七八九十百千万円年月日時分人口目手足山川田木林森本中大小上下左右"
        U"学校先生名前東西南北国語文字書読話見聞言食飲行来出入会社長電車駅道雨天気水火"
        U"金土曜週間新古高安明暗白黒赤青色花鳥魚犬猫親子女男力心思考知答問題事物場所"
        U"、。「」ー・！？（）０１２３ＡＢａｂ｜〜";
    for (const char32_t* p = more; *p != 0; ++p) codes.push_back(static_cast<uint32_t>(*p));
    return codes;
}

// A 1-bit glyph, rows of `rowBytes` bytes, most significant bit leftmost.
struct Glyph {
    int width = 0, height = 0, rowBytes = 0;
    std::vector<uint8_t> bits;
};

bool renderGlyph(FT_Face face, uint32_t code, int pixelWidth, int pixelHeight, Glyph& glyph) {
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixelWidth), static_cast<FT_UInt>(pixelHeight)) != 0) {
        return false;
    }
    if (FT_Get_Char_Index(face, code) == 0) return false;
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.width == 0 || bm.rows == 0) return false;
    glyph.width = static_cast<int>(bm.width);
    glyph.height = static_cast<int>(bm.rows);
    glyph.rowBytes = (glyph.width + 7) / 8;
    glyph.bits.assign(static_cast<std::size_t>(glyph.rowBytes) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
        const uint8_t* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::memcpy(&glyph.bits[static_cast<std::size_t>(y) * glyph.rowBytes], src,
                    static_cast<std::size_t>(glyph.rowBytes));
    }
    return true;
}

// The proportions class of the glyph's ink box, by the engine's rule: wide
// when W > 3 (H - 1), else tall when 4 W < H, else normal.
int shapeOf(const Glyph& glyph) {
    int left = glyph.width, right = -1, top = glyph.height, bottom = -1;
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            if ((glyph.bits[static_cast<std::size_t>(y) * glyph.rowBytes + x / 8] & (0x80u >> (x % 8))) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    const int w = right - left + 1, h = bottom - top + 1;
    if (w > 3 * (h - 1)) return 1;
    return 4 * w < h ? 2 : 0;
}

void setPixel(Case& c, int x, int y, bool ink) {
    uint8_t& byte = c.page[static_cast<std::size_t>(y) * c.header.rowBytes + x / 8];
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x % 8));
    byte = ink ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// Places the glyph in a page with a padded box at an unaligned offset and
// noise outside the box, which the engine must not read.
Case placeGlyph(const Glyph& glyph, uint32_t code, wine_cases::FixtureNumbers& rng) {
    Case c;
    const int padLeft = static_cast<int>(rng.next() % 4), padRight = static_cast<int>(rng.next() % 4);
    const int padTop = static_cast<int>(rng.next() % 4), padBottom = static_cast<int>(rng.next() % 4);
    const int boxLeft = 1 + static_cast<int>(rng.next() % 15), boxTop = 1 + static_cast<int>(rng.next() % 6);
    const int boxWidth = glyph.width + padLeft + padRight, boxHeight = glyph.height + padTop + padBottom;
    const int pageWidth = boxLeft + boxWidth + 9, pageHeight = boxTop + boxHeight + 3;
    c.header.code = static_cast<int32_t>(code);
    c.header.rowBytes = (pageWidth + 7) / 8;
    c.header.pageHeight = pageHeight;
    c.header.left = boxLeft;
    c.header.right = boxLeft + boxWidth;
    c.header.top = boxTop;
    c.header.bottom = boxTop + boxHeight;
    // Extents as a host gives them: the box itself, in either order, sometimes
    // a little larger than the box.
    const int extra = static_cast<int>(rng.next() % 3) == 0 ? static_cast<int>(rng.next() % 6) : 0;
    c.header.extentA = boxWidth + extra;
    c.header.extentB = boxHeight;
    if (rng.next() % 2 != 0) std::swap(c.header.extentA, c.header.extentB);
    c.page.assign(static_cast<std::size_t>(c.header.rowBytes) * pageHeight, 0);
    for (int y = 0; y < pageHeight; ++y) {
        for (int x = 0; x < c.header.rowBytes * 8; ++x) {
            const bool inBox = x >= c.header.left && x < c.header.right && y >= c.header.top && y < c.header.bottom;
            if (!inBox && rng.next() % 3 == 0) setPixel(c, x, y, true);
        }
    }
    for (int y = 0; y < glyph.height; ++y) {
        for (int x = 0; x < glyph.width; ++x) {
            const uint8_t byte = glyph.bits[static_cast<std::size_t>(y) * glyph.rowBytes + x / 8];
            if ((byte & (0x80u >> (x % 8))) != 0) setPixel(c, boxLeft + padLeft + x, boxTop + padTop + y, true);
        }
    }
    return c;
}

// Boxes without ink: an empty page area, a one-column box full of ink, and
// the smallest working bitmap (extents -1).
std::vector<Case> inkFreeCases() {
    std::vector<Case> cases;
    Case blank;
    blank.header = {0, 0, 0, 0, 2, 30, 3, 27, 24, 28, 4, 32};
    blank.page.assign(4 * 32, 0);
    cases.push_back(blank);
    Case column = blank;
    column.header.left = 9;
    column.header.right = 10;
    column.page.assign(4 * 32, 0xFF);
    cases.push_back(column);
    Case tiny;
    tiny.header = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 1, 1};
    tiny.page.assign(1, 0xFF);
    cases.push_back(tiny);
    return cases;
}

int writeCaseFile(const char* path, const std::vector<const char*>& fonts) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "FreeType cannot start\n");
        return 1;
    }
    std::vector<Case> glyphCases = inkFreeCases();
    wine_cases::FixtureNumbers rng(0x77696E65u);
    const std::vector<uint32_t> codes = characterSet();
    const int sizes[] = {22, 29, 36, 48, 61};
    int shapeCount[3] = {0, 0, 0};
    for (const char* fontPath : fonts) {
        FT_Face face;
        if (FT_New_Face(library, fontPath, 0, &face) != 0) {
            std::fprintf(stderr, "%s: cannot open the font\n", fontPath);
            FT_Done_FreeType(library);
            return 1;
        }
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const int s = sizes[i % 5];
            // As designed at two sizes, then stretched four times as wide and
            // five times as tall: far enough for most characters to count as
            // wide or tall.
            const int t = sizes[(i + 2) % 5];
            const int shapes[4][2] = {{s, s}, {t, t}, {4 * s, s}, {s, 5 * s}};
            for (const auto& shape : shapes) {
                Glyph glyph;
                if (!renderGlyph(face, codes[i], shape[0], shape[1], glyph)) continue;
                ++shapeCount[shapeOf(glyph)];
                glyphCases.push_back(placeGlyph(glyph, codes[i], rng));
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);

    std::vector<Case> cases;
    unsigned n = 0;
    for (int32_t loadType : {NOKARI_ENGINE_BASE, NOKARI_ENGINE_SECOND}) {
        for (const Case& g : glyphCases) {
            for (int32_t flags : {0, 1}) {
                Case c = g;
                c.header.loadType = loadType;
                // The request's type is only checked; both values occur under both loads.
                c.header.engineType = (n++ % 2 == 0) ? NOKARI_ENGINE_BASE : NOKARI_ENGINE_SECOND;
                // Bits 2 to 7 are ignored; set them now and then.
                c.header.flags = flags | ((n % 7 == 0) ? 0xFC : 0);
                cases.push_back(std::move(c));
            }
        }
    }
    if (!wine_cases::writeCases(path, cases)) {
        std::fprintf(stderr, "%s: cannot write the case file\n", path);
        return 1;
    }
    std::printf("%zu cases written to %s: %zu boxes (%d normal, %d wide, %d tall, %zu without ink), "
                "flags 0 and 1, load types 3 and 9\n",
                cases.size(), path, glyphCases.size(), shapeCount[0], shapeCount[1], shapeCount[2],
                glyphCases.size() - shapeCount[0] - shapeCount[1] - shapeCount[2]);
    return 0;
}

// Two-pass fixture dictionaries (see fixture_dictionaries.h): random means
// first, then means placed on the feature vectors of the rendered cases.
int writeFixtures(const char* folder, const char* casePath) {
    std::vector<Case> cases;
    if (!wine_cases::readCases(casePath, cases)) {
        std::fprintf(stderr, "%s: missing or malformed case file\n", casePath);
        return 1;
    }
    setenv("NOKARI_DATA_DIR", folder, 1);
    wine_cases::writeFixtureDictionaries(folder, nullptr, 0.0f);
    const LibraryDescriptor descriptor = {0, NOKARI_ENGINE_BASE};
    if (LoadJapaneseLibrary(&descriptor) != NOKARI_OK) {
        std::fprintf(stderr, "%s: the first fixture pass does not load\n", folder);
        return 1;
    }
    std::vector<std::vector<int16_t>> features;
    std::vector<const uint8_t*> rows;
    for (const Case& c : cases) {
        if (c.header.code == 0 || c.header.loadType != NOKARI_ENGINE_BASE || (c.header.flags & 1) != 0) continue;
        rows.resize(static_cast<std::size_t>(c.header.pageHeight));
        for (int32_t y = 0; y < c.header.pageHeight; ++y) {
            rows[static_cast<std::size_t>(y)] = c.page.data() + static_cast<std::size_t>(y) * c.header.rowBytes;
        }
        const CharImageRequest request = {NOKARI_ENGINE_BASE, 0, {0, 0, 0}, rows.data(), c.header.top,
                                          c.header.bottom, c.header.left, c.header.right, c.header.extentA,
                                          c.header.extentB};
        RecogResult result;
        if (RecogJapaneseChar(&request, &result) != NOKARI_OK || result.codes[0] == 0x20) continue;
        features.emplace_back(result.features, result.features + 96);
    }
    FreeJapaneseLibrary(&descriptor);
    if (features.size() < 20) {
        std::fprintf(stderr, "%s: only %zu rendered cases give features\n", casePath, features.size());
        return 1;
    }
    // The common variance that puts the tenth nearest other vector near a
    // score of 200 (scores are distance / variance / 3), taken at the median.
    std::vector<double> tenth;
    for (std::size_t i = 0; i < features.size(); ++i) {
        std::vector<double> distances;
        for (std::size_t j = 0; j < features.size(); ++j) {
            if (j == i) continue;
            double sum = 0.0;
            for (int d = 0; d < 96; ++d) {
                const double diff = static_cast<double>(features[i][d]) - features[j][d];
                sum += diff * diff;
            }
            distances.push_back(sum);
        }
        std::nth_element(distances.begin(), distances.begin() + 9, distances.end());
        tenth.push_back(distances[9]);
    }
    std::nth_element(tenth.begin(), tenth.begin() + tenth.size() / 2, tenth.end());
    const float variance = static_cast<float>(std::max(1.0, std::floor(tenth[tenth.size() / 2] / 600.0)));
    wine_cases::writeFixtureDictionaries(folder, &features, variance);
    std::printf("fixture dictionaries in %s: means on %zu feature vectors, common variance %.0f\n", folder,
                features.size(), static_cast<double>(variance));
    return 0;
}

int runCaseFile(const char* casePath, const char* resultPath) {
    std::vector<Case> cases;
    if (!wine_cases::readCases(casePath, cases)) {
        std::fprintf(stderr, "%s: missing or malformed case file\n", casePath);
        return 1;
    }
    std::vector<uint8_t> results;
    if (!wine_cases::runCases(cases, LoadJapaneseLibrary, RecogJapaneseChar, FreeJapaneseLibrary, results)) {
        return 1;
    }
    if (!wine_cases::writeWholeFile(resultPath, results)) {
        std::fprintf(stderr, "%s: cannot write the results\n", resultPath);
        return 1;
    }
    std::printf("%zu results written to %s\n", cases.size(), resultPath);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "fixtures" && argc == 4) {
        try {
            return writeFixtures(argv[2], argv[3]);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    if (command == "cases" && argc >= 4) return writeCaseFile(argv[2], std::vector<const char*>(argv + 3, argv + argc));
    if (command == "run" && argc == 4) return runCaseFile(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: %s fixtures <folder> <cases.req>\n"
                 "       %s cases <cases.req> <font>...\n"
                 "       %s run <cases.req> <results.res>\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
