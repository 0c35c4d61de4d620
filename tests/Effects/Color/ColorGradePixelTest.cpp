// The grading effects against formulas worked out here from their definitions: colour curves
// (a natural cubic spline through the anchors), colour wheels (lift, gamma, gain), hue and
// saturation ranges, the colour studio's chained sections and the multi colour adjust. Every
// table row runs upright and upside down (ColorTestSupport.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "Color/ColorTestSupport.h"
#include "Render/Effects/Color/ColorCurveEffect.h"
#include "Render/Effects/Color/ColorStudio.h"
#include "Render/Effects/Color/MultiColorAdjustEffect.h"
#include "Render/Foundation/Properties/ColorCurveProperty.h"
#include "Render/Foundation/Properties/ColorWheelProperty.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class ColorGradeTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mTree = std::make_unique<GLTestTree>(kBlock, 4 * kBlock);
    }
    void TearDown() override {
        mTree.reset();
        GLTest::TearDown();
    }
    std::unique_ptr<RenderEffect> make(const char* name) {
        std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(name, mTree.get()));
        EXPECT_NE(effect, nullptr) << name;
        return effect;
    }
    std::unique_ptr<GLTestTree> mTree;
};

struct GradeRow {
    const char* what;
    const char* name;
    std::function<void(RenderEffect&)> configure;
    PixelPairs pixels;
};

// A curve value whose master spline has the given anchors (x, y from the top); the others are
// the identity.
ColorCurveProperty masterCurve(std::vector<Vec2T<double>> anchors) {
    ColorCurveProperty::ArbData data;
    data.splines[0].points = std::move(anchors);
    return ColorCurveProperty(data);
}

// Lift, gamma and gain of one pixel channel (tint white: only the offsets).
double liftGammaGain(double c, double lift, double gammaOffset, double gainOffset) {
    const double gain = 1.0 + gainOffset;
    const double invGamma = 1.0 / std::max(1.0 + gammaOffset, 0.001);
    const double x = Clamp01(std::pow(std::max(Clamp01(c), 1.1920929e-7), invGamma));
    return gain * x + lift * (1.0 - x);
}

}  // namespace

