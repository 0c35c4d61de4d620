// Compositions built by program and drawn on llvmpipe: placement, opacity, blend modes, track
// mattes and keyframed motion, checked against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "CompositionFixture.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "support/CodecScratch.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class CompositingTest : public CompositionTest {};

const Rgba8 kClear = {0, 0, 0, 0};

// Alpha within one step, and the colour too where the pixel is not transparent.
::testing::AssertionResult Shows(const Rgba8& actual, const Rgba8& expected) {
    if (expected[3] == 0) return PixelNear(Rgba8{0, 0, 0, actual[3]}, kClear, 1);
    return PixelNear(actual, expected, 1);
}

// A w x h rectangle about (cx, cy) for a shape layer's content.
std::shared_ptr<PLRect> rectangle(float w, float h, float cx, float cy) {
    auto rect = std::make_shared<PLRect>(Vec2T<float>(w, h), Vec2T<float>(cx, cy), 0.0f);
    rect->sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(w, h), false));
    rect->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(cx, cy), true));
    return rect;
}

// Linear keyframes of the layer's position at the given milliseconds.
void keyPosition(RenderLayer* layer, std::initializer_list<std::pair<int64_t, Vec3T<float>>> keys) {
    std::shared_ptr<KeyframeStream> stream = layer->transformManager()->positionStream();
    for (const auto& key : keys) stream->addKeyframe(key.first, PropertyValue(key.second, true), 1);
}

}  // namespace

TEST_F(CompositingTest, SolidCoversItsExactPixelBox) {
    makeTree(16, 12, 30.0, 30);
    // A 6 x 4 red solid, centred by addSolid, moved so that its top left corner is at (3, 5).
    RenderAVLayer* layer = mManager->addSolid({1, 0, 0, 1}, "red", 6, 4);
    ASSERT_NE(layer, nullptr);
    layer->setPosition(Vec3T<float>(3 + 3, 5 + 2, 0));
    const std::vector<Rgba8> out = drawAt(0.0);
    ASSERT_EQ(out.size(), 16u * 12u);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 9 && y >= 5 && y < 9;
            EXPECT_TRUE(PixelNear(at(out, x, y), inside ? Rgba8{255, 0, 0, 255} : kClear, 0))
                << x << "," << y;
        }
    }
}

TEST_F(CompositingTest, HalfRedOverWhiteInNormal) {
    makeTree(8, 8, 30.0, 30);
    mManager->addSolid({1, 1, 1, 1}, "white", 8, 8);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 4, 8);
    red->setPosition(Vec3T<float>(2, 4, 0));  // the left half
    red->setAlpha(0.5f);
    const std::vector<Rgba8> out = drawAt(0.0);
    // alpha 0.5 + 1 x 0.5 = 1; colour 0.5 white + 0.5 red = (1, 0.5, 0.5).
    EXPECT_TRUE(PixelNear(at(out, 1, 3), {255, 128, 128, 255}, 1));
    EXPECT_TRUE(
        PixelNear(at(out, 6, 3), {255, 255, 255, 255}, 0));  // beside the quad: background kept
}

TEST_F(CompositingTest, MultiplyAndScreenSwatches) {
    // Below (0.4, 0.6, 0.8), above grey 0.5 in the given mode.
    struct Case {
        BlendMode mode;
        Rgba8 expected;
    } cases[] = {
        {kBlendMultiply, ToRgba8(0.2, 0.3, 0.4, 1)},                              // B x S
        {kBlendScreen, ToRgba8(1 - 0.6 * 0.5, 1 - 0.4 * 0.5, 1 - 0.2 * 0.5, 1)},  // 1 - (1-B)(1-S)
        {kBlendNormal, ToRgba8(0.5, 0.5, 0.5, 1)},
    };
    for (const Case& c : cases) {
        makeTree(4, 4, 30.0, 30);
        mManager->addSolid({0.4f, 0.6f, 0.8f, 1}, "below", 4, 4);
        RenderAVLayer* above = mManager->addSolid({0.5f, 0.5f, 0.5f, 1}, "above", 4, 4);
        above->setBlendMode(c.mode);
        const std::vector<Rgba8> out = drawAt(0.0);
        EXPECT_TRUE(PixelNear(at(out, 2, 2), c.expected, 1)) << "mode " << c.mode;
        mManager.reset();
    }
}

