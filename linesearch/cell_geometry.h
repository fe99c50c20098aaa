// cell_geometry.h - how likely a cell's size and place in its line are for
// a character: what tells a mark, a bar, a small kana or a letter's case
// from its look-alikes when the engine, which normalises every cell to one
// size, cannot.
//
// A cell's shape is measured against the line's body, its kana and kanji
// (lineBody): height, width and the offset of its centre across the line
// (down in horizontal text, right in a column read transposed), each over
// the body's size. Each character of the table (geometry_table.inc, fitted
// by bench/linesearch/fit_line_search.py on lines drawn in the training
// faces) has a mean and a spread of each; every other character shares one
// broad class. The curly quotes and primes share the class of the ASCII
// quote they look like (‘ ’ ′ that of ', “ ” ″ that of "), which the
// training text has more of. A speck of a scan (kSpeck: a cell the true text
// has nothing for) has a class of its own. The log-likelihood is the sum over the three of a normal
// density's log, each term no lower than -kGeometryFloor nats (a speck
// joined to a cell must not rule a character out).
#pragma once

#include <cstddef>

namespace nokari::search {

struct CellShape {
    double height = 0;  // over the body's size
    double width = 0;
    double offset = 0;  // centre across, from the body's centre, over its size
};

// A line's body: the upper quartile of its kana and kanji heights across the
// line and the median of twice their centres, from kBodyLetters of them on;
// else the line's own height and centre, and not `measured`. The table was
// fitted against kana and kanji bodies: a line of Latin text alone has none
// (its box runs from ascenders to descenders), so its cells' shapes say
// nothing of case, marks or specks.
constexpr size_t kBodyLetters = 3;

struct LineBody {
    long size = 1;
    long twiceCentre = 0;
    bool measured = false;
};

// The shape of a cell (top and bottom across the line, left and right
// along it, in line space) against `body`.
CellShape shapeOf(long left, long top, long right, long bottom, const LineBody& body);

constexpr double kGeometryFloor = 6.0;

// The code of the speck class; a cell may be read as a speck (as nothing)
// when neither its height nor its width is above kSpeckSide of the body.
constexpr char32_t kSpeck = 0xFFFF;
constexpr double kSpeckSide = 0.4;
inline bool mayBeSpeck(const CellShape& shape) { return shape.height <= kSpeckSide && shape.width <= kSpeckSide; }

// The log-likelihood of `shape` for `code` (ASCII forms as their full-width
// ones) in horizontal text or in a column.
double geometryLogLikelihood(char32_t code, const CellShape& shape, bool vertical);

// Whether `shape` lies within `spreads` of the mean of the class of `code`
// on each of the three measures (false for a code without a class).
bool fitsClass(char32_t code, const CellShape& shape, bool vertical, double spreads);

// Whether the table has a class of its own for `code`.
bool hasGeometry(char32_t code, bool vertical);

}  // namespace nokari::search
