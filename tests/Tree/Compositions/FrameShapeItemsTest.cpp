// The shape items a frame draws, counted as it is drawn (RenderManager::admitShapeItems): past
// 30000 the frame is refused, naming the layer at which the count passes, and that layer paints
// nothing. A layer drawn again at the same time in the same frame, as every peel of a
// depth-peeled 3D batch draws it, counts once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Shape/PLGroup.h"
#include "Render/Shape/PLRect.h"
#include "Render/Shape/PLSolidFillBrush.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A shape layer that counts the times it is prepared.
class CountingShapeLayer : public RenderShapeLayer {
public:
    explicit CountingShapeLayer(RenderComp* comp) : RenderShapeLayer(comp) {}
    void prepareForFrame(const TimeUnit& time) override {
        ++prepared;
        RenderShapeLayer::prepareForFrame(time);
    }
    int prepared = 0;
};

class FrameShapeItemsTest : public TreeTest {
protected:
    // A shape layer of the id painting a w x w square about its origin, placed at (x, y), at
    // opacity alpha, with extra items more (empty groups: counted, drawing nothing).
    CountingShapeLayer* addSquare(const std::string& id, float w, float x, float y, int extra,
                                  float alpha) {
        auto* layer = new CountingShapeLayer(mManager.get());
        layer->setLayerDuration(TimeUnit(1.0, mFps));
        layer->setLayerId(id);
        layer->setAnchor(Vec3T<float>(0, 0, 0));
        layer->setPosition(Vec3T<float>(x, y, 0));
        layer->setAlpha(alpha);
        PLGroup& root = *layer->rootShapeGroup();
        auto rect = std::make_shared<PLRect>(Vec2T<float>(w, w), Vec2T<float>(0, 0), 0.0f);
        rect->sizeStream()->setDefaultValue(PropertyValue(Vec2T<float>(w, w), false));
        rect->positionStream()->setDefaultValue(PropertyValue(Vec2T<float>(0, 0), true));
        rect->roundnessStream()->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
        root.addPath(rect, -1);
        root.addBrush(std::make_shared<PLSolidFillBrush>(1.0f, 0.0f, 0.0f), -1);
        for (int i = 0; i < extra; ++i) root.addGroup(std::make_shared<PLGroup>(layer), -1);
        mManager->addLayer(layer, false, GroupContent);
        return layer;
    }
};

}  // namespace

TEST_F(FrameShapeItemsTest, AFramePastTheBoundIsRefusedAtTheLayerThatPassesIt) {
    makeTree(100, 100);
    addSquare("a", 100, 50, 50, 9998, 1.0f);
    addSquare("b", 100, 50, 50, 9998, 1.0f);
    addSquare("c", 100, 50, 50, 9998, 1.0f);
    drawAt(0.0);
    EXPECT_EQ(mManager->frameRefusal(), "");
    addSquare("d", 100, 50, 50, 0, 1.0f);
    drawAt(0.0);
    EXPECT_EQ(mManager->frameRefusal(),
              "one frame would draw more than 30000 shape items (its layer d passes the count)");
}

// Two crossing half-transparent 3D squares of 9000 items each, peeled: every peel prepares
// both, and the frame still counts 18000.
TEST_F(FrameShapeItemsTest, EveryPeelOfABatchCountsOnce) {
    makeTree(100, 100);
    mManager->setOITBlend(true);
    std::vector<CountingShapeLayer*> layers;
    for (float turn : {30.0f, -30.0f}) {
        CountingShapeLayer* layer = addSquare(turn > 0 ? "left" : "right", 60, 50, 50, 8998, 0.5f);
        layer->addLayerFlags(RenderLayer::kFlag3D);
        layer->setRotation(Vec3T<float>(0.0f, turn, 0.0f));
        layers.push_back(layer);
    }
    const std::vector<Rgba8> pixels = drawAt(0.0);
    for (const CountingShapeLayer* layer : layers) EXPECT_GE(layer->prepared, 2);
    EXPECT_EQ(mManager->frameRefusal(), "");
    EXPECT_GT(at(pixels, 50, 50)[3], 0);
}