TEST_F(ColorGradeTest, FormulasOfTheGradingEffects) {
    const Rgba8 kRgb{40, 200, 128, 255};
    const GradeRow rows[] = {
        // The identity keeps the top level at 255.
        {"curve defaults", "ZE_Color_Curve", nullptr,
         {{{255, 128, 0, 255}, {255, 128, 0, 255}}, {kRgb, kRgb}}},
        // Through (0, 0), (127.5, 191.25), (255, 255) in output levels.
        {"curve lifting the mid-tones", "ZE_Color_Curve",
         [](RenderEffect& e) {
             SetStream(e, "ZE_Color_Curve-0003", masterCurve({{0, 1}, {0.5, 0.25}, {1, 0}}));
         },
         {{{64, 128, 0, 200}, {108, 192, 0, 200}}, {{255, 255, 255, 9}, {255, 255, 255, 9}}}},
        {"curve at intensity 50, inverted alpha", "ZE_Color_Curve",
         [](RenderEffect& e) {
             ColorCurveProperty::ArbData data;
             data.splines[0].points = {{0, 0}, {1, 1}};
             data.splines[4].points = {{0, 0}, {1, 1}};
             SetStream(e, "ZE_Color_Curve-0003", ColorCurveProperty(data));
             SetNumber(e, "ZE_Color_Curve-0006", 50.0);
         },
         // Each channel halfway to its inverse, alpha too.
         {{{255, 0, 0, 255}, {128, 128, 128, 128}}, {{51, 51, 51, 0}, {128, 128, 128, 128}}}},
        {"wheel lift offset 20", "ZE_Color_Wheel",
         [](RenderEffect& e) { SetNumber(e, "ZE_Color_Wheel-0002", 20.0); },
         {{{0, 0, 0, 255}, {51, 51, 51, 255}},
          {kRgb, PerChannel(kRgb, [](double c) { return liftGammaGain(c, 0.2, 0, 0); })}}},
        {"wheel gain -50, gamma 100", "ZE_Color_Wheel",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Color_Wheel-0003", 100.0);
             SetNumber(e, "ZE_Color_Wheel-0004", -50.0);
         },
         {{{255, 64, 0, 77}, PerChannel({255, 64, 0, 77}, [](double c) { return liftGammaGain(c, 0, 1, -0.5); })},
          {kRgb, PerChannel(kRgb, [](double c) { return liftGammaGain(c, 0, 1, -0.5); })}}},
        // Lift wheel at angle 0 (cyan), amount 0.1: lift (-0.07874, 0.02126, 0.02126).
        {"wheel lift toward cyan", "ZE_Color_Wheel",
         [](RenderEffect& e) {
             ColorWheelProperty::ColorWheelData wheels;
             wheels.values = {0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};
             SetStream(e, "ZE_Color_Wheel-0001", ColorWheelProperty(wheels));
         },
         {{{0, 0, 0, 255}, {0, 5, 5, 255}},
          {{128, 128, 128, 255}, ToRgba8(Unit(128) - 0.07874 * (1 - Unit(128)),
                                         Unit(128) + 0.02126 * (1 - Unit(128)),
                                         Unit(128) + 0.02126 * (1 - Unit(128)), 1)}}},
        {"hue and saturation ranges: master hue 180", "ZE_Hue_Saturation_New",
         [](RenderEffect& e) { SetNumber(e, "ZE_Hue_Saturation_New-0004", 180.0); },
         {{{255, 0, 0, 255}, {0, 255, 255, 255}}, {{0, 0, 255, 70}, {255, 255, 0, 70}}}},
        // Reds lose their colour; yellow lies outside the red range.
        {"hue and saturation ranges: red saturation -100", "ZE_Hue_Saturation_New",
         [](RenderEffect& e) { SetNumber(e, "ZE_Hue_Saturation_New-0010", -100.0); },
         {{{255, 0, 0, 255}, {128, 128, 128, 255}}, {{255, 255, 0, 255}, {255, 255, 0, 255}}}},
        {"hue and saturation ranges: colorize without saturation", "ZE_Hue_Saturation_New",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Hue_Saturation_New-0038", 1.0);
             SetNumber(e, "ZE_Hue_Saturation_New-0040", 0.0);
         },
         {{{255, 0, 0, 255}, {128, 128, 128, 255}}, {{64, 64, 64, 30}, {64, 64, 64, 30}}}},
        {"studio exposure 50", "ZE_Color_Studio",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Color_Studio-0002", 1.0);
             SetNumber(e, "ZE_Color_Studio-0006", 50.0);
             SetNumber(e, "ZE_Color_Studio-0008", 100.0);
         },
         {{{100, 100, 100, 255}, {200, 200, 200, 255}}, {{200, 0, 40, 90}, {255, 0, 80, 90}}}},
        {"studio exposure -50", "ZE_Color_Studio",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Color_Studio-0002", 1.0);
             SetNumber(e, "ZE_Color_Studio-0006", -50.0);
             SetNumber(e, "ZE_Color_Studio-0008", 100.0);
         },
         {{{100, 100, 100, 255}, {50, 50, 50, 255}}, {{200, 200, 200, 255}, {100, 100, 100, 255}}}},
        // Strength left at its default 1 %: 1 % of the doubled grey.
        {"studio exposure 50 at the default strength", "ZE_Color_Studio",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Color_Studio-0002", 1.0);
             SetNumber(e, "ZE_Color_Studio-0006", 50.0);
         },
         {{{100, 100, 100, 255}, {101, 101, 101, 255}}, {{0, 0, 0, 255}, {0, 0, 0, 255}}}},
        // Levels switched on without values are neutral.
        {"studio levels without values", "ZE_Color_Studio",
         [](RenderEffect& e) { SetNumber(e, "ZE_Color_Studio-0020", 1.0); },
         {{kRgb, kRgb}, {{250, 5, 0, 60}, {250, 5, 0, 60}}}},
        // Exposure, then levels with gamma 2: two sections chained.
        {"studio correction then levels", "ZE_Color_Studio",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Color_Studio-0002", 1.0);
             SetNumber(e, "ZE_Color_Studio-0006", 50.0);
             SetNumber(e, "ZE_Color_Studio-0008", 100.0);
             SetNumber(e, "ZE_Color_Studio-0020", 1.0);
             SetNumber(e, "ZE_Color_Studio-0027", 2.0);
         },
         {{{64, 64, 64, 255}, PerChannel({128, 128, 128, 255}, [](double c) { return std::sqrt(c); })},
          {{0, 0, 0, 255}, {0, 0, 0, 255}}}},
        // Contrast 100: slant tan(1.25 pi / 4) = 1.4966 around mid-grey.
        {"studio contrast 100", "ZE_Color_Studio",
         [](RenderEffect& e) {
             SetNumber(e, "ZE_Color_Studio-0002", 1.0);
             SetNumber(e, "ZE_Color_Studio-0007", 100.0);
             SetNumber(e, "ZE_Color_Studio-0008", 100.0);
         },
         {{{64, 64, 64, 255}, PerChannel({64, 64, 64, 255}, [](double c) { return Clamp01((c - 0.5) * 1.4966 + 0.5); })},
          {{200, 200, 200, 255}, PerChannel({200, 200, 200, 255}, [](double c) { return Clamp01((c - 0.5) * 1.4966 + 0.5); })}}},
    };
    for (const GradeRow& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<RenderEffect> effect = make(row.name);
        ASSERT_NE(effect, nullptr);
        if (row.configure) row.configure(*effect);
        ExpectBlocks(*mTree, *effect, row.pixels);
    }
}

