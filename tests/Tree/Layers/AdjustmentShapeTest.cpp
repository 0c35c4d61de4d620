// Adjustment and shape layers on llvmpipe, against values worked out by hand.
//
// The adjustment layer carries the test invert effect (rgb -> 1 - rgb): it must change only
// the layers below it, and only inside its own rectangle. The shape layer paints a filled
// rectangle placed by the layer's own matrix; as an adjustment layer its paint is the mask of
// the adjustment.
#include <gtest/gtest.h>

#include "Render/Shape/PLPath.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "ThreeDFixture.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// 0.2, 0.4, 0.6 opaque, and its inverse 0.8, 0.6, 0.4.
const ColorT<float> kBase(0.2f, 0.4f, 0.6f, 1.0f);
const Rgba8 kBasePixel = {51, 102, 153, 255};
const Rgba8 kInvertedPixel = {204, 153, 102, 255};
const Rgba8 kClear = {0, 0, 0, 0};

class AdjustmentShapeTest : public TreeTest {
protected:
    template <typename Layer>
    Layer* place(Layer* layer) {
        layer->setLayerDuration(TimeUnit(1.0, mFps));
        mManager->addLayer(layer, false, GroupContent);
        return layer;
    }

    // A shape layer whose content is the rectangle (x, y, w, h) filled with colour, in layer
    // space = composition space (anchor and position at the origin).
    RenderShapeLayer* addRectangle(float x, float y, float w, float h, ColorT<float> colour) {
        auto* shape = place(new RenderShapeLayer(mManager.get()));
        shape->setAnchor(Vec3T<float>(0, 0, 0));
        shape->setPosition(Vec3T<float>(0, 0, 0));
        shape->rootShapeGroup()->addPath(PLPath::rect(RectT<double>(x, y, w, h)), -1);
        auto fill = std::make_shared<PLSolidFillBrush>(colour.r, colour.g, colour.b);
        shape->rootShapeGroup()->addBrush(fill, -1);
        return shape;
    }
};

}  // namespace

TEST_F(AdjustmentShapeTest, AdjustmentLayerChangesOnlyWhatLiesBelowInsideItsBounds) {
    makeTree(64, 64);
    addSolid(kBase, 64, 64);
    // Composition-sized without a source, scaled to half about its centre: covers 16..48.
    auto* adjustment = place(new RenderAdjustmentLayer(mManager.get()));
    EXPECT_EQ(adjustment->width(false), 64);
    EXPECT_EQ(adjustment->height(false), 64);
    EXPECT_TRUE(adjustment->isAdjustmentLayer());
    adjustment->setAnchor(Vec3T<float>(32, 32, 0));
    adjustment->setPosition(Vec3T<float>(32, 32, 0));
    adjustment->setScale(Vec3T<float>(0.5f, 0.5f, 1.0f));
    adjustment->addEffect(new InvertTestEffect(adjustment));
    // Above the adjustment: an opaque green 8 x 8 in the middle (28..36), left alone.
    addSolid({0, 1, 0, 1}, 8, 8);

    const std::vector<Rgba8> pixels = drawAt(0.0);
    for (int p : {20, 26, 44}) EXPECT_TRUE(PixelNear(at(pixels, p, p), kInvertedPixel, 1)) << p;
    for (int p : {2, 12, 52, 61}) EXPECT_TRUE(PixelNear(at(pixels, p, p), kBasePixel, 1)) << p;
    EXPECT_TRUE(PixelNear(at(pixels, 20, 52), kBasePixel, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 32, 32), {0, 255, 0, 255}, 0));
}

TEST_F(AdjustmentShapeTest, AdjustmentWithoutValidEffectsDrawsNothing) {
    makeTree(64, 64);
    addSolid(kBase, 64, 64);
    auto* adjustment = place(new RenderAdjustmentLayer(mManager.get()));
    auto* invert = new InvertTestEffect(adjustment);
    adjustment->addEffect(invert);
    invert->streamGroup()->setEnable(false);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 32, 32), kBasePixel, 1));
    EXPECT_EQ(invert->drawn, 0);
}

TEST_F(AdjustmentShapeTest, ShapeLayerPaintsItsRectangleWhereItsMatrixPutsIt) {
    makeTree(64, 64);
    RenderShapeLayer* shape = addRectangle(10, 10, 20, 30, {1, 0, 0, 1});
    EXPECT_EQ(shape->layerKind(), RenderLayer::kKindShape);
    EXPECT_EQ(shape->layerFlags(), 0x87);
    EXPECT_TRUE(shape->streamGroup()->stream("ADBE Root Vectors Group") != nullptr);
    EXPECT_EQ(shape->width(false), 64);

    std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 20, 25), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 11, 38), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 5, 5), kClear, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 35, 25), kClear, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 20, 45), kClear, 0));
    // The bounds of what was painted, and the picture is not kept past the frame: the source
    // shows the tree's transparent placeholder again.
    const RectT<float> rect = shape->layerRect();
    EXPECT_FLOAT_EQ(rect.x, 10.0f);
    EXPECT_FLOAT_EQ(rect.y, 10.0f);
    EXPECT_FLOAT_EQ(rect.width, 20.0f);
    EXPECT_FLOAT_EQ(rect.height, 30.0f);
    EXPECT_EQ(shape->getPureSourceTexture()->id,
              mManager->glGlobalSettings()->mTransparentTexture.id);

    // Moved by (10, 5): the paint moves, the compositor adds nothing.
    shape->setPosition(Vec3T<float>(10, 5, 0));
    pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 35, 40), {255, 0, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(pixels, 15, 12), kClear, 0));
}

TEST_F(AdjustmentShapeTest, AdjustmentShapeLayerAdjustsOnlyInsideItsPaint) {
    makeTree(64, 64);
    addSolid(kBase, 64, 64);
    RenderShapeLayer* shape = addRectangle(8, 8, 24, 16, {1, 1, 1, 1});
    shape->addLayerFlags(RenderLayer::kFlagAdjustment);
    shape->addEffect(new InvertTestEffect(shape));
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 20, 16), kInvertedPixel, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 9, 23), kInvertedPixel, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 40, 16), kBasePixel, 1));
    EXPECT_TRUE(PixelNear(at(pixels, 20, 30), kBasePixel, 1));
}

TEST_F(AdjustmentShapeTest, ShapeLayerCopiesPaintTheSameWithASourceOfTheirOwn) {
    makeTree(64, 64);
    RenderShapeLayer* shape = addRectangle(10, 10, 20, 30, {0, 0, 1, 1});
    const size_t sources = mManager->allSources().size();
    auto* copy = new RenderShapeLayer(*shape);
    EXPECT_NE(copy->sourceID(), shape->sourceID());
    // One new source: the copy's own, none left over from the copying.
    EXPECT_EQ(mManager->allSources().size(), sources + 1);
    mManager->removeLayer(shape);
    delete shape;
    copy->setLayerDuration(TimeUnit(1.0, mFps));
    mManager->addLayer(copy, false, GroupContent);
    const std::vector<Rgba8> pixels = drawAt(0.0);
    EXPECT_TRUE(PixelNear(at(pixels, 20, 25), {0, 0, 255, 255}, 0));
}
