// The single-pass colour filters against formulas worked out here from their definitions:
// gamma, contrast, threshold, tint, tritone, shift channels, channel adjustment, hue and
// saturation, level adjustment and levels. Each table row names the settings, then input colours
// with the colours expected; every row runs upright and upside down (ColorTestSupport.h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "Color/ColorTestSupport.h"
#include "Render/Effects/Color/LevelAdjustment.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/Tree/RenderEffectManager.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Feeds colour effects small sets of input colours and compares what they draw with colours known
// in advance. The first test walks a table: for each row it creates the effect by name, applies
// the row's settings if there are any, and hands effect and pixel pairs to ExpectBlocks. The
// expected colours are literals or come from the double-precision helpers below, which call no
// effect code. The second test drives one LevelAdjustment through its own setters, so settings
// carry over from step to step. Both use the fixture's tree, which has to exist before an effect
// is made and to outlive it.
class ColorFilterTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mTree = std::make_unique<GLTestTree>(kBlock, 4 * kBlock);
    }
    void TearDown() override {
        // The tree goes first, while what the base class set up still stands, the reverse of
        // SetUp. Effects are locals of the test bodies, so they are destroyed before this runs.
        mTree.reset();
        GLTest::TearDown();
    }
    // Takes ownership of the raw pointer from the factory. EXPECT_NE only records a failure, so a
    // null pointer can still be returned and callers must ASSERT on the result before using it.
    std::unique_ptr<RenderEffect> make(const char* name) {
        std::unique_ptr<RenderEffect> effect(RenderEffectManager::createEffect(name, mTree.get()));
        EXPECT_NE(effect, nullptr) << name;
        return effect;
    }
    std::unique_ptr<GLTestTree> mTree;
};

struct FilterRow {
    const char* what;
    const char* name;
    // nullptr gives an empty function, which the loop skips, so such a row checks the effect's
    // defaults.
    std::function<void(RenderEffect&)> configure;
    // Each pair is an input colour followed by the colour expected for it.
    PixelPairs pixels;
};

// The weights add up to 1, so a grey keeps its value. Pure red gives 0.2125 * 255 = 54, green 182
// and blue 18, the literals used in the tint and saturation rows.
double luminance(double r, double g, double b) { return 0.2125 * r + 0.7154 * g + 0.0721 * b; }

// Two straight ramps over luminance, shadows to mid and mid to high, which both give mid at 0.5,
// so there is no jump. Alpha passes through. With red, green and blue, grey 128 has luminance
// 0.502, just inside the upper ramp, and gives about (0, 254, 1).
Rgba8 tritone(Rgba8 in, const double shadows[3], const double mid[3], const double high[3]) {
    const double lum = luminance(Unit(in[0]), Unit(in[1]), Unit(in[2]));
    double out[3];
    for (int i = 0; i < 3; ++i) {
        out[i] = lum < 0.5 ? shadows[i] + (mid[i] - shadows[i]) * lum / 0.5
                           : mid[i] + (high[i] - mid[i]) * (lum - 0.5) / 0.5;
    }
    return ToRgba8(out[0], out[1], out[2], Unit(in[3]));
}

// The YIQ hue turn by degrees, then saturation around the luminance grey.
Rgba8 hueSaturation(Rgba8 in, double degrees, double saturation) {
    const double r = Unit(in[0]), g = Unit(in[1]), b = Unit(in[2]);
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // The weights of i and of q each add up to zero or very nearly so, which leaves a grey with
    // almost no chroma and the turn with no visible effect on it.
    double i = 0.595716 * r - 0.274453 * g - 0.321263 * b;
    double q = 0.211456 * r - 0.522591 * g + 0.31135 * b;
    const double chroma = std::sqrt(i * i + q * q);
    // The turn is subtracted, so a positive setting lowers the angle in the IQ plane; the length,
    // and with it the strength of the colour, stays the same.
    const double angle = std::atan2(q, i) - degrees * 3.14159265358979 / 180.0;
    i = chroma * std::cos(angle);
    q = chroma * std::sin(angle);
    double out[3] = {y + 0.9563 * i + 0.6210 * q, y - 0.2721 * i - 0.6474 * q,
                     y - 1.1070 * i + 1.7046 * q};
    // The grey is measured on the turned colour before any clamping. Clamping first would shift it
    // for colours that the turn pushes out of range.
    const double lum = luminance(out[0], out[1], out[2]);
    // 0 collapses the channels onto the grey, 1 keeps them, and more than 1 pushes them away from
    // it, possibly beyond 0..1, hence the clamps on return.
    for (double& c : out) c = lum + (c - lum) * saturation;
    return ToRgba8(Clamp01(out[0]), Clamp01(out[1]), Clamp01(out[2]), Unit(in[3]));
}

