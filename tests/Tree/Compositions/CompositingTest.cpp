// Compositions built by program and drawn on llvmpipe: placement, opacity, blend modes, track
// mattes and keyframed motion, checked against values worked out by hand.
#include <gtest/gtest.h>

#include "CompositionFixture.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Shape/PLPathData.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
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
    // A collapsed matte layer is rendered at composition size first; the result is the same.
    makeTree(8, 4, 30.0, 30);
    RenderAVLayer* red = mManager->addSolid({1, 0, 0, 1}, "red", 8, 4);
    red->setMatteType(1);
    RenderAVLayer* matte = mManager->addSolid({1, 1, 1, 1}, "matte", 4, 4);
    matte->setPosition(Vec3T<float>(2, 2, 0));
    matte->addLayerFlags(RenderLayer::kFlagCollapse);
    matte->setEnabled(false);
    const std::vector<Rgba8> out = drawAt(0.0);
    EXPECT_TRUE(Shows(at(out, 1, 1), {255, 0, 0, 255}));
    EXPECT_TRUE(Shows(at(out, 6, 2), kClear));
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
