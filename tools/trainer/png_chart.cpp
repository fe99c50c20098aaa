// png_chart.cpp - bar chart rasterisation and PNG output.
#include "png_chart.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "glyph_renderer.h"

namespace nokari::trainer {

namespace {

// Paints a grouped bar chart into an in-memory RGB canvas that starts white, then opens the output
// file and hands the rows to libpng. Drawing goes through rect, text included, and rect clips to
// the canvas, so coordinates may lie partly or wholly outside it. Rectangles are half-open: column
// x1 and row y1 stay unpainted. Later calls cover earlier ones, which is why the grid comes first,
// then the axes, then the bars.
struct Canvas {
    int w, h;
    std::vector<uint8_t> rgb;
    Canvas(int width, int height) : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3, 255) {}
    void rect(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                // Rows are packed with no padding, three bytes per pixel, the layout png_write_row
                // reads straight from this buffer.
                uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                p[0] = r;
                p[1] = g;
                p[2] = b;
            }
    }
    void text(const FontFace* f, int x, int y, const std::string& s, int size) {
        if (!f) return;
        int pen = x;
        for (unsigned char ch : s) {
            // Each byte is taken as one character code, so labels are expected to be ASCII.
            InkBitmap g = f->render(ch, size, Distortion{});
            // A space or a glyph without ink only moves the pen, by 4 pixels at size 12.
            if (ch == ' ' || g.width == 0) {
                pen += size / 3;
                continue;
            }
            // Rough baseline: glyphs sit on y; descenders are ignored.
            const int top = (ch == 'p' || ch == 'g' || ch == 'y' || ch == 'q') ? y - g.height + size / 5
                            : (ch == '-' || ch == '.' || ch == ',') ? y - g.height - (ch == '-' ? size / 4 : 0)
                                                                    : y - g.height;
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    if (g.at(gx, gy)) rect(pen + gx, top + gy, pen + gx + 1, top + gy + 1, 0, 0, 0);
            pen += g.width + size / 8;
        }
    }
};

}  // namespace

void writeBarChart(const std::string& path, const std::string& title, const std::vector<std::string>& series,
                   const std::vector<ChartGroup>& groups, double yMin, const std::string& fontPath) {
    const int groupW = 70, left = 60, right = 20, top = 50, bottom = 80, plotH = 300;
    const int width = left + right + groupW * static_cast<int>(groups.size());
    const int height = top + plotH + bottom;
    Canvas c(width, height);
    std::unique_ptr<FontFace> font;
    // A font that fails to open leaves the pointer null, which text() treats as nothing to draw,
    // so the chart is still written without labels.
    try {
        font.reset(new FontFace(fontPath, 0));
    } catch (...) {
    }
    const uint8_t colours[4][3] = {{70, 110, 200}, {230, 140, 40}, {80, 170, 90}, {180, 60, 60}};
    auto yOf = [&](double v) {
        // Values are clamped to yMin..100 before scaling, so bars stay inside the plot; yMin must
        // be below 100, as the range is the divisor. With yMin 90, a value of 95 gives t = 0.5 and
        // y = 50 + 300 - 150 = 200.
        const double t = (std::max(yMin, std::min(100.0, v)) - yMin) / (100.0 - yMin);
        return top + plotH - static_cast<int>(std::lround(t * plotH));
    };
    // Grid lines every tenth of the range.
    for (int i = 0; i <= 10; ++i) {
        const double v = yMin + (100.0 - yMin) * i / 10.0;
        const int y = yOf(v);
        c.rect(left, y, width - right, y + 1, 220, 220, 220);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        c.text(font.get(), 4, y + 5, buf, 12);
    }
    c.rect(left, top, left + 1, top + plotH, 0, 0, 0);
    c.rect(left, top + plotH, width - right, top + plotH + 1, 0, 0, 0);
    // The bars of a group share 56 of its 70 pixels: three series get 18 each, drawn 16 wide with
    // a gap of 2. The lower bound of 1 avoids dividing by zero when there are no series.
    const int barW = (groupW - 14) / std::max<int>(1, static_cast<int>(series.size()));
    for (size_t g = 0; g < groups.size(); ++g) {
        const int gx = left + 7 + static_cast<int>(g) * groupW;
        // Only four colours exist, so values after the fourth are not drawn; the legend below
        // stops at the same count.
        for (size_t s = 0; s < groups[g].values.size() && s < 4; ++s) {
            const int x0 = gx + static_cast<int>(s) * barW;
            c.rect(x0, yOf(groups[g].values[s]), x0 + barW - 2, top + plotH, colours[s][0], colours[s][1],
                   colours[s][2]);
        }
        c.text(font.get(), gx, top + plotH + 20, groups[g].label, 12);
    }
    c.text(font.get(), left, 30, title, 16);
    for (size_t s = 0; s < series.size() && s < 4; ++s) {
        const int x = left + static_cast<int>(s) * 160;
        c.rect(x, height - 30, x + 14, height - 16, colours[s][0], colours[s][1], colours[s][2]);
        c.text(font.get(), x + 20, height - 17, series[s], 13);
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        std::fclose(fp);
        throw std::runtime_error("PNG error writing " + path);
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, &c.rgb[static_cast<size_t>(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

}  // namespace nokari::trainer
