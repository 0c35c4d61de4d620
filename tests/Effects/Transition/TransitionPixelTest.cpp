// The transitions drawn on llvmpipe (ES 2 and ES 3), pixels against CPU formulas written from
// the effects' rules: the two linear wipes' bands, the blinds' stripes, the radial wipe's circle
// and ring, the image wipe's gradient order and the transition kit's cross-fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "Render/Effects/Transition/AdobeCCImageWipeEffect.h"
#include "Render/Effects/Transition/AdobeLinearWipe.h"
#include "Render/Effects/Transition/CCRadialScaleWipe.h"
#include "Render/Effects/Transition/LinearWipe.h"
#include "Render/Effects/Transition/VenetianBlindsEffect.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "support/EffectScene.h"
#include "support/EffectTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const Rgba8 kOpaque{60, 130, 200, 255};
const Rgba8 kClear{0, 0, 0, 0};

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Column in red, row in green.
Rgba8 ramp(int x, int y) {
    return {static_cast<uint8_t>(x % 256), static_cast<uint8_t>(2 * y), 90, 255};
}

class TransitionPixelTest : public GLTest {
protected:
    std::unique_ptr<GLTestTree> treeOf(int w, int h) {
        auto tree = std::make_unique<GLTestTree>(w, h);
        tree->layerSizeExtendData().reset(Vec2i(w, h));
        return tree;
    }
};

}  // namespace

// Angle 90 wipes from the left: with Percent 50 and Emergence 100 on 800 pixels, D = 450 and
// the alpha is smoothstep(350, 450, x + 0.5); without emergence a hard edge at 200 for 25 %.
TEST_F(TransitionPixelTest, AdobeLinearWipeAlongTheCompassAngle) {
    auto tree = treeOf(800, 2);
    AdobeLinearWipe wipe(tree.get());
    SetEffectValue(wipe, "ADBE Linear Wipe-0001", 50);
    SetEffectValue(wipe, "ADBE Linear Wipe-0003", 100);
    DrawnPicture out = RunEffect(*tree, wipe, MakePatch(800, 2, kOpaque), 800, 2);
    ASSERT_TRUE(out.drawn);
    const struct {
        int x;
        int alpha;
    } columns[] = {{0, 0}, {349, 0}, {375, 41}, {400, 129}, {449, 255}, {450, 255}, {799, 255}};
    for (const auto& c : columns) {
        EXPECT_NEAR(out.at(c.x, 1)[3], c.alpha, 1) << c.x;
        EXPECT_NEAR(out.at(c.x, 1)[3], 255.0 * smoothstep(350, 450, c.x + 0.5), 1) << c.x;
        if (c.alpha > 0) {
            EXPECT_EQ(out.at(c.x, 1)[0], kOpaque[0]) << c.x;
        }
    }
    // -270 is 90 folded: the same wipe.
    SetEffectValue(wipe, "ADBE Linear Wipe-0002", -270);
    SetEffectValue(wipe, "ADBE Linear Wipe-0001", 25);
    SetEffectValue(wipe, "ADBE Linear Wipe-0003", 0);
    out = RunEffect(*tree, wipe, MakePatch(800, 2, kOpaque, true), 800, 2);
    EXPECT_EQ(out.at(199, 0)[3], 0);
    EXPECT_TRUE(PixelNear(out.at(200, 0), kOpaque, 0));
}

// Angle 0 wipes from the bottom upwards (y down in the picture).
TEST_F(TransitionPixelTest, AdobeLinearWipeUpwards) {
    auto tree = treeOf(4, 100);
    AdobeLinearWipe wipe(tree.get());
    SetEffectValue(wipe, "ADBE Linear Wipe-0002", 0);
    SetEffectValue(wipe, "ADBE Linear Wipe-0001", 30);
    DrawnPicture out = RunEffect(*tree, wipe, MakePatch(4, 100, kOpaque), 4, 100);
    EXPECT_TRUE(PixelNear(out.at(2, 69), kOpaque, 0));
    EXPECT_EQ(out.at(2, 70)[3], 0);
}

