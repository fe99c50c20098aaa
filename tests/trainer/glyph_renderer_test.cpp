// Rendering: reproducible samples, the quarter turn of vertical forms, a
// missing glyph, and a sample through the engine's own stages.
#include <gtest/gtest.h>

#include "glyph_renderer.h"
#include "sample_features.h"
#include "sample_set.h"
#include "test_fonts.h"

using namespace nokari::trainer;

namespace {

class Renderer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fileExists(kIpaGothic)) GTEST_SKIP() << "fonts-ipafont-gothic not installed";
        face_.reset(new FontFace(kIpaGothic, 0));
    }
    std::unique_ptr<FontFace> face_;
};

}  // namespace

TEST_F(Renderer, SameParametersSameBitmapAndDistortionsChangeIt) {
    Distortion d;
    d.rotationDeg = 1.2;
    d.edgeNoise = 0.05;
    d.noiseSeed = 99;
    d.blurRadius = 1;
    const InkBitmap a = face_->render(U'語', 32, d);
    const InkBitmap b = face_->render(U'語', 32, d);
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.pixels, b.pixels);
    d.noiseSeed = 100;
    EXPECT_NE(face_->render(U'語', 32, d).pixels, a.pixels);
}

TEST_F(Renderer, QuarterTurnIsClockwise) {
    // 「 has its hook at the top left; turned clockwise it sits at the top right.
    Distortion plain, turned;
    turned.rotateQuarter = true;
    const InkBitmap p = face_->render(U'「', 48, plain);
    const InkBitmap r = face_->render(U'「', 48, turned);
    ASSERT_GT(p.width, 0);
    ASSERT_EQ(r.width, p.height);
    ASSERT_EQ(r.height, p.width);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) ASSERT_EQ(r.at(p.height - 1 - y, x), p.at(x, y));
    EXPECT_GT(p.height, 2 * p.width);
    EXPECT_GT(p.at(0, 0), 0);              // the hook's corner, top left
    EXPECT_GT(r.at(r.width - 1, 0), 0);    // now top right
}

TEST_F(Renderer, MissingGlyphGivesEmptyBitmap) {
    EXPECT_FALSE(face_->hasGlyph(0x10FFFD));
    EXPECT_EQ(face_->render(0x10FFFD, 32, Distortion{}).width, 0);
}

TEST_F(Renderer, EngineStagesAnswerShapeClasses) {
    float transformed[392];
    const struct {
        char32_t code;
        bool turn;
        int32_t shape;
    } cases[] = {{U'語', false, 0}, {U'一', false, 1}, {U'｜', false, 2}, {U'ー', true, 2}};
    for (const auto& c : cases) {
        Distortion d;
        d.rotateQuarter = c.turn;
        PageSample page = makePage(face_->render(c.code, 40, d), 2, 3);
        EXPECT_EQ(engineFeatures(page, transformed), c.shape) << utf8(c.code);
    }
    PageSample page = makePage(face_->render(U'語', 40, Distortion{}), 2);
    ASSERT_EQ(engineFeatures(page, transformed), 0);
    double sum = 0;
    for (float v : transformed) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 255.0f);
        sum += v;
    }
    EXPECT_GT(sum, 0.0);
}

TEST(SamplePlan, DeterministicAndCleanFirst) {
    std::vector<Target> targets = {Target{{{U'日', false}}}, Target{{{U'本', false}, {U'木', false}}}};
    std::vector<FontSource> fonts;
    for (const FontSource& f : allowedFonts())
        if (f.name == "ipag") fonts.push_back(f);
    if (fonts.empty() || !fileExists(fonts[0].path)) GTEST_SKIP() << "fonts-ipafont-gothic not installed";
    PlanParams p;
    p.variantsPerFont = 4;
    const std::vector<SampleKey> a = planTraining(targets, fonts, p);
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[4].glyph, 0);
    EXPECT_EQ(a[5].glyph, 1);  // glyph sources in turn
    const Distortion clean = distortionOf(a[0], targets[0], p.seed);
    EXPECT_EQ(clean.rotationDeg, 0.0);
    EXPECT_EQ(clean.blurRadius, 0);
    const Distortion d1 = distortionOf(a[1], targets[0], p.seed);
    const Distortion d2 = distortionOf(a[1], targets[0], p.seed);
    EXPECT_EQ(d1.rotationDeg, d2.rotationDeg);
    EXPECT_EQ(d1.threshold, d2.threshold);
    EXPECT_NE(distortionOf(a[1], targets[0], p.seed + 1).rotationDeg, d1.rotationDeg);
    const SampleFeatures f1 = extractSamples(a, targets, fonts, p.seed, 2, false);
    const SampleFeatures f2 = extractSamples(a, targets, fonts, p.seed, 1, false);
    EXPECT_EQ(f1.values, f2.values);  // the number of workers changes nothing
    EXPECT_EQ(f1.shape, f2.shape);
}