// One levels curve on 0..255 values, both clips on.
double levels(double v, double inBlack, double inWhite, double gamma, double outBlack,
              double outWhite) {
    // v is 0..1 while the four points are on the 0..255 scale. inBlack and inWhite must differ
    // here, so rows with equal input points use literals instead of this helper.
    double x = (v * 255.0 - inBlack) / (inWhite - inBlack);
    x = std::min(std::max(x, 0.0), 1.0);
    // The power is 1 / gamma, so gamma 2 is a square root and brightens: 64 is 0.251, its root
    // 0.501, which is 128. Zero skips the power and stays zero.
    if (x > 0.0) x = std::pow(x, 1.0 / gamma);
    // An outBlack above outWhite makes the factor negative, which inverts the curve without a
    // special case.
    return Clamp01((x * (outWhite - outBlack) + outBlack) / 255.0);
}

}  // namespace

TEST_F(ColorFilterTest, FormulasOfTheSinglePassFilters) {
    const double black[3] = {0, 0, 0}, grey[3] = {0.5, 0.5, 0.5}, white[3] = {1, 1, 1};
    const double red[3] = {1, 0, 0}, green[3] = {0, 1, 0}, blue[3] = {0, 0, 1};
    // Here a gamma of 2 squares the channel and darkens it, 128 to 64, the opposite direction to
    // the gamma in levels().
    auto gamma2 = [](double c) { return c * c; };
    // Mid-grey is the fixed point: 150 is 0.588, its distance of 0.088 grows to 0.132, and the
    // result 0.632 is 161.
    auto contrast = [](double c) { return (c - 0.5) * 1.5 + 0.5; };
    // A positive k covers that share of the distance to 1 and a negative k takes that share away
    // from x, so for k within -1..1 the result stays within 0..1.
    auto push = [](double x, double k) {
        return k >= 0 ? x + (1 - x) * k : x * (1 - std::fabs(k));
    };
    const Rgba8 k102{102, 102, 102, 255}, kRgb{40, 200, 128, 255};
    const FilterRow
        rows
            [] =
                {
                    {"gamma 2",
                     "ZE_Gamma",
                     [](RenderEffect& e) { SetNumber(e, "ZE_Gamma-0001", 2.0); },
                     {{{128, 128, 128, 200}, {64, 64, 64, 200}}, {kRgb, PerChannel(kRgb, gamma2)}}},
                    {"contrast 1.5, brightness 0",
                     "ZE_Contrast",
                     [](RenderEffect& e) {
                         SetNumber(e, "ZE_Contrast-0001", 1.5);
                         // Set explicitly, because the default brightness would drive every
                         // channel to white and hide the contrast.
                         SetNumber(e, "ZE_Contrast-0002", 0.0);
                     },
                     {{{150, 150, 150, 255}, {161, 161, 161, 255}},
                      {kRgb, PerChannel(kRgb, contrast)}}},
                    // Brightness Value starts at 100: every channel rises by a whole 1.
                    {"contrast defaults",
                     "ZE_Contrast",
                     nullptr,
                     {{{10, 20, 30, 255}, {255, 255, 255, 255}},
                      {{0, 0, 0, 0}, {255, 255, 255, 0}}}},
                    {"threshold at its default level 128 (of 255)",
                     "ADBE Threshold2",
                     nullptr,
                     {{{153, 102, 51, 200}, {0, 0, 0, 200}},
                      {{204, 153, 102, 128}, {255, 255, 255, 128}}}},
                    {"threshold 40",
                     "ADBE Threshold2",
                     [](RenderEffect& e) { SetNumber(e, "ADBE Threshold2-0001", 40.0); },
                     {{{0, 60, 0, 255}, {0, 0, 0, 255}}, {{0, 70, 0, 255}, {255, 255, 255, 255}}}},
                    {"tint defaults: luminance grey",
                     "ADBE Tint",
                     nullptr,
                     {{{255, 0, 0, 255}, {54, 54, 54, 255}},
                      {{0, 255, 0, 255}, {182, 182, 182, 255}},
                      {{0, 0, 255, 100}, {18, 18, 18, 100}}}},
                    {"tint black to blue, white to red, 50 %",
                     "ADBE Tint",
                     [](RenderEffect& e) {
                         // 0001 is the colour that black maps to, 0002 the colour that white maps
                         // to, and 0003 the amount in percent.
                         SetStream(e, "ADBE Tint-0001", PropertyValue(ColorT<float>(0, 0, 1, 1)));
                         SetStream(e, "ADBE Tint-0002", PropertyValue(ColorT<float>(1, 0, 0, 1)));
                         SetNumber(e, "ADBE Tint-0003", 50.0);
                     },
                     // White: (1, 1, 1) halfway to red; black halfway to blue.
                     {{{255, 255, 255, 255}, {255, 128, 128, 255}},
                      {{0, 0, 0, 255}, {0, 0, 128, 255}}}},
                    {"tritone defaults",
                     "ADBE Tritone",
                     nullptr,
                     {{{0, 0, 0, 255}, tritone({0, 0, 0, 255}, black, grey, white)},
                      {kRgb, tritone(kRgb, black, grey, white)}}},
                    {"tritone red, green, blue",
                     "ADBE Tritone",
                     [](RenderEffect& e) {
                         // The streams run from highlights to shadows, the reverse of tritone()'s
                         // arguments: this blue is what white becomes, and the red in 0003 is what
                         // black becomes.
                         SetStream(e, "ADBE Tritone-0001",
                                   PropertyValue(ColorT<float>(0, 0, 1, 1)));
                         SetStream(e, "ADBE Tritone-0002",
                                   PropertyValue(ColorT<float>(0, 1, 0, 1)));
                         SetStream(e, "ADBE Tritone-0003",
                                   PropertyValue(ColorT<float>(1, 0, 0, 1)));
                     },
                     {{{0, 0, 0, 255}, {255, 0, 0, 255}},
                      {{128, 128, 128, 255}, tritone({128, 128, 128, 255}, red, green, blue)},
                      {{255, 255, 255, 40}, {0, 0, 255, 40}}}},
                    {"tritone blend 100 keeps the input",
                     "ADBE Tritone",
                     [](RenderEffect& e) { SetNumber(e, "ADBE Tritone-0004", 100.0); },
                     {{kRgb, kRgb}, {k102, k102}}},
                    // Red from green, green from luminance, blue from lightness, alpha full on.
                    {"shift channels",
                     "ADBE Shift Channels",
                     [](RenderEffect& e) {
                         // 0001 chooses the source for alpha, and 0002 to 0004 those for red,
                         // green and blue. Luminance uses the 0.299, 0.587, 0.114 weights here, so
                         // pure red gives 76 and green 150, not the 54 and 182 of luminance().
                         SetNumber(e, "ADBE Shift Channels-0001", 9.0);
                         SetNumber(e, "ADBE Shift Channels-0002", 3.0);
                         SetNumber(e, "ADBE Shift Channels-0003", 5.0);
                         SetNumber(e, "ADBE Shift Channels-0004", 7.0);
                     },
                     {{{255, 0, 0, 128}, {0, 76, 128, 255}},
                      {{0, 255, 0, 0}, {255, 150, 128, 255}}}},
                    // Hue and saturation of red, green and blue; a code above 10 is "full off".
                    {"shift channels from hue, saturation, and past the menu",
                     "ADBE Shift Channels",
                     [](RenderEffect& e) {
                         // Hue is stored as a fraction of the full circle: green at 120 degrees
                         // gives 255 / 3 = 85 and blue at 240 gives 170. Grey has neither hue nor
                         // saturation, so both come out 0.
                         SetNumber(e, "ADBE Shift Channels-0002", 6.0);
                         SetNumber(e, "ADBE Shift Channels-0003", 8.0);
                         SetNumber(e, "ADBE Shift Channels-0004", 12.0);
                     },
                     {{{0, 255, 0, 255}, {85, 255, 0, 255}},
                      {{0, 0, 255, 255}, {170, 255, 0, 255}},
                      {{100, 100, 100, 255}, {0, 0, 0, 255}}}},
                    {"shift channels defaults",
                     "ADBE Shift Channels",
                     nullptr,
                     {{kRgb, kRgb}, {{10, 20, 30, 40}, {10, 20, 30, 40}}}},
                    {"channel adjustment (0.25, -0.5, 0)",
                     "ZE_Color_Channel_Adjustment",
                     [](RenderEffect& e) {
                         // The components apply to red, green and blue in turn. 102 is 0.4, so red
                         // becomes 0.4 + 0.6 * 0.25 = 0.55, or 140, green 0.4 * 0.5 = 0.2, or 51,
                         // and blue stays.
                         SetStream(e, "ZE_Color_Channel_Adjustment-0001",
                                   PropertyValue(Vec3T<float>(0.25f, -0.5f, 0.0f), false));
                     },
                     {{k102, {140, 51, 102, 255}},
                      {kRgb, ToRgba8(push(Unit(40), 0.25), push(Unit(200), -0.5), Unit(128), 1)}}},
                    {"channel adjustment red up, saturation 0",
                     "ZE_Color_Channel_Adjustment",
                     [](RenderEffect& e) {
                         SetStream(e, "ZE_Color_Channel_Adjustment-0001",
                                   PropertyValue(Vec3T<float>(1.0f, 0.0f, 0.0f), false));
                         // The push comes before the saturation: black first turns pure red and
                         // then its grey, 54. In the other order it would stay red. Green becomes
                         // yellow and then 0.9279, or 237.
                         SetNumber(e, "ZE_Color_Channel_Adjustment-0002", 0.0);
                     },
                     {{{0, 0, 0, 255}, {54, 54, 54, 255}}, {{0, 255, 0, 90}, {237, 237, 237, 90}}}},
                    {"hue 0, saturation 0",
                     "ZE_Hue_And_Saturation",
                     [](RenderEffect& e) {
                         SetNumber(e, "ZE_Hue_And_Saturation-0001", 0.0);
                         SetNumber(e, "ZE_Hue_And_Saturation-0002", 0.0);
                     },
                     {{{255, 0, 0, 255}, {54, 54, 54, 255}},
                      {{0, 255, 0, 255}, {182, 182, 182, 255}}}},
                    {"hue 120 and -240, saturation 1.5",
                     "ZE_Hue_And_Saturation",
                     [](RenderEffect& e) {
                         // -240 and 120 degrees are a whole circle apart, so the reference for
                         // this row is worked out with 120.
                         SetNumber(e, "ZE_Hue_And_Saturation-0001", -240.0);
                         SetNumber(e, "ZE_Hue_And_Saturation-0002", 1.5);
                     },
                     {{kRgb, hueSaturation(kRgb, 120, 1.5)},
                      {{200, 60, 90, 255}, hueSaturation({200, 60, 90, 255}, 120, 1.5)}}},
                    {"levels master gamma 2",
                     "ZE_Levels",
                     [](RenderEffect& e) { SetNumber(e, "ZE_Levels-0005", 2.0); },
                     {{{64, 64, 64, 255}, {128, 128, 128, 255}},
                      {kRgb,
                       PerChannel(kRgb, [](double c) { return levels(c, 0, 255, 2, 0, 255); })}}},
                    {"levels input 50 to 200, clipped",
                     "ZE_Levels",
                     [](RenderEffect& e) {
                         // 110 lies (110 - 50) / 150 = 0.4 of the way up, which is 102, and 125
                         // lies halfway, which is 128. 30 and 230 fall outside the input range and
                         // are clipped to 0 and 255.
                         SetNumber(e, "ZE_Levels-0003", 50.0);
                         SetNumber(e, "ZE_Levels-0004", 200.0);
                     },
                     {{{110, 110, 110, 255}, {102, 102, 102, 255}},
                      {{30, 230, 125, 255}, {0, 255, 128, 255}}}},
                    // Red's own curve after the master; alpha through its own output white.
                    {"levels red output 0 to 128, alpha output white 128",
                     "ZE_Levels",
                     [](RenderEffect& e) {
                         // An output white of 128 scales the channel by 128 / 255, so red 255
                         // becomes 128 and red 128 becomes 64.
                         SetNumber(e, "ZE_Levels-0014", 128.0);
                         SetNumber(e, "ZE_Levels-0035", 128.0);
                     },
                     {{{255, 255, 0, 255}, {128, 255, 0, 128}}, {{128, 0, 0, 0}, {64, 0, 0, 0}}}},
                    // Output black above output white inverts; equal input points make a one-level
                    // step.
                    {"levels inverted output, equal input points",
                     "ZE_Levels",
                     [](RenderEffect& e) {
                         // 0006 and 0007 are the master's output black and white; 0010 and 0011
                         // are red's input black and white. Red 200 inverts to 55, below the step,
                         // and gives 0; red 50 inverts to 205 and gives 255.
                         SetNumber(e, "ZE_Levels-0006", 255.0);
                         SetNumber(e, "ZE_Levels-0007", 0.0);
                         SetNumber(e, "ZE_Levels-0010", 100.0);
                         SetNumber(e, "ZE_Levels-0011", 100.0);
                     },
                     // Red: inverted, then stepped at 100; green and blue only inverted.
                     {{{200, 200, 0, 255}, {0, 55, 255, 255}},
                      {{50, 50, 50, 255}, {255, 205, 205, 255}}}},
                    // A gamma of 0 is limited: no pixel takes an infinite power.
                    {"levels gamma 0",
                     "ZE_Levels",
                     [](RenderEffect& e) { SetNumber(e, "ZE_Levels-0005", 0.0); },
                     {{{0, 0, 0, 255}, {0, 0, 0, 255}}, {{255, 128, 250, 255}, {255, 0, 0, 255}}}},
                };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh effect for each row keeps one row's settings out of the next.
        std::unique_ptr<RenderEffect> effect = make(row.name);
        // A failure here leaves the whole test, so the rows after it do not run.
        ASSERT_NE(effect, nullptr);
        // Calling an empty std::function would throw, so rows without settings are skipped here.
        if (row.configure) row.configure(*effect);
        ExpectBlocks(*mTree, *effect, row.pixels);
    }
}