TEST_F(CompositingTest, ImageLayerFollowsItsKeyframedPosition) {
    CodecScratch scratch;
    makeTree(32, 8, 10.0, 10);
    const std::string id = mManager->createAVFileSource(
        WriteSolidPng(scratch.path("blue.png"), 4, 4, {0, 0, 255, 255}), "blue", 0.0, "", true);
    ASSERT_EQ(id, "blue");
    RenderAVLayer* layer = mManager->addAVLayer(mManager->source(id));
    ASSERT_NE(layer, nullptr);
    // The anchor is the picture's centre (2, 2): x runs from 2 at 0 s to 26 at 0.8 s.
    keyPosition(layer, {{0, Vec3T<float>(2, 4, 0)}, {800, Vec3T<float>(26, 4, 0)}});
    for (double t : {0.4, 0.0, 0.8}) {  // out of order, to catch stale state
        const std::vector<Rgba8> out = drawAt(t);
        const int left = static_cast<int>(2 + 30 * t) - 2;
        SCOPED_TRACE(t);
        EXPECT_TRUE(PixelNear(at(out, left, 3), {0, 0, 255, 255}, 0));
        EXPECT_TRUE(PixelNear(at(out, left + 3, 4), {0, 0, 255, 255}, 0));
        if (left > 0) {
            EXPECT_TRUE(PixelNear(at(out, left - 1, 3), kClear, 0));
        }
        EXPECT_TRUE(PixelNear(at(out, left + 4, 3), kClear, 0));
        EXPECT_TRUE(PixelNear(at(out, left, 1), kClear, 0));  // rows 2..5 only
    }
}

TEST_F(CompositingTest, AlphaAndLumaTrackMattes) {
    struct Case {
        int matteType;
        ColorT<float> matteColour;
        float matteOpacity;
        double inside;   // expected alpha of the red layer where the matte lies
        double outside;  // and beside it
    } cases[] = {
        {1, {1, 1, 1, 1}, 1.0f, 1.0, 0.0},           // alpha
        {1, {1, 1, 1, 1}, 0.5f, 0.5, 0.0},           // alpha x matte opacity
        {2, {1, 1, 1, 1}, 1.0f, 0.0, 1.0},           // inverted alpha
        {3, {0.5f, 0.5f, 0.5f, 1}, 1.0f, 0.5, 0.0},  // luma of grey 0.5
        {4, {0.5f, 0.5f, 0.5f, 1}, 1.0f, 0.5, 1.0},  // inverted luma
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matteType);
        makeTree(8, 4, 30.0, 30);
        RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 8, 4);
        red->setMatteType(c.matteType);
        // The matte, the layer above, covers the left half; a track matte is not drawn itself.
        RenderAVLayer* matte = mManager->addSolid(c.matteColour, "matte", 4, 4);
        matte->setPosition(Vec3T<float>(2, 2, 0));
        matte->setAlpha(c.matteOpacity);
        matte->setEnabled(false);
        const std::vector<Rgba8> out = drawAt(0.0);
        EXPECT_TRUE(Shows(at(out, 1, 1), ToRgba8(1, 0, 0, c.inside)));
        EXPECT_TRUE(Shows(at(out, 6, 2), ToRgba8(1, 0, 0, c.outside)));
        mManager.reset();
    }
}

TEST_F(CompositingTest, RenderedMatteMatchesTheRawOne) {
    // A collapsed matte layer is rendered at composition size first; the result is the same,
    // its opacity counted once (the rendered picture already carries it).
    for (float opacity : {1.0f, 0.5f}) {
        SCOPED_TRACE(opacity);
        makeTree(8, 4, 30.0, 30);
        RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 8, 4);
        red->setMatteType(1);
        RenderAVLayer* matte = mManager->addSolid({1, 1, 1, 1}, "matte", 4, 4);
        matte->setPosition(Vec3T<float>(2, 2, 0));
        matte->setAlpha(opacity);
        matte->addLayerFlags(RenderLayer::kFlagCollapse);
        matte->setEnabled(false);
        const std::vector<Rgba8> out = drawAt(0.0);
        EXPECT_TRUE(Shows(at(out, 1, 1), ToRgba8(1, 0, 0, opacity)));
        EXPECT_TRUE(Shows(at(out, 6, 2), kClear));
        mManager.reset();
    }
}

