// Layer corners, bounding boxes, hit tests (quadrilateral, masks, precompositions), camera
// distances and the 3D batch test, against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Render/Foundation/Unique.h"
#include "Render/Geometry/Shape.h"
#include "Render/Shape/PLPath.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAdjustmentLayer.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "TestLayerStyles.h"
#include "ThreeDFixture.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

void expectPoint(const Vec2T<float>& p, float x, float y) {
    EXPECT_NEAR(p.x, x, 1e-3f);
    EXPECT_NEAR(p.y, y, 1e-3f);
}

class BoundsHitTest : public TreeTest {
protected:
    // A precomposition of w x h shown by a layer centred in the main composition.
    RenderComp* addPrecomp(int w, int h, RenderAVLayer** shownBy) {
        const std::string name = mManager->createPreComp(w, h, 30, mFps, Unique::GenerateID());
        RenderComp* comp = mManager->comp(name);
        const std::string id = mManager->createCompSource(comp, Unique::GenerateID(), "");
        *shownBy = mManager->addAVLayer(mManager->source(id));
        return comp;
    }

    // An Add mask of the rectangle (layer pixels) on the layer.
    static void addMask(RenderAVLayer* layer, double x, double y, double w, double h) {
        auto mask = std::make_shared<MaskPath>();
        mask->setPathData(PLPath::rect(RectT<double>(x, y, w, h)));
        mask->setMaskMode(kMaskModeAdd);
        layer->maskGroup()->addMask(mask);
    }
};

}  // namespace

TEST_F(BoundsHitTest, AnUntransformedLayerHasTheCompositionCorners) {
    makeTree(80, 60);
    RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 80, 60);
    Vec2T<float> p[4];
    layer->getLayerTightBoundingBox(TimeUnit(), p[0], p[1], p[2], p[3], false);
    expectPoint(p[0], 0, 0);
    expectPoint(p[1], 80, 0);
    expectPoint(p[2], 80, 60);
    expectPoint(p[3], 0, 60);
    const RectT<float> rect = layer->layerRect();
    EXPECT_EQ(rect.width, 80.0f);
    EXPECT_EQ(rect.height, 60.0f);
    // Scaled corners are in pixels of the tree's resolution.
    mManager->renderSettings()->setResolutionRatio(0.5f);
    layer->getLayerTightBoundingBox(TimeUnit(), p[0], p[1], p[2], p[3], true);
    expectPoint(p[2], 40, 30);
}

TEST_F(BoundsHitTest, ATurnedLayerIsHitInsideItsQuadrilateralOnly) {
    makeTree(100, 100);
    // 40 x 40 at the centre, turned 45 degrees: a diamond with corners 28.28 from the centre.
    RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 40, 40);
    layer->setRotation(Vec3T<float>(0, 0, 45));
    const float r = 20.0f * std::sqrt(2.0f);
    const RectT<float> box = layer->getLayerBoundingBox(false);
    EXPECT_NEAR(box.x, 50.0f - r, 1e-3f);
    EXPECT_NEAR(box.width, 2.0f * r, 1e-3f);
    // (25, 25) lies in the box but outside the diamond (|dx| + |dy| = 50 > 28.28).
    EXPECT_TRUE(box.x < 25.0f && box.y < 25.0f);
    EXPECT_FALSE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(25, 25), false));
    EXPECT_TRUE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(50, 50), false));
    EXPECT_TRUE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(35, 50), false));
    EXPECT_FALSE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(35, 35), false));  // 30 > 28.28
    EXPECT_TRUE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(37, 37), false));   // 26 < 28.28
}

TEST_F(BoundsHitTest, EnabledMasksDecideHitsUnlessTheyAreCompatible) {
    makeTree(100, 100);
    // 40 x 40 over 30..70; the mask keeps its top-left quarter, 30..50.
    RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 40, 40);
    addMask(layer, 0, 0, 20, 20);
    ASSERT_TRUE(layer->hasMask());
    EXPECT_TRUE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(40, 40), false));
    EXPECT_FALSE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(60, 60), false));
    // A disabled mask group takes no part.
    layer->maskGroup()->setEnable(false);
    EXPECT_TRUE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(60, 60), false));
    layer->maskGroup()->setEnable(true);

    // Compatible-mode masks are not hit-tested: the quadrilateral decides.
    RenderAVLayer* other = addSolid({0, 1, 0, 1}, 40, 40);
    other->maskGroup()->setCompatible(true);
    std::unique_ptr<Shape> shape = Shape::create();
    shape->rect(0, 0, 20, 20);
    other->maskGroup()->setMaskShapeData({shape.release()}, true);
    ASSERT_TRUE(other->hasMask());
    EXPECT_TRUE(other->isPointInLayerTightBoundingBox(Vec2T<float>(60, 60), false));
}

TEST_F(BoundsHitTest, MasksOfATurnedThreeDLayerAreHitWhereTheViewRayMeetsIt) {
    makeTree(100, 100);
    // 40 x 40 at the centre, turned 60 degrees about y, seen by the default camera from
    // f = 138.9 in front. A layer point x (from the centre) goes to x' = x cos 60 = x / 2 and
    // depth z' = -x sin 60, so on screen 50 + f x' / (f + z'): x = -10 lands at 45.29 and
    // x = +10 at 55.33. The mask keeps the layer's left half (layer pixels 0..20).
    RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 40, 40);
    layer->addLayerFlags(RenderLayer::kFlag3D);
    layer->setRotation(Vec3T<float>(0, 60, 0));
    addMask(layer, 0, 0, 20, 40);
    EXPECT_TRUE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(45.29f, 50), false));
    EXPECT_FALSE(layer->isPointInLayerTightBoundingBox(Vec2T<float>(55.33f, 50), false));
    const Vec2T<float> onLayer = layer->compPointOnLayerPlane(Vec2T<float>(45.29f, 50), TimeUnit());
    EXPECT_NEAR(onLayer.x, 10.0f, 0.05f);
    EXPECT_NEAR(onLayer.y, 20.0f, 0.05f);
}