TEST_F(ColorFilterTest, LevelAdjustmentFromItsSetters) {
    std::unique_ptr<RenderEffect> made = make("ZE_Level_Adjustment");
    // made keeps ownership and effect only borrows. The cast gives null both for a failed creation
    // and for another type, so the one check below covers both.
    auto* effect = dynamic_cast<LevelAdjustment*>(made.get());
    ASSERT_NE(effect, nullptr);
    // 51 and 204 are exactly 0.2 and 0.8, the two input points set further down, so they land on
    // the ends of the stretched range.
    const Rgba8 in{51, 128, 204, 255};
    // Fresh: the identity.
    ExpectBlocks(*mTree, *effect, {{in, in}, {{0, 255, 9, 9}, {0, 255, 9, 9}}});
    // 0.2 and below to 0, 0.8 and above to 1; the five-value call's output range is undone.
    effect->set(0.0f, 1.0f, 1.0f, 0.5f, 0.5f);
    // The setters work on 0..1, not on the streams' 0..255, in the order input black, gamma, input
    // white. Had the output range of 0.5 to 0.5 survived, every colour channel would come out
    // mid-grey.
    effect->set(0.2f, 1.0f, 0.8f);
    auto stretch = [](double c) { return Clamp01((c - 0.2) / 0.6); };
    ExpectBlocks(*mTree, *effect,
                 {{in, PerChannel(in, stretch)},
                  {{0, 255, 128, 255}, PerChannel({0, 255, 128, 255}, stretch)}});
    // Red alone: gamma 2 and an inverted output.
    effect->set(0.0f, 1.0f, 1.0f);
    // The order is input black, gamma, input white, output black, output white. Gamma acts before
    // the inversion: 0.2 gives 1 - 0.447 = 0.553, or 141, where inverting first would give 0.894.
    // The set call has to come first, since it replaces red's curve as well.
    effect->setRed(0.0f, 2.0f, 1.0f, 1.0f, 0.0f);
    ExpectBlocks(*mTree, *effect,
                 {{in, ToRgba8(1.0 - std::sqrt(Unit(51)), Unit(128), Unit(204), 1.0)},
                  {{255, 0, 0, 255}, {0, 0, 0, 255}}});
    // Equal input points and a gamma of 0 are limited: a step at 0.5, no infinite power.
    effect->set(0.5f, 0.0f, 0.5f);
    // Red 64 is expected to give 0, which holds only if set has replaced the curve from setRed;
    // still inverted, it would give 255. Alpha 80 is left alone by the step.
    ExpectBlocks(*mTree, *effect,
                 {{{64, 191, 0, 255}, {0, 255, 0, 255}}, {{200, 20, 255, 80}, {255, 0, 255, 80}}});
}