TEST_F(CompositingTest, MaskedLayerShowsOnlyInsideItsMask) {
    makeTree(16, 16, 30.0, 30);
    mManager->addSolid({0, 0, 1, 1}, "below", 16, 16);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 12, 12);
    red->setPosition(Vec3T<float>(8, 8, 0));  // layer pixels (0, 0)-(12, 12) at (2, 2)-(14, 14)
    // A square mask over layer pixels (2, 2)-(8, 8): composition pixels 4..9.
    PLPathData square;
    square.moveTo({2, 2});
    square.lineTo({8, 2});
    square.lineTo({8, 8});
    square.lineTo({2, 8});
    square.closePath();
    auto mask = std::make_shared<MaskPath>();
    mask->pathStream()->setDefaultValue(PropertyValue(square));
    red->maskGroup()->addMask(mask);
    ASSERT_TRUE(red->hasMask());
    std::vector<Rgba8> out = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(out, 5, 5), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 8, 8), {255, 0, 0, 255}, 0));
    for (const auto& p : {std::make_pair(2, 2), std::make_pair(12, 12), std::make_pair(5, 11),
                          std::make_pair(11, 5)}) {
        EXPECT_TRUE(PixelNear(at(out, p.first, p.second), {0, 0, 255, 255}, 0))
            << p.first << "," << p.second;
    }
    // Inverted: the layer shows everywhere but the square.
    mask->setInverse(true);
    out = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(out, 6, 6), {0, 0, 255, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 12, 12), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 0, 0), {0, 0, 255, 255}, 0));  // outside the layer itself
}

TEST_F(CompositingTest, MatteTypeWithoutAMatteLayerDrawsUnmatted) {
    makeTree(4, 4, 30.0, 30);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 4, 4);
    red->setMatteType(1);  // the top layer: nothing above it
    EXPECT_EQ(red->matteLayer(), nullptr);
    EXPECT_TRUE(PixelNear(at(drawAt(0.0), 2, 2), {255, 0, 0, 255}, 0));
}