TEST_F(BoundsHitTest, CornersAndOpacityAreCarriedOutOfPrecompositions) {
    makeTree(100, 100);
    RenderAVLayer* shownBy = nullptr;
    // 50 x 50 precomposition centred in the main one: its origin at (25, 25).
    RenderComp* precomp = addPrecomp(50, 50, &shownBy);
    RenderAVLayer* inner = precomp->addSolid({1, 0, 0, 1}, "", 10, 10);
    inner->setAlpha(0.5f);
    shownBy->setAlpha(0.5f);

    std::vector<RenderAVLayer*> path = {shownBy};
    Vec2T<float> p[4];
    float opacity = 1.0f;
    inner->getLayerTightBoundingBox(path, TimeUnit(), p[0], p[1], p[2], p[3], opacity, false);
    EXPECT_NEAR(opacity, 0.25f, 1e-6f);
    expectPoint(p[0], 45, 45);
    expectPoint(p[1], 55, 45);
    expectPoint(p[2], 55, 55);
    expectPoint(p[3], 45, 55);

    // Every place it shows: a second layer shows the same precomposition moved right by 30.
    AVSource* source = shownBy->boundSource();
    RenderAVLayer* second = mManager->addAVLayer(source);
    second->setPosition(Vec3T<float>(80, 50, 0));
    std::vector<std::vector<Vec2T<float>>> polygons;
    std::vector<float> opacities;
    std::vector<std::vector<RenderAVLayer*>> paths;
    inner->getLayerTightBoundingBox(polygons, opacities, paths);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], std::vector<RenderAVLayer*>{shownBy});
    EXPECT_EQ(paths[1], std::vector<RenderAVLayer*>{second});
    EXPECT_NEAR(opacities[0], 0.25f, 1e-6f);
    EXPECT_NEAR(opacities[1], 0.5f, 1e-6f);
    expectPoint(polygons[1][0], 75, 45);

    // The path form of the hit test agrees, and masks are tested in the inner layer's space.
    addMask(inner, 0, 0, 5, 5);
    std::vector<Vec2T<float>> polygon;
    float through = 1.0f;
    EXPECT_TRUE(inner->isPointInLayerTightBoundingBox(path, polygon, TimeUnit(),
                                                      Vec2T<float>(47, 47), through, false));
    EXPECT_EQ(polygon.size(), 4u);
    EXPECT_FALSE(inner->isPointInLayerTightBoundingBox(path, polygon, TimeUnit(),
                                                       Vec2T<float>(53, 53), through, false));
}

TEST_F(BoundsHitTest, DistancesToTheCamera) {
    makeTree(100, 100);
    RenderAVLayer* flat = addSolid({1, 0, 0, 1}, 20, 20);
    const Vec2T<float> none = flat->getLimitDistanceToCamera(TimeUnit(), true);
    EXPECT_EQ(none.x, std::numeric_limits<float>::max());
    EXPECT_EQ(none.y, -std::numeric_limits<float>::max());

    // A 3D layer facing the default camera 30 units behind the composition plane, then turned
    // 90 degrees about y: its corners spread 10 units either side of that depth.
    RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 20, 20);
    layer->addLayerFlags(RenderLayer::kFlag3D);
    layer->setPosition(Vec3T<float>(50, 50, 30));
    mManager->prepareDataForTime(TimeUnit());
    const float f = 50.0f / std::tan(19.8f * 0.017453292f);
    Vec2T<float> range = layer->getLimitDistanceToCamera(TimeUnit(), true);
    EXPECT_NEAR(range.x, f + 30.0f, 1e-2f);
    EXPECT_NEAR(range.y, f + 30.0f, 1e-2f);
    layer->setRotation(Vec3T<float>(0, 90, 0));
    mManager->prepareDataForTime(TimeUnit());
    range = layer->getLimitDistanceToCamera(TimeUnit(), false);
    EXPECT_NEAR(range.x, f + 20.0f, 1e-2f);
    EXPECT_NEAR(range.y, f + 40.0f, 1e-2f);
}

TEST_F(BoundsHitTest, WhatBreaksTheThreeDBatch) {
    makeTree(100, 100);
    RenderAVLayer* shownBy = nullptr;
    addPrecomp(50, 50, &shownBy);
    shownBy->addLayerFlags(RenderLayer::kFlagCollapse);
    EXPECT_FALSE(shownBy->break3DDepthTest());
    auto* invert = new InvertTestEffect(shownBy);
    shownBy->addEffect(invert);
    EXPECT_TRUE(shownBy->break3DDepthTest());
    invert->streamGroup()->setEnable(false);
    EXPECT_FALSE(shownBy->break3DDepthTest());
    addMask(shownBy, 0, 0, 10, 10);
    EXPECT_TRUE(shownBy->break3DDepthTest());

    RenderAVLayer* styled = addSolid({1, 0, 0, 1}, 10, 10);
    EXPECT_FALSE(styled->break3DDepthTest());
    styled->addLayerStyle(std::make_shared<RedTestStyle>(styled));
    EXPECT_TRUE(styled->break3DDepthTest());

    auto* adjustment = new RenderAdjustmentLayer(mManager.get());
    mManager->addLayer(adjustment, false, GroupContent);
    EXPECT_TRUE(adjustment->break3DDepthTest());
}