// The curve table follows the curve: a change after the first frame shows at the next.
TEST_F(ColorGradeTest, CurveTableIsRebuiltWhenTheCurveChanges) {
    std::unique_ptr<RenderEffect> effect = make("ZE_Color_Curve");
    ASSERT_NE(effect, nullptr);
    const Rgba8 in{64, 128, 0, 255};
    ExpectBlocks(*mTree, *effect, {{in, in}, {{0, 0, 0, 0}, {0, 0, 0, 0}}});
    SetStream(*effect, "ZE_Color_Curve-0003", masterCurve({{0, 1}, {0.5, 0.25}, {1, 0}}));
    ExpectBlocks(*mTree, *effect, {{in, {108, 192, 0, 255}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}});
    // A clone builds its own table from its copied curve.
    std::unique_ptr<RenderEffect> clone(
        RenderEffectManager::cloneEffect(effect.get(), mTree.get()));
    ASSERT_NE(clone, nullptr);
    ExpectBlocks(*mTree, *clone, {{in, {108, 192, 0, 255}}, {{0, 0, 0, 0}, {0, 0, 0, 0}}});
}

// Each of the five curves (master, red, green, blue, alpha) with its anchors inside the range:
// a natural spline through (0.2, 0.9), (0.5, 0.3), (0.75, 0.1) (y from the top) that holds its
// end values below the first anchor and above the last. Row 0 is an opaque grey ramp, row 1 a
// translucent ramp of other colours; the other curves stay the identity (its top level 255).
TEST_F(ColorGradeTest, CurvesHoldTheirEndsOutsideTheirAnchors) {
    const std::vector<Vec2T<double>> anchors = {{0.2, 0.9}, {0.5, 0.3}, {0.75, 0.1}};
    // Natural spline through the anchors in levels (x, 255 - 255 y): with three anchors the one
    // inner second derivative is r / b of its row.
    std::vector<double> xs, ys;
    for (const auto& a : anchors) {
        xs.push_back(a.x * 255.0);
        ys.push_back(255.0 - a.y * 255.0);
    }
    const double m1 = ((ys[2] - ys[1]) / (xs[2] - xs[1]) - (ys[1] - ys[0]) / (xs[1] - xs[0])) /
                      ((xs[2] - xs[0]) / 3.0);
    auto curved = [&](int k) {
        const double x = std::clamp(static_cast<double>(k), xs[0], xs[2]);
        const int i = x < xs[1] ? 0 : 1;
        const double h = xs[i + 1] - xs[i];
        const double t = (x - xs[i]) / h;
        const double u = 1.0 - t;
        const double mi = i == 0 ? 0.0 : m1;
        const double mj = i == 0 ? m1 : 0.0;
        return std::round(t * ys[i + 1] + u * ys[i] +
                          h * h / 6.0 * ((t * t * t - t) * mj + (u * u * u - u) * mi));
    };
    // The reference holds the first and the last anchors' levels at the ends.
    EXPECT_EQ(curved(0), std::round(255.0 * 0.1));
    EXPECT_EQ(curved(255), std::round(255.0 * 0.9));
    auto ramp = [](int x, int y) {
        const uint8_t k = static_cast<uint8_t>(x);
        if (y == 0) return Rgba8{k, k, k, 255};
        return Rgba8{k, static_cast<uint8_t>(255 - k), static_cast<uint8_t>((k * 3) % 256),
                     static_cast<uint8_t>((k + 128) % 256)};
    };
    for (int curve = 0; curve < static_cast<int>(ColorCurveProperty::kSplineCount); ++curve) {
        for (bool upsideDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << "curve " << curve << " upside down " << upsideDown);
            mTree = std::make_unique<GLTestTree>(256, 2);
            std::unique_ptr<RenderEffect> effect = make("ZE_Color_Curve");
            ASSERT_NE(effect, nullptr);
            ColorCurveProperty::ArbData data;
            data.splines[static_cast<size_t>(curve)].points = anchors;
            SetStream(*effect, "ZE_Color_Curve-0003", ColorCurveProperty(data));
            const DrawnPicture out =
                RunEffect(*mTree, *effect, MakePicture(256, 2, ramp, upsideDown), 256, 2);
            ASSERT_TRUE(out.drawn);
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 256; ++x) {
                    const Rgba8 in = ramp(x, y);
                    Rgba8 expected = in;
                    for (int c = 0; c < 4; ++c) {
                        const bool curvedHere = curve == 0 ? c < 3 : c == curve - 1;
                        if (curvedHere) expected[c] = static_cast<uint8_t>(curved(in[c]));
                    }
                    EXPECT_TRUE(PixelNear(out.at(x, y), expected, 1))
                        << x << "," << y << " got " << ToString(out.at(x, y)) << " want "
                        << ToString(expected);
                }
            }
        }
    }
}

