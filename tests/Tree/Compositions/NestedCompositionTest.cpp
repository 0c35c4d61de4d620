// Nested compositions: time mapping through a layer's offset and stretch, compositions that show
// themselves, copies, the composition clock, and one composition shown by two layers at one or
// two scales.
#include <gtest/gtest.h>

#include "CompositionFixture.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/TransformManager.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// A composition that counts how often it is drawn.
class CountingComp : public RenderComp {
public:
    CountingComp(RenderComp* parent, int width, int height, const std::string& name)
        : RenderComp(parent, width, height, 40, name) {}
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override {
        ++draws;
        return RenderComp::draw(input, time);
    }
    int draws = 0;
};

class NestedCompositionTest : public CompositionTest {
protected:
    // A 16 x 4 precomposition of 4 s at 10 fps with a 2 x 4 red bar whose centre moves from
    // x = 1 at 0 s to x = 13 at 1.2 s; shown by a new layer of the main composition.
    RenderAVLayer* showMovingBar() {
        mPrecomp = mManager->comp(mManager->createPreComp(16, 4, 40, 10.0, "bar"));
        if (mPrecomp == nullptr) return nullptr;
        RenderAVLayer* bar = mPrecomp->addSolid({1, 0, 0, 1}, "bar", 2, 4);
        std::shared_ptr<KeyframeStream> position = bar->transformManager()->positionStream();
        position->addKeyframe(0, PropertyValue(Vec3T<float>(1, 2, 0), true), 1);
        position->addKeyframe(1200, PropertyValue(Vec3T<float>(13, 2, 0), true), 1);
        const std::string id = mManager->createCompSource(mPrecomp, "barSource", "");
        return mManager->addAVLayer(mManager->source(id));
    }
    // The first red column of row 1.
    int barLeft(const std::vector<Rgba8>& out) {
        for (int x = 0; x < mWidth; ++x) {
            if (at(out, x, 1)[0] > 128) return x;
        }
        return -1;
    }

    RenderComp* mPrecomp = nullptr;
};

}  // namespace

TEST_F(NestedCompositionTest, LayerOffsetAndStretchMapTheNestedTime) {
    makeTree(16, 4, 10.0, 40);
    RenderAVLayer* layer = showMovingBar();
    ASSERT_NE(layer, nullptr);
    layer->setLayerStartTime(TimeUnit(0.5, 10.0));
    layer->setStretch(2.0);
    // Precomposition time u = (t - 0.5) / 2, bar centre 1 + 10 u, bar columns [centre - 1, centre +
    // 1).
    struct Case {
        double t;
        int left;
    } cases[] = {{1.5, 5}, {0.3, 0}, {2.1, 8}, {1.5, 5}};
    for (const Case& c : cases) {
        const std::vector<Rgba8> out = drawAt(c.t);
        EXPECT_EQ(barLeft(out), c.left) << "at " << c.t;
        EXPECT_TRUE(PixelNear(at(out, c.left + 1, 3), {255, 0, 0, 255}, 0));
        EXPECT_TRUE(PixelNear(at(out, c.left + 2, 3), {0, 0, 0, 0}, 0));
    }
}

TEST_F(NestedCompositionTest, SourceRateAndLoopMapTheNestedTime) {
    makeTree(16, 4, 10.0, 40);
    RenderAVLayer* layer = showMovingBar();
    ASSERT_NE(layer, nullptr);
    AVSource* source = layer->layerSource();
    // Interpreted at 20 fps over a 10 fps composition: twice as fast.
    source->setFrameRate(20.0);
    EXPECT_EQ(barLeft(drawAt(0.3)), 6);  // u = 0.6
    // Looped: 4.5 s of a 4 s composition at ratio 1 is 0.5 s.
    source->setFrameRate(0.0);
    ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
    record.loop = 1;
    source->setSourceExtraAttribute(record);
    EXPECT_EQ(source->compTime(TimeUnit(4.5, 10.0)).seconds(), 0.5);
    source->setPlayback(true);
    EXPECT_DOUBLE_EQ(source->compTime(TimeUnit(1.0, 10.0)).seconds(), 3.0);
}