// Feather Type 1 (the smooth kind), Feather 200, Progress 50 at Angle 0 on 1000 pixels: D = 600
// and the alpha is smoothstep(400, 600, x + 0.5). The stored default Feather Type draws the same.
TEST_F(TransitionPixelTest, LinearWipeSmoothBand) {
    auto tree = treeOf(1000, 2);
    LinearWipe wipe(tree.get());
    SetEffectValue(wipe, "ZE_Linear_Wipe-0001", 50);
    for (double featherType : {1.0, -1.0}) {
        SCOPED_TRACE(featherType);
        SetEffectValue(wipe, "ZE_Linear_Wipe-0004", featherType);
        DrawnPicture out = RunEffect(*tree, wipe, MakePatch(1000, 2, kOpaque), 1000, 2);
        ASSERT_TRUE(out.drawn);
        for (int x : {0, 399, 450, 500, 599, 600, 999}) {
            EXPECT_NEAR(out.at(x, 0)[3], 255.0 * smoothstep(400, 600, x + 0.5), 1) << x;
        }
        EXPECT_NEAR(out.at(399, 0)[3], 0, 1);
        EXPECT_NEAR(out.at(500, 0)[3], 128, 1);
    }
    // Progress 0 draws nothing.
    SetEffectValue(wipe, "ZE_Linear_Wipe-0001", 0);
    EXPECT_FALSE(RunEffect(*tree, wipe, MakePatch(1000, 2, kOpaque), 1000, 2).drawn);
}

// Stripes (Feather Type 2) of 20 pixels with no feather: a stripe whose middle the edge has
// passed is gone whole. Angle 90 wipes from the bottom (y up): on 100 rows at 50 %, D = 50.
// A Shape Size of 0 falls back to the smooth ramp.
TEST_F(TransitionPixelTest, LinearWipeStripes) {
    auto tree = treeOf(2, 100);
    LinearWipe wipe(tree.get());
    SetEffectValue(wipe, "ZE_Linear_Wipe-0001", 50);
    SetEffectValue(wipe, "ZE_Linear_Wipe-0002", 90);
    SetEffectValue(wipe, "ZE_Linear_Wipe-0003", 0);
    SetEffectValue(wipe, "ZE_Linear_Wipe-0004", 2);
    SetEffectValue(wipe, "ZE_Linear_Wipe-0005", 20);
    DrawnPicture out = RunEffect(*tree, wipe, MakePatch(2, 100, kOpaque), 2, 100);
    ASSERT_TRUE(out.drawn);
    // dist = 99.5 - y (from the bottom); stripes [0, 20), [20, 40), [40, 60) with middles 10,
    // 30, 50: the first two are gone, the third (middle at D) stays whole but for its softened
    // first pixel, as does all beyond D.
    for (int y : {99, 80, 60}) EXPECT_EQ(out.at(0, y)[3], 0) << y;
    for (int y : {57, 45, 0}) EXPECT_EQ(out.at(0, y)[3], 255) << y;
    SetEffectValue(wipe, "ZE_Linear_Wipe-0005", 0);
    out = RunEffect(*tree, wipe, MakePatch(2, 100, kOpaque), 2, 100);
    EXPECT_EQ(out.at(0, 51)[3], 0);
    EXPECT_EQ(out.at(0, 48)[3], 255);
}

// Width 40 at 50 % on 200 pixels (direction 0: vertical stripes) keeps, of each stripe counted
// from the middle line at 100, the 20 pixels farther from the left edge.
TEST_F(TransitionPixelTest, VenetianBlindsStripes) {
    auto tree = treeOf(200, 50);
    VenetianBlindsEffect blinds(tree.get());
    SetEffectValue(blinds, "ADBE Venetian Blinds-0001", 50);
    SetEffectValue(blinds, "ADBE Venetian Blinds-0003", 40);
    SetEffectValue(blinds, "ADBE Venetian Blinds-0004", 30);  // no effect on the edges
    DrawnPicture out = RunEffect(*tree, blinds, MakePatch(200, 50, kOpaque), 200, 50);
    ASSERT_TRUE(out.drawn);
    for (int x = 0; x < 200; ++x) {
        const double D = x + 0.5;
        const bool visible = D >= 100 ? std::fmod(D - 100, 40) >= 20 : std::fmod(100 - D, 40) < 20;
        EXPECT_EQ(out.at(x, 25)[3], visible ? 255 : 0) << x;
    }
    EXPECT_EQ(out.at(10, 25)[3], 255);
    EXPECT_EQ(out.at(30, 25)[3], 0);
    EXPECT_EQ(out.at(50, 25)[3], 255);
    // 100 % closes every blind; 0 and a width of 0 draw nothing.
    SetEffectValue(blinds, "ADBE Venetian Blinds-0001", 100);
    out = RunEffect(*tree, blinds, MakePatch(200, 50, kOpaque), 200, 50);
    EXPECT_TRUE(out.drawn);
    EXPECT_TRUE(PixelNear(out.at(150, 10), kClear, 0));
    SetEffectValue(blinds, "ADBE Venetian Blinds-0001", 0);
    EXPECT_FALSE(RunEffect(*tree, blinds, MakePatch(200, 50, kOpaque), 200, 50).drawn);
    SetEffectValue(blinds, "ADBE Venetian Blinds-0001", 50);
    SetEffectValue(blinds, "ADBE Venetian Blinds-0003", 0);
    EXPECT_FALSE(RunEffect(*tree, blinds, MakePatch(200, 50, kOpaque), 200, 50).drawn);
}

