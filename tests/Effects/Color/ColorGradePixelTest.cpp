// The grading effects against formulas worked out here from their definitions: colour curves
// (a natural cubic spline through the anchors), colour wheels (lift, gamma, gain), hue and
// saturation ranges, the colour studio's chained sections and the multi colour adjust. Every
// table row runs upright and upside down (ColorTestSupport.h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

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