TEST_F(NestedCompositionTest, CompositionShowingItselfIsDrawnOnce) {
    makeTree(16, 4, 10.0, 40);
    RenderAVLayer* layer = showMovingBar();
    ASSERT_NE(layer, nullptr);
    // The precomposition shows itself on top of its bar, and through a second composition.
    mPrecomp->addAVLayer(mManager->source("barSource"));
    RenderComp* other = mManager->comp(mManager->createPreComp(16, 4, 40, 10.0, "other"));
    other->addAVLayer(mManager->source("barSource"));
    mPrecomp->addAVLayer(mManager->source(mManager->createCompSource(other, "otherSource", "")));

    const std::vector<Rgba8> out = drawAt(0.0);
    EXPECT_EQ(barLeft(out), 0);
    EXPECT_TRUE(mPrecomp->hasAnimation());
    EXPECT_FALSE(mPrecomp->isContentDirty());
    mPrecomp->markContentDirty(true);
    EXPECT_TRUE(other->isContentDirty());
    std::shared_ptr<LayerTimeExtendData> extend = std::make_shared<LayerTimeExtendData>();
    for (RenderLayer* each : mPrecomp->layers()) each->setTimeExtendData(extend);
    for (RenderLayer* each : other->layers()) each->setTimeExtendData(extend);
    mPrecomp->setCompDuration(TimeUnit(5.0, 10.0), true);
    EXPECT_DOUBLE_EQ(mPrecomp->duration(), 5.0);
    AVSource::SourceTimes needs;
    mManager->generateSourceTime(TimeUnit(0.0, 10.0), needs);
    // Copies end at the point where the composition shows itself again.
    EXPECT_FALSE(mManager->duplicateComp(mPrecomp).empty());
    mManager->unprepare();
}

TEST_F(NestedCompositionTest, CopiesShareDuplicatesThroughTheKeyMap) {
    makeTree(16, 4, 10.0, 40);
    RenderComp* model = mManager->comp(mManager->createPreComp(16, 4, 40, 10.0, "model"));
    ASSERT_NE(model, nullptr);
    AVSource* red = solid({1, 0, 0, 1}, 4, 4);
    model->addAVLayer(red);
    model->addAVLayer(red);
    auto* camera = new RenderCameraLayer(model);
    model->addLayer(camera, false, GroupContent);

    RenderComp* plain = mManager->comp(mManager->duplicateComp(model));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->layerCount(), 3u);
    auto* a = dynamic_cast<RenderAVLayer*>(plain->layers()[0]);
    auto* b = dynamic_cast<RenderAVLayer*>(plain->layers()[1]);
    EXPECT_NE(a->sourceID(), red->key());
    EXPECT_NE(a->sourceID(), b->sourceID());  // each layer copy has a duplicate of its own
    EXPECT_EQ(plain->cameras().size(), 1u);

    std::map<std::string, std::string> keys;
    RenderComp* shared = mManager->comp(mManager->duplicateCompWithReusedSource(model, keys));
    ASSERT_NE(shared, nullptr);
    a = dynamic_cast<RenderAVLayer*>(shared->layers()[0]);
    b = dynamic_cast<RenderAVLayer*>(shared->layers()[1]);
    EXPECT_EQ(a->sourceID(), b->sourceID());
    EXPECT_EQ(keys[red->key()], a->sourceID());
    EXPECT_NE(a->sourceID(), red->key());
    EXPECT_NE(shared->name(), model->name());
}

TEST_F(NestedCompositionTest, ClockClampsAndForgetsARemovedCamera) {
    makeTree(16, 4, 10.0, 40);
    RenderComp* comp = mManager->comp(mManager->createPreComp(16, 4, 10, 10.0, "clock"));
    ASSERT_NE(comp, nullptr);
    EXPECT_FALSE(comp->setCurrentCompTime(TimeUnit(-0.5, 10.0)));
    EXPECT_EQ(comp->currentLocalTime().frame(), 0);
    EXPECT_FALSE(comp->setCurrentCompTime(TimeUnit(1.0, 10.0)));
    EXPECT_EQ(comp->currentLocalTime().frame(), 9);
    EXPECT_TRUE(comp->setCurrentCompTime(TimeUnit(0.55, 10.0)));
    EXPECT_DOUBLE_EQ(comp->currentLocalTime().seconds(), 0.55);
    // A composition without frames shows frame 0, not frame -1.
    comp->setCompDuration(TimeUnit(0.0, 10.0), false);
    EXPECT_FALSE(comp->setCurrentCompTime(TimeUnit(0.3, 10.0)));
    EXPECT_EQ(comp->currentLocalTime().frame(), 0);
    // Changing the rate keeps the time in seconds.
    comp->setCompDuration(TimeUnit(4.0, 10.0), false);
    comp->setCurrentCompTime(TimeUnit(2.5, 10.0));
    comp->setFrameRate(25.0);
    EXPECT_NEAR(comp->currentLocalTime().seconds(), 2.5, 1e-9);
    EXPECT_NEAR(comp->duration(), 4.0, 1e-9);

    auto* camera = new RenderCameraLayer(comp);
    camera->setLayerDuration(TimeUnit(4.0, 25.0));
    comp->addLayer(camera, false, GroupContent);
    comp->prepareDataForTime(TimeUnit(0.0, 25.0));
    EXPECT_EQ(comp->currentCamera(), camera);
    ASSERT_TRUE(comp->removeLayer(camera));
    EXPECT_EQ(comp->currentCamera(), nullptr);
    delete camera;
    EXPECT_EQ(comp->cameraLayer(), comp->getDefaultCamera());
}