// Centre (100, 50) of 200 x 100, completion 0.5: the largest radius is half the diagonal, so
// R = 55.90. Forward, pixels nearer than R vanish, those beyond 1.25 R keep their colour and the
// ring between shows the picture squeezed towards the centre; reverse keeps the inside.
TEST_F(TransitionPixelTest, RadialScaleWipeCircleAndRing) {
    auto tree = treeOf(200, 100);
    CCRadialScaleWipe wipe(tree.get());
    SetEffectValue(wipe, "CC Radial ScaleWipe-0002", PropertyValue(Vec2T<float>(100, 50), true));
    SetEffectValue(wipe, "CC Radial ScaleWipe-0001", 0.5);
    const double R = 0.5 * std::sqrt(100.0 * 100.0 + 50.0 * 50.0);
    ASSERT_NEAR(R, 55.90, 0.01);
    for (bool reverse : {false, true}) {
        SCOPED_TRACE(reverse);
        SetEffectValue(wipe, "CC Radial ScaleWipe-0003", reverse ? 1 : 0);
        DrawnPicture out = RunEffect(*tree, wipe, MakePicture(200, 100, ramp), 200, 100);
        ASSERT_TRUE(out.drawn);
        for (int x : {20, 29, 33, 40, 43, 44, 60, 100, 150, 157, 170, 199}) {
            const double px = x + 0.5 - 100.0;
            const double py = 50.5 - 50.0;
            const double d = std::sqrt(px * px + py * py);
            const double u = d / R - 1.0;
            Rgba8 expected = ramp(x, 50);
            bool checkable = true;
            if (!reverse && u <= 0.0) expected = kClear;
            if (reverse && u > 0.25) expected = kClear;
            if ((!reverse && u > 0.0 && u < 0.25) || (reverse && u > 0.0 && u <= 0.25)) {
                const double s =
                    reverse ? 1.0 - smoothstep(0, 1, u / 0.25) : smoothstep(0, 1, u / 0.25);
                const double reach = reverse ? R : R * 1.25;
                const double qx = 100.0 + s * reach * px / d;
                const double qy = 50.0 + s * reach * py / d;
                checkable = std::fabs(qx - std::round(qx)) > 0.05;
                expected = ramp(static_cast<int>(qx), static_cast<int>(qy));
            }
            if (checkable) {
                EXPECT_TRUE(PixelNear(out.at(x, 50), expected, 1)) << x;
            }
        }
    }
    // A radius of 0: forward at completion 0 the picture stays whole, reverse at 1 it is gone,
    // the centre pixel included.
    SetEffectValue(wipe, "CC Radial ScaleWipe-0001", 0);
    SetEffectValue(wipe, "CC Radial ScaleWipe-0003", 0);
    DrawnPicture whole = RunEffect(*tree, wipe, MakePicture(200, 100, ramp), 200, 100);
    EXPECT_TRUE(PixelNear(whole.at(100, 50), ramp(100, 50), 0));
    SetEffectValue(wipe, "CC Radial ScaleWipe-0001", 1);
    SetEffectValue(wipe, "CC Radial ScaleWipe-0003", 1);
    DrawnPicture gone = RunEffect(*tree, wipe, MakePicture(200, 100, ramp), 200, 100);
    for (int x : {0, 99, 100}) EXPECT_TRUE(PixelNear(gone.at(x, 50), kClear, 0)) << x;
}