// Processed mattes (a shape layer, a masked solid) are cleared and drawn only within their boxes,
// in pictures from the tree's pool that still hold earlier mattes beside those boxes. Each case
// draws a red layer (a full-size shape layer, or a solid) matted over a blue solid and checks
// every pixel more than a margin from the matte's outline: where the matte lies the red shows by
// the matte's strength s (1 alpha, L = 0.587 for the green matte's luma, inverted 1 - s), beside
// it by the strength of a transparent matte (0, inverted 1). The first case fills the pool's
// pictures with a matte covering everything, and nothing of it may show afterwards.
TEST_F(CompositingTest, ProcessedMattesHoldUpToTheEdgesOfTheirBoxesOnly) {
    constexpr double kLuma = 0.587;  // of pure green
    constexpr double kPi = 3.14159265358979;
    enum MatteKind { kShape, kTurnedShape, kMaskedSolid };
    struct Case {
        const char* name;
        int matteType;
        MatteKind kind;
        float w, h, cx, cy;  // the matte's rectangle (for the masked solid: the solid's)
        bool mattedSolid;    // the red layer is a solid, not a shape layer
        double inside, outside;
        double margin;  // pixels this near the outline are not checked
    };
    const Case cases[] = {
        {"covering everything", 1, kShape, 40, 40, 16, 16, false, 1, 0, 0},
        {"alpha", 1, kShape, 10, 8, 11, 8, false, 1, 0, 0},
        {"luma", 3, kShape, 10, 8, 11, 8, false, kLuma, 0, 0},
        {"inverted alpha", 2, kShape, 10, 8, 11, 8, false, 0, 1, 0},
        {"inverted luma", 4, kShape, 10, 8, 11, 8, true, 1 - kLuma, 1, 0},
        {"alpha on a solid", 1, kShape, 10, 8, 11, 8, true, 1, 0, 0},
        {"cut by the left edge", 1, kShape, 10, 8, 0, 24, false, 1, 0, 0},
        {"under a turned parent", 2, kTurnedShape, 14, 6, 20, 16, false, 0, 1, 1},
        // The solid's left half survives its mask (smoothed over a pixel): the matte is 4 x 8
        // of the 8 x 8 quad.
        {"masked solid", 3, kMaskedSolid, 8, 8, 24, 24, false, kLuma, 0, 1},
    };
    makeTree(32, 32, 30.0, 30);
    mManager->addSolid({0, 0, 1, 1}, "blue", 32, 32);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RenderLayer*> added;
        RenderAVLayer* red = nullptr;
        if (c.mattedSolid) {
            red = mManager->addSolid({1, 0, 0, 1}, "red", 32, 32);
        } else {
            RenderShapeLayer* shape = mManager->addShape();
            shape->setAnchor(Vec3T<float>(0, 0, 0));
            shape->setPosition(Vec3T<float>(0, 0, 0));
            shape->rootShapeGroup()->addPath(rectangle(40, 40, 16, 16), -1);
            shape->rootShapeGroup()->addBrush(std::make_shared<PLSolidFillBrush>(1, 0, 0), -1);
            red = shape;
        }
        red->setMatteType(c.matteType);
        added.push_back(red);
        // The outline's signed distance (negative inside) in composition pixels; a lower bound
        // of the true distance outside, which is all the margin needs.
        double cx = c.cx, cy = c.cy, hw = c.w / 2, hh = c.h / 2, turn = 0;
        if (c.kind == kMaskedSolid) {
            RenderAVLayer* matte = mManager->addSolid({0, 1, 0, 1}, "matte", 8, 8);
            matte->setPosition(Vec3T<float>(c.cx, c.cy, 0));
            auto mask = std::make_shared<MaskPath>();
            PLPathData half;
            half.moveTo({-10, -10});
            half.lineTo({4, -10});
            half.lineTo({4, 18});
            half.lineTo({-10, 18});
            half.closePath();
            mask->pathStream()->setDefaultValue(PropertyValue(half));
            matte->maskGroup()->addMask(mask);
            matte->setEnabled(false);
            added.push_back(matte);
            cx = c.cx - 2;
            hw = 2;
        } else {
            RenderShapeLayer* matte = mManager->addShape();
            matte->setAnchor(Vec3T<float>(0, 0, 0));
            matte->setPosition(Vec3T<float>(0, 0, 0));
            const bool turned = c.kind == kTurnedShape;
            matte->rootShapeGroup()->addPath(
                rectangle(c.w, c.h, turned ? 0 : c.cx, turned ? 0 : c.cy), -1);
            matte->rootShapeGroup()->addBrush(std::make_shared<PLSolidFillBrush>(0, 1, 0), -1);
            matte->setEnabled(false);
            added.push_back(matte);
            if (turned) {
                RenderNullLayer* parent = mManager->addNull();
                parent->setAnchor(Vec3T<float>(0, 0, 0));
                parent->setPosition(Vec3T<float>(c.cx, c.cy, 0));
                parent->setRotation(Vec3T<float>(0, 0, 30));
                matte->setLinkedLayerID(parent->layerID());
                added.push_back(parent);
                turn = 30 * kPi / 180;
            }
        }
        const std::vector<Rgba8> out = drawAt(0.0);
        int wrong = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Into the outline's own axes: turned back by the parent's turn (clockwise on
                // the screen, y down).
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double u = dx * std::cos(turn) + dy * std::sin(turn);
                const double v = -dx * std::sin(turn) + dy * std::cos(turn);
                const double du = std::fabs(u) - hw, dv = std::fabs(v) - hh;
                const double d = std::max(du, dv);
                // The paint's anti-aliasing softens the corner pixels themselves.
                const bool corner = d < 0 && du > -1 && dv > -1;
                if (std::fabs(d) <= c.margin || corner) continue;
                const double s = d < 0 ? c.inside : c.outside;
                if (!PixelNear(at(out, x, y), ToRgba8(s, 0, 1 - s, 1), 1) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        }
        EXPECT_EQ(wrong, 0);
        for (RenderLayer* layer : added) {
            mManager->removeLayer(layer);
            delete layer;
        }
    }
}