TEST_F(NestedCompositionTest, CollapsedPrecompositionDrawsItsLayersIntoTheParent) {
    makeTree(16, 4, 10.0, 40);
    RenderAVLayer* layer = showMovingBar();
    ASSERT_NE(layer, nullptr);
    layer->setPosition(Vec3T<float>(8 + 3, 2, 0));  // shifted 3 pixels right
    layer->setAlpha(0.5f);
    // Bar centre 1 + 10 x 0.4 = 5, shifted by 3: columns 7 and 8, at half opacity either way.
    for (bool collapsed : {false, true, false}) {
        if (collapsed) {
            layer->addLayerFlags(RenderLayer::kFlagCollapse);
        } else {
            layer->removeLayerFlags(RenderLayer::kFlagCollapse);
        }
        const std::vector<Rgba8> out = drawAt(0.4);
        SCOPED_TRACE(collapsed);
        EXPECT_TRUE(PixelNear(at(out, 7, 1), {255, 0, 0, 128}, 1));
        EXPECT_TRUE(PixelNear(at(out, 8, 2), {255, 0, 0, 128}, 1));
        EXPECT_EQ(at(out, 6, 1)[3], 0);
        EXPECT_EQ(at(out, 9, 1)[3], 0);
    }
}

TEST_F(NestedCompositionTest, SharedPrecompositionIsDrawnOncePerScaleItIsShownAt) {
    // A 20 x 20 red precomposition shown by two layers of a 60 x 60 composition: at half size
    // about (15, 15) and at the second scale about (40, 40). Shown at one scale it is drawn
    // once per frame for both; at two, once for each.
    struct Case {
        float second;
        int draws;
    } cases[] = {{0.5f, 1}, {1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        makeTree(60, 60, 10.0, 40);
        auto* shared = new CountingComp(mManager.get(), 20, 20, "shared");  // the tree owns it
        shared->setFrameRate(10.0);
        ASSERT_NE(shared->addSolid({1, 0, 0, 1}, "red", 20, 20), nullptr);
        AVSource* source = mManager->source(mManager->createCompSource(shared, "sharedSource", ""));
        RenderAVLayer* first = mManager->addAVLayer(source);
        RenderAVLayer* second = mManager->addAVLayer(source);
        ASSERT_TRUE(first && second);
        first->setPosition(Vec3T<float>(15, 15, 0));
        first->setScale(Vec3T<float>(0.5f, 0.5f, 1));
        second->setPosition(Vec3T<float>(40, 40, 0));
        second->setScale(Vec3T<float>(c.second, c.second, 1));
        const int half = static_cast<int>(10 * c.second);
        for (double seconds : {0.0, 0.1}) {
            shared->draws = 0;
            const std::vector<Rgba8> out = drawAt(seconds);
            EXPECT_EQ(shared->draws, c.draws) << seconds;
            EXPECT_TRUE(PixelNear(at(out, 11, 15), {255, 0, 0, 255}, 1)) << seconds;
            EXPECT_EQ(at(out, 8, 15)[3], 0) << seconds;
            EXPECT_TRUE(PixelNear(at(out, 40 - half + 1, 40), {255, 0, 0, 255}, 1)) << seconds;
            EXPECT_TRUE(PixelNear(at(out, 40 + half - 2, 40), {255, 0, 0, 255}, 1)) << seconds;
            EXPECT_EQ(at(out, 40 + half + 1, 40)[3], 0) << seconds;
        }
        mManager->unprepare();
    }
}
