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

char32_t fullWidth(char32_t code) { return code >= 0x21 && code <= 0x7E ? code + 0xFEE0 : code; }

template <size_t N>
const GeometryClass& classOf(const GeometryClass (&table)[N], char32_t code) {
    for (const GeometryClass& c : table) {
        if (c.code == code) return c;
    }
    return table[0];
}

const GeometryClass& classFor(char32_t code, bool vertical) {
    return vertical ? classOf(kColumnGeometry, fullWidth(code)) : classOf(kLineGeometry, fullWidth(code));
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

bool hasGeometry(char32_t code, bool vertical) { return classFor(code, vertical).code != 0; }

}  // namespace nokari::search
