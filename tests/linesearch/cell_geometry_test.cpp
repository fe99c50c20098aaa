// cell_geometry_test.cpp - the fitted geometry table tells look-alikes apart
// by a cell's size and place against its line's body.
#include <gtest/gtest.h>

#include "cell_geometry.h"

namespace nokari::search {
namespace {

// A line whose kana and kanji are 40 high with their centres at 20: line
// space, across the line top to bottom (in a column: left to right on the
// page), along it left to right.
constexpr LineBody kBody{40, 40};

struct ShapeRow {
    const char* name;
    long left, top, right, bottom;
    bool vertical;
    char32_t likelier;
    char32_t other;
};

TEST(CellGeometry, TheLikelierCharacterOfEachPairWins) {
    const ShapeRow rows[] = {
        // A Latin full stop is a dot of 0.15 em on the baseline; 、 is 0.25 em.
        {"tiny low dot is a full stop", 0, 30, 6, 36, false, U'．', U'、'},
        {"larger low mark is the comma", 0, 27, 10, 37, false, U'、', U'．'},
        {"ASCII forms as their full-width ones", 0, 30, 6, 36, false, U'.', U'、'},
        {"a mark low in its cell is no middle dot", 0, 27, 10, 37, false, U'、', U'・'},
        {"a dot at mid-height is the middle dot", 0, 17, 7, 24, false, U'・', U'．'},
        {"the same dot low down is the full stop", 0, 30, 7, 37, false, U'．', U'・'},
        {"long thin bar is the long vowel mark", 2, 18, 38, 23, false, U'ー', U'－'},
        {"short bar is the hyphen", 0, 20, 14, 23, false, U'－', U'ー'},
        {"small low kana", 4, 17, 34, 40, false, U'ェ', U'エ'},
        {"full-size kana", 1, 6, 39, 35, false, U'エ', U'ェ'},
        {"small っ", 4, 17, 34, 40, false, U'っ', U'つ'},
        {"a ring of x-height is the small letter", 0, 14, 21, 38, false, U'ｏ', U'Ｏ'},
        {"a ring of cap height is the capital", 0, 3, 26, 37, false, U'Ｏ', U'ｏ'},
        {"a ring of the letters' height is no full stop", 0, 14, 21, 38, false, U'ｏ', U'。'},
        // In a column the small kana sit upright and right of the middle.
        {"small kana in a column", 4, 14, 26, 45, true, U'ェ', U'エ'},
        {"full-size kana in a column", 4, 1, 32, 39, true, U'エ', U'ェ'},
        {"the comma in a column sits right", 0, 29, 10, 39, true, U'、', U'・'},
    };
    for (const ShapeRow& r : rows) {
        const CellShape shape = shapeOf(r.left, r.top, r.right, r.bottom, kBody);
        EXPECT_GT(geometryLogLikelihood(r.likelier, shape, r.vertical),
                  geometryLogLikelihood(r.other, shape, r.vertical))
            << r.name;
    }
}

TEST(CellGeometry, ShapesAreMeasuredAgainstTheBody) {
    const CellShape s = shapeOf(10, 30, 16, 36, LineBody{20, 40});
    EXPECT_DOUBLE_EQ(s.height, 0.3);
    EXPECT_DOUBLE_EQ(s.width, 0.3);
    EXPECT_DOUBLE_EQ(s.offset, 0.65);  // centre 33, body centre 20, over 20
    EXPECT_DOUBLE_EQ(shapeOf(0, 0, 10, 10, LineBody{0, 10}).height, 10.0);  // no body: size 1
}

// However far a cell lies from a character's class (a speck joined to it),
// each of its three measures costs at most kGeometryFloor nats.
TEST(CellGeometry, AnOutlierCostsAtMostTheFloor) {
    const CellShape onMean = shapeOf(0, 30, 6, 36, kBody);
    const double far = geometryLogLikelihood(U'．', CellShape{40, 40, 40}, false);
    EXPECT_GE(far, geometryLogLikelihood(U'．', onMean, false) - 3 * kGeometryFloor);
    EXPECT_DOUBLE_EQ(far, geometryLogLikelihood(U'．', CellShape{400, 400, -400}, false));
    EXPECT_TRUE(hasGeometry(U'．', false));
    EXPECT_TRUE(hasGeometry(U'.', false));
    EXPECT_FALSE(hasGeometry(U'漢', false));
    // In a column ー may stand upright or lie across: the table leaves it out.
    EXPECT_FALSE(hasGeometry(U'ー', true));
}

// A cell fits a class within so many spreads of its mean on every measure
// (。: height 0.325 by 0.040, width 0.322 by 0.039, offset 0.350 by 0.052).
TEST(CellGeometry, ACellFitsAClassWithinItsSpreads) {
    EXPECT_TRUE(fitsClass(U'。', CellShape{0.33, 0.32, 0.35}, false, 1.0));
    EXPECT_TRUE(fitsClass(U'。', CellShape{0.40, 0.32, 0.35}, false, 2.5));
    EXPECT_FALSE(fitsClass(U'。', CellShape{0.45, 0.32, 0.35}, false, 2.5));  // too tall
    EXPECT_FALSE(fitsClass(U'。', CellShape{0.33, 0.32, 0.0}, false, 2.5));   // at mid-height
    EXPECT_FALSE(fitsClass(U'漢', CellShape{0.95, 0.88, 0.0}, false, 2.5));   // no class of its own
}

}  // namespace
}  // namespace nokari::search
