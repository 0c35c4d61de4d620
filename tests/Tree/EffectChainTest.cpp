// The layer's effect chain on llvmpipe: effects run in order on pooled textures, disabled and
// unsupported effects are passed over, and size-extending effects grow the layer's texture.
// Pixels are checked against values worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/GLTestContext.h"
#include "support/LayerTestTree.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// 0.2, 0.4, 0.6 opaque; inverted 0.8, 0.6, 0.4.
const Rgba8 kColour = {51, 102, 153, 255};
const Rgba8 kInverted = {204, 153, 102, 255};
const Rgba8 kClear = {0, 0, 0, 0};

class EffectChainTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        tree = std::make_unique<LayerTestTree>(200, 150);
        tree->beginFrame();
        layer = tree->add(new RenderAVLayer(&tree->root()));
        layer->layerSizeExtendData().reset(Vec2i(100, 100));
        input = MakeSolidTexture(100, 100, kColour);
    }
    void TearDown() override {
        input.reset();
        tree.reset();
        GLTest::TearDown();
    }

    // One frame of the chain: the per-frame reset, then the effects (the layer base's drawing,
    // without the source layer's compositing).
    bool runChain() {
        layer->prepareForFrame(t);
        return layer->RenderLayer::drawSelf(input, t);
    }
    std::shared_ptr<GLTexture> result() {
        return tree->root().frameBufferManager()->currentDestination()->texture();
    }
    size_t texturesInUse() {
        size_t n = 0;
        for (const auto& entry : tree->root().textureManager()->busyTextures)
            n += entry.second.size();
        return n;
    }

    const TimeUnit t{0.5, 30.0};
    std::unique_ptr<LayerTestTree> tree;
    RenderAVLayer* layer = nullptr;
    std::shared_ptr<GLTexture> input;
};

}  // namespace

TEST_F(EffectChainTest, EffectsRunInOrderEachOnTheLastResult) {
    auto* first = new InvertTestEffect(layer);
    layer->addEffect(first);
    ASSERT_TRUE(runChain());
    std::shared_ptr<GLTexture> once = result();
    ASSERT_TRUE(once);
    EXPECT_EQ(once->width, 100);
    EXPECT_TRUE(PixelsNear(ReadTexture(*once), std::vector<Rgba8>(100 * 100, kInverted), 1));
    // The chain leaves its input alone.
    EXPECT_TRUE(PixelsNear(ReadTexture(*input), std::vector<Rgba8>(100 * 100, kColour), 0));

    layer->addEffect(new InvertTestEffect(layer));
    ASSERT_TRUE(runChain());
    EXPECT_TRUE(PixelsNear(ReadTexture(*result()), std::vector<Rgba8>(100 * 100, kColour), 1));
    EXPECT_EQ(first->prepared, 2);
}

TEST_F(EffectChainTest, AnEffectThatDrawsNothingPassesItsInputOn) {
    auto* failing = new FailingTestEffect(layer);
    layer->addEffect(failing);
    const std::shared_ptr<GLTexture> before = result();
    EXPECT_FALSE(runChain());
    EXPECT_EQ(failing->prepared, 1);
    EXPECT_EQ(result(), before);

    layer->addEffect(new InvertTestEffect(layer));
    ASSERT_TRUE(runChain());
    EXPECT_TRUE(PixelsNear(ReadTexture(*result()), std::vector<Rgba8>(100 * 100, kInverted), 1));
}

TEST_F(EffectChainTest, DisabledEffectsAreNotPreparedAndTakeNoTexture) {
    auto* disabled = new InvertTestEffect(layer);
    disabled->streamGroup()->setEnable(false);
    layer->addEffect(disabled);
    const size_t inUse = texturesInUse();
    EXPECT_FALSE(runChain());
    EXPECT_EQ(disabled->prepared, 0);
    EXPECT_EQ(texturesInUse(), inUse);

    // Without the effects switch even enabled effects stay off.
    disabled->streamGroup()->setEnable(true);
    layer->removeLayerFlags(RenderLayer::kFlagEffects);
    EXPECT_FALSE(runChain());
    EXPECT_EQ(disabled->prepared, 0);
}

TEST_F(EffectChainTest, UnsupportedEffectsAreSkippedEveryFrame) {
    tree->root().glGlobalSettings()->mGLVersion = 2;  // the tree runs on OpenGL ES 2
    auto* es3 = new ES3TestEffect(layer);
    auto* invert = new InvertTestEffect(layer);
    layer->addEffect(es3);
    layer->addEffect(invert);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(runChain());
        // Only the plain invert ran: one inversion.
        EXPECT_TRUE(
            PixelsNear(ReadTexture(*result()), std::vector<Rgba8>(100 * 100, kInverted), 1));
    }
    EXPECT_EQ(es3->prepared, 0);
    EXPECT_EQ(invert->prepared, 2);
}

