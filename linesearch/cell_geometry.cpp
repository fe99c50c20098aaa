// cell_geometry.cpp - normal densities of the fitted geometry table.
#include "cell_geometry.h"

#include <algorithm>
#include <cmath>

namespace nokari::search {
namespace {

struct GeometryClass {
    char32_t code;  // 0: every character without a class of its own
    float mean[3];  // height, width, offset
    float spread[3];
};

#include "geometry_table.inc"

// The code whose class `code` has: full-width for ASCII, the ASCII quote's
// for the curly quotes and primes.
char32_t tableCode(char32_t code) {
    switch (code) {
        case 0x2018: case 0x2019: case 0x2032:
            return 0xFF07;
        case 0x201C: case 0x201D: case 0x2033:
            return 0xFF02;
        default:
            return code >= 0x21 && code <= 0x7E ? code + 0xFEE0 : code;
    }
}

template <size_t N>
const GeometryClass& classOf(const GeometryClass (&table)[N], char32_t code) {
    for (const GeometryClass& c : table) {
        if (c.code == code) return c;
    }
    return table[0];
}

const GeometryClass& classFor(char32_t code, bool vertical) {
    return vertical ? classOf(kColumnGeometry, tableCode(code)) : classOf(kLineGeometry, tableCode(code));
}

}  // namespace

CellShape shapeOf(long left, long top, long right, long bottom, const LineBody& body) {
    const double size = static_cast<double>(std::max(body.size, 1L));
    return CellShape{static_cast<double>(bottom - top) / size, static_cast<double>(right - left) / size,
                     static_cast<double>((top + bottom) - body.twiceCentre) / (2 * size)};
}

double geometryLogLikelihood(char32_t code, const CellShape& shape, bool vertical) {
    const GeometryClass& c = classFor(code, vertical);
    const double values[3] = {shape.height, shape.width, shape.offset};
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
        const double z = (values[k] - c.mean[k]) / c.spread[k];
        sum += std::max(-0.5 * z * z, -kGeometryFloor) - std::log(static_cast<double>(c.spread[k]));
    }
    return sum;
}

bool fitsClass(char32_t code, const CellShape& shape, bool vertical, double spreads) {
    const GeometryClass& c = classFor(code, vertical);
    if (c.code == 0) return false;
    const double values[3] = {shape.height, shape.width, shape.offset};
    for (int k = 0; k < 3; ++k) {
        if (std::abs(values[k] - c.mean[k]) > spreads * c.spread[k]) return false;
    }
    return true;
}

bool hasGeometry(char32_t code, bool vertical) { return classFor(code, vertical).code != 0; }

}  // namespace nokari::search
