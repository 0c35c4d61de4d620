// The shape items a frame draws, counted as it is drawn (RenderManager::admitShapeItems): past
// 30000 the frame is refused, naming the layer at which the count passes, and that layer paints
// nothing. A layer drawn again at the same time in the same frame, as every peel of a
// depth-peeled 3D batch draws it, counts once. Before drawing (RenderComp::
// layerPassingTreeShapeItems) a precomposition's layers count on its own clock.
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

// Counted before drawing, a precomposition's layers are drawn over the times at which the layer
// showing it shows their span of its clock: the composition's time is (t - start) / stretch,
// held to 0 before its start and to its last frame from its end on. Two 2 s precompositions
// hold four layers of 7501 items each: over their first 0.1 s ("early") or their last ("late",
// its last frame 1.9667 s in it). One layer of the main composition (4 s) shows one of them;
// the tree passes the bound of a frame where it shows the four layers at once.
TEST_F(FrameShapeItemsTest, PrecompositionsAreCountedOnTheirClock) {
    makeTree(100, 100, 30.0, 120);
    auto heavyComp = [&](const std::string& name, double from) {
        RenderComp* comp = mManager->comp(mManager->createPreComp(100, 100, 60, 30.0, name));
        for (int i = 0; i < 4; ++i) {
            RenderShapeLayer* layer = comp->addShape();
            layer->setLayerInPoint(TimeUnit(from, 30.0));
            layer->setLayerDuration(TimeUnit(0.1, 30.0));
            for (int k = 0; k < 7501; ++k)
                layer->rootShapeGroup()->addGroup(std::make_shared<PLGroup>(layer), -1);
        }
        return mManager->addAVLayer(mManager->source(mManager->createCompSource(comp, name, "")));
    };
    RenderAVLayer* early = heavyComp("early", 0.0);
    RenderAVLayer* late = heavyComp("late", 1.9);
    const struct {
        const char* what;
        RenderAVLayer* shows;
        double start, in, out, stretch;
        bool passes;
    } cases[] = {
        {"early, from its start", early, 0.0, 0.0, 4.0, 1.0, true},
        {"early, shown from 0.5 s in", early, -0.5, 0.0, 4.0, 1.0, false},
        {"early, held at its start until 1 s", early, 1.0, 0.0, 0.5, 1.0, true},
        {"late, before its last 0.1 s", late, 0.0, 0.0, 1.85, 1.0, false},
        {"late, held at its last frame", late, -3.0, 0.0, 1.0, 1.0, true},
        {"late, at half speed", late, 0.0, 0.0, 3.7, 2.0, false},
        {"late, at half speed to its end", late, 0.0, 0.0, 3.85, 2.0, true},
        {"late, backwards from its end", late, 2.0, 0.0, 1.0, -1.0, true},
        {"late, backwards from 1.8 s", late, 1.8, 0.0, 1.0, -1.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (RenderAVLayer* layer : {early, late}) {
            const bool shown = layer == c.shows;
            layer->setLayerStartTime(TimeUnit(c.start, 30.0));
            layer->setLayerInPoint(TimeUnit(c.in, 30.0));
            layer->setLayerDuration(TimeUnit(shown ? c.out - c.in : 0.0, 30.0));
            layer->setStretch(c.stretch);
        }
        EXPECT_EQ(mManager->layerPassingTreeShapeItems() != nullptr, c.passes);
    }
}