// The gradient layer's red channel orders the wipe: with completion 0.5 the pixels whose
// gradient is at most 0.5 vanish; inverted, the others do. Property 20 is held at 8
// (saturation: the red itself here). Without a gradient layer everything vanishes.
TEST_F(TransitionPixelTest, ImageWipeFollowsTheGradientLayer) {
    EffectScene scene(100, 10);
    RenderAVLayer* gradient = scene.addPicture(100, 10, [](int x, int) -> Rgba8 {
        return {static_cast<uint8_t>(x * 255 / 99), 0, 0, 255};
    });
    gradient->setEnabled(false);
    RenderAVLayer* layer = scene.addPicture(100, 10, ramp);
    RenderEffect* wipe = scene.addEffect(layer, "CC Image Wipe");
    ASSERT_NE(wipe, nullptr);
    SetEffectValue(*wipe, "CC Image Wipe-0001", 0.5);
    DrawnPicture none = scene.runChain(layer, MakePicture(100, 10, ramp));
    ASSERT_TRUE(none.drawn);
    EXPECT_EQ(none.at(90, 5)[3], 0);

    SetEffectValue(*wipe, "CC Image Wipe-0005", PropertyValue(gradient->layerID()));
    SetEffectValue(*wipe, "CC Image Wipe-0006", 1);  // red
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse);
        SetEffectValue(*wipe, "CC Image Wipe-0007", inverse ? 1 : 0);
        DrawnPicture out = scene.runChain(layer, MakePicture(100, 10, ramp));
        ASSERT_TRUE(out.drawn);
        for (int x : {0, 30, 49, 50, 70, 99}) {
            const double g = (x * 255 / 99) / 255.0;
            const bool kept = (inverse ? 1.0 - g : g) > 0.5;
            Rgba8 expected = ramp(x, 5);
            if (!kept) expected[3] = 0;
            EXPECT_TRUE(PixelNear(out.at(x, 5), expected, 1)) << x;
        }
    }
    SetEffectValue(*wipe, "CC Image Wipe-0007", 0);
    SetEffectValue(*wipe, "CC Image Wipe-0006", 20);
    DrawnPicture saturation = scene.runChain(layer, MakePicture(100, 10, ramp));
    EXPECT_EQ(saturation.at(10, 5)[3], 0);
    EXPECT_EQ(saturation.at(90, 5)[3], 255);
    // A blur of 10 (5 pixels) keeps a linear ramp as it is away from its ends.
    SetEffectValue(*wipe, "CC Image Wipe-0004", 10);
    DrawnPicture blurred = scene.runChain(layer, MakePicture(100, 10, ramp));
    EXPECT_EQ(blurred.at(40, 5)[3], 0);
    EXPECT_EQ(blurred.at(80, 5)[3], 255);
    // Completion 0 draws nothing.
    SetEffectValue(*wipe, "CC Image Wipe-0001", 0);
    EXPECT_FALSE(scene.runChain(layer, MakePicture(100, 10, ramp)).drawn);
}

// Red turns into the blue target layer: halfway the two mix evenly. The target must be a layer
// with a picture; a null layer gives transparent black, into which the picture fades.
TEST_F(TransitionPixelTest, TransitionKitCrossFadesIntoItsTarget) {
    EffectScene scene(40, 20);
    RenderAVLayer* blue = scene.addPicture(40, 20, [](int, int) -> Rgba8 {
        return {0, 0, 255, 255};
    });
    RenderAVLayer* red = scene.addPicture(40, 20, [](int, int) -> Rgba8 {
        return {255, 0, 0, 255};
    });
    RenderEffect* kit = scene.addEffect(red, "ZE_Transition_Kit");
    ASSERT_NE(kit, nullptr);
    SetEffectValue(*kit, "ZE_Transition_Kit-0001", PropertyValue(blue->layerID()));
    SetEffectValue(*kit, "ZE_Transition_Kit-0005", PropertyValue(Vec2T<float>(20, 10), true));
    const struct {
        double progress;
        Rgba8 expected;
    } cases[] = {{0, {255, 0, 0, 255}}, {50, {128, 0, 128, 255}}, {100, {0, 0, 255, 255}}};
    for (const auto& c : cases) {
        SetEffectValue(*kit, "ZE_Transition_Kit-0003", c.progress);
        DrawnPicture out = scene.runChain(red, MakePatch(40, 20, {255, 0, 0, 255}));
        ASSERT_TRUE(out.drawn);
        for (int x : {0, 19, 39})
            EXPECT_TRUE(PixelNear(out.at(x, 10), c.expected, 1)) << c.progress;
    }
    RenderNullLayer* null = scene.root().addNull();
    SetEffectValue(*kit, "ZE_Transition_Kit-0001", PropertyValue(null->layerID()));
    SetEffectValue(*kit, "ZE_Transition_Kit-0003", 100);
    DrawnPicture faded = scene.runChain(red, MakePatch(40, 20, {255, 0, 0, 255}));
    ASSERT_TRUE(faded.drawn);
    EXPECT_TRUE(PixelNear(faded.at(20, 10), kClear, 1));
}