// An effect that adds 10 pixels on every side of a 100 x 100 layer.
TEST_F(EffectChainTest, SizeExtensionGrowsTheTextureAndShiftsTheOrigin) {
    layer->addEffect(new GrowTestEffect(layer));
    layer->setPosition(Vec3T<float>(300.0f, 200.0f, 0.0f));
    ASSERT_TRUE(runChain());
    const LayerSizeExtendData& data = layer->layerSizeExtendData();
    EXPECT_EQ(data.size, Vec2i(120, 120));
    EXPECT_EQ(data.inputSize, Vec2i(120, 120));
    EXPECT_EQ(data.offset.x, 10.0f);
    EXPECT_EQ(data.offset.y, 10.0f);
    EXPECT_EQ(layer->extendShift().x, -10.0f);
    EXPECT_EQ(layer->extendShift().y, -10.0f);
    EXPECT_EQ(layer->width(false), 120);
    EXPECT_EQ(layer->height(false), 120);
    // The compositor places the grown texture 10 pixels up and left of the layer.
    const Vec3T<float> origin = layer->getCurrentWorldAETransformWithLocal().mult(Vec3T<float>());
    EXPECT_EQ(origin, Vec3T<float>(290.0f, 190.0f, 0.0f));

    std::shared_ptr<GLTexture> grown = result();
    ASSERT_EQ(grown->width, 120);
    ASSERT_EQ(grown->height, 120);
    const std::vector<Rgba8> pixels = ReadTexture(*grown);
    auto at = [&pixels](int x, int y) { return pixels[static_cast<size_t>(y) * 120 + x]; };
    for (int i : {0, 9, 110, 119}) {
        EXPECT_TRUE(PixelNear(at(i, 60), kClear, 0)) << i;
        EXPECT_TRUE(PixelNear(at(60, i), kClear, 0)) << i;
    }
    for (int i : {10, 60, 109}) {
        EXPECT_TRUE(PixelNear(at(i, i), kColour, 1)) << i;
    }

    // The next frame starts again from the layer's own size.
    layer->prepareForFrame(t);
    EXPECT_EQ(layer->layerSizeExtendData().size, Vec2i(100, 100));
    EXPECT_EQ(layer->width(false), 100);
    EXPECT_EQ(layer->extendShift().x, 0.0f);
}

TEST_F(EffectChainTest, TexturesAreScaledByTheResolutionRatio) {
    tree->root().renderSettings()->setResolutionRatio(0.5f);
    layer->addEffect(new GrowTestEffect(layer));
    ASSERT_TRUE(runChain());
    EXPECT_EQ(layer->layerSizeExtendData().size, Vec2i(120, 120));  // unscaled layer pixels
    std::shared_ptr<GLTexture> grown = result();
    EXPECT_EQ(grown->width, 60);
    EXPECT_EQ(grown->height, 60);
    const std::vector<Rgba8> pixels = ReadTexture(*grown);
    EXPECT_TRUE(PixelNear(pixels[30 * 60 + 2], kClear, 0));
    EXPECT_TRUE(PixelNear(pixels[30 * 60 + 30], kColour, 1));
}

TEST_F(EffectChainTest, CollapsedLayersRunEffectsAtCompositionSize) {
    layer->addLayerFlags(RenderLayer::kFlagCollapse);
    layer->addEffect(new GrowTestEffect(layer));
    ASSERT_TRUE(runChain());
    std::shared_ptr<GLTexture> out = result();
    EXPECT_EQ(out->width, 200);
    EXPECT_EQ(out->height, 150);
    // The layer keeps its size and origin.
    EXPECT_EQ(layer->width(false), 100);
    EXPECT_EQ(layer->layerSizeExtendData().size, Vec2i(100, 100));
    EXPECT_EQ(layer->extendShift().x, 0.0f);
    EXPECT_TRUE(PixelsNear(ReadTexture(*out), std::vector<Rgba8>(200 * 150, kColour), 1));
}

TEST_F(EffectChainTest, FinalSizeIsWorkedOutWithoutDrawing) {
    auto* first = new GrowTestEffect(layer);
    auto* second = new GrowTestEffect(layer);
    second->streamGroup()->setEnable(false);  // counted all the same
    layer->addEffect(first);
    layer->addEffect(second);
    layer->prepareForFrame(t);
    Mat4T<float> matrix;
    const LayerSizeExtendData final = layer->calculateFinalSize(t, matrix);
    EXPECT_EQ(final.size, Vec2i(140, 140));
    EXPECT_EQ(matrix.mult(Vec3T<float>()), Vec3T<float>(-20.0f, -20.0f, 0.0f));
    EXPECT_EQ(first->prepared, 0);
    // The layer's own record is untouched.
    EXPECT_EQ(layer->layerSizeExtendData().size, Vec2i(100, 100));
}

TEST_F(EffectChainTest, UnprepareReachesEveryEffect) {
    auto* invert = new InvertTestEffect(layer);
    auto* disabled = new InvertTestEffect(layer);
    disabled->streamGroup()->setEnable(false);
    layer->addEffect(invert);
    layer->addEffect(disabled);
    ASSERT_TRUE(runChain());
    layer->unprepare();
    EXPECT_EQ(invert->unprepared, 1);
    EXPECT_EQ(disabled->unprepared, 1);
    // The programs were released and are made again on the next frame.
    ASSERT_TRUE(runChain());
    EXPECT_TRUE(PixelsNear(ReadTexture(*result()), std::vector<Rgba8>(100 * 100, kInverted), 1));
}
