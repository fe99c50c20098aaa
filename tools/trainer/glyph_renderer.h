// glyph_renderer.h - binarised renderings of one character with FreeType.
//
// A sample is rendered from an outline font at a pixel size with optional
// distortions that printed and scanned text shows (stroke weight, slight
// rotation and shear, condensed or expanded widths, blur before the
// threshold, ragged edges), and optionally turned a quarter turn clockwise,
// the form vertical text prints for brackets and dashes. Everything is a
// function of the parameters, so a sample is reproducible.
#ifndef NOKARI_TRAINER_GLYPH_RENDERER_H
#define NOKARI_TRAINER_GLYPH_RENDERER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nokari::trainer {

// A 1-bit image, one byte per pixel (1 = ink), row-major.
struct InkBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Distortion {
    double rotationDeg = 0;   // positive turns counter-clockwise
    double shear = 0;         // x += shear * y
    double widthScale = 1;    // condensed (< 1) or expanded (> 1)
    double embolden = 0;      // outline growth in pixels (negative thins)
    int blurRadius = 0;       // box blur radius before the threshold
    int threshold = 128;      // grey level (0..255 coverage) that counts as ink
    double edgeNoise = 0;     // probability that an edge pixel flips
    uint32_t noiseSeed = 0;
    bool rotateQuarter = false;  // turn the result a quarter turn clockwise
};

class FontFace {
public:
    // Opens face `faceIndex` of `path`. Throws std::runtime_error on failure.
    FontFace(const std::string& path, int faceIndex);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool hasGlyph(char32_t code) const;
    std::string familyName() const;
    // Renders `code` at `pixelSize` (the em size) with `d`. Answers an empty
    // bitmap (width 0) when the font has no glyph or the glyph has no ink.
    // The bitmap is cropped to the ink.
    InkBitmap render(char32_t code, int pixelSize, const Distortion& d) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Number of faces in a font file (a .ttc holds several).
int faceCount(const std::string& path);

}  // namespace nokari::trainer

#endif