TEST_F(ColorGradeTest, StudioWithoutSectionsDrawsNothing) {
    std::unique_ptr<RenderEffect> made = make("ZE_Color_Studio");
    auto* studio = dynamic_cast<ColorStudio*>(made.get());
    ASSERT_NE(studio, nullptr);
    EXPECT_FALSE(RunEffect(*mTree, *studio, MakePatch(4, 4, {1, 2, 3, 4}), 4, 4).drawn);
    // A neutral basic correction is left out of the chain.
    SetNumber(*studio, "ZE_Color_Studio-0002", 1.0);
    SetNumber(*studio, "ZE_Color_Studio-0008", 100.0);
    EXPECT_FALSE(RunEffect(*mTree, *studio, MakePatch(4, 4, {1, 2, 3, 4}), 4, 4).drawn);
    EXPECT_TRUE(studio->activeEffects().empty());
}

TEST_F(ColorGradeTest, MultiColorAdjustFromItsSetters) {
    using S = MultiColorAdjustEffect;
    std::unique_ptr<RenderEffect> made = make(S::kMatchName);
    auto* effect = dynamic_cast<S*>(made.get());
    ASSERT_NE(effect, nullptr);
    // Nothing set: nothing drawn.
    EXPECT_FALSE(RunEffect(*mTree, *effect, MakePatch(4, 4, {1, 2, 3, 4}), 4, 4).drawn);

    EXPECT_EQ(S::GetValueRangeForSetting(S::Hue), Vec2T<float>(0.0f, 1.0f));
    EXPECT_EQ(S::GetValueRangeForSetting(static_cast<S::Settings>(3)), Vec2T<float>(0.0f, 0.0f));
    effect->setValueForSetting(S::Contrast, 5.0f);
    EXPECT_EQ(effect->getValueForSetting(S::Contrast), 1.0f);
    effect->setValueForSetting(S::Brightness, -0.5f);
    EXPECT_EQ(effect->getValueForSetting(S::Brightness), 0.0f);
    effect->setValueForSetting(S::Contrast, 0.0f);
    effect->setValueForSetting(S::Exposure, 0.5f);
    effect->setValueForSetting(S::RedChannel, -1.0f);
    EXPECT_EQ(effect->validSettings(), 576u);
    // Red pushed to 0, then exposure 2^(2 * 0.5) = 2.
    ExpectBlocks(*mTree, *effect,
                 {{{200, 60, 20, 255}, {0, 120, 40, 255}}, {{0, 0, 0, 9}, {0, 0, 0, 9}}});
    EXPECT_EQ(effect->builtSettings(), 576u);
    // Full highlights without shadows are limited: every lit channel goes to 1.
    effect->setValueForSetting(S::Exposure, 0.0f);
    effect->setValueForSetting(S::RedChannel, 0.0f);
    effect->setValueForSetting(S::Highlights, 1.0f);
    ExpectBlocks(*mTree, *effect,
                 {{{200, 60, 0, 255}, {255, 255, 0, 255}}, {{0, 0, 0, 9}, {0, 0, 0, 9}}});
    EXPECT_EQ(effect->builtSettings(), 48u);
    // Brightness, saturation and a temperature of +1 (white, no change) in one program.
    effect->setValueForSetting(S::Highlights, 0.0f);
    effect->setValueForSetting(S::Brightness, 0.2f);
    effect->setValueForSetting(S::Saturation, -1.0f);
    effect->setValueForSetting(S::Saturation, -0.5f);
    effect->setValueForSetting(S::Temperature, 1.0f);
    auto expected = [](double r, double g, double b) {
        const double lum = 0.2125 * r + 0.7154 * g + 0.0721 * b;
        return ToRgba8(lum + (r - lum) * 0.5 + 0.2, lum + (g - lum) * 0.5 + 0.2,
                       lum + (b - lum) * 0.5 + 0.2, 1.0);
    };
    ExpectBlocks(*mTree, *effect,
                 {{{255, 0, 0, 255}, expected(1, 0, 0)}, {{0, 0, 255, 255}, expected(0, 0, 1)}});
    EXPECT_EQ(effect->builtSettings(), 261u);
}
