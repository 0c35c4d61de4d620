// Layer timing: parent -> local -> source time with start, stretch, stretch maps, time
// remapping and time extension, and visibility.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "support/LayerTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

constexpr double kFps = 30.0;

TimeUnit at(double seconds) { return TimeUnit(seconds, kFps); }

RenderLayer* timedLayer(LayerTestTree& tree, double start, double in, double duration,
                        double stretch) {
    RenderLayer* layer = tree.add(new RenderNullLayer(&tree.root()));
    layer->setLayerStartTime(at(start));
    layer->setLayerInPoint(at(in));
    layer->setLayerDuration(at(duration));
    layer->setStretch(stretch);
    return layer;
}

std::shared_ptr<LayerTimeExtendData> extension(int mode, double head, double tail) {
    auto data = std::make_shared<LayerTimeExtendData>();
    data->mode = mode;
    data->headDuration = head;
    data->tailDuration = tail;
    return data;
}

}  // namespace

TEST(LayerTiming, StartAndStretchMapParentToLocal) {
    struct Case {
        double stretch;
        double parent;
        double local;
    };
    // Start 2 s: parent 3.5 s is 1.5 s into the layer, halved by stretch 2, reversed by -1.
    const Case cases[] = {{1.0, 3.5, 1.5}, {2.0, 3.5, 0.75}, {-1.0, 3.5, -1.5}, {0.5, 2.0, 0.0}};
    LayerTestTree tree(1920, 1080, kFps);
    for (const Case& c : cases) {
        RenderLayer* layer = timedLayer(tree, 2.0, 2.0, 5.0, c.stretch);
        const TimeUnit local = layer->parentTimeToLocalTime(at(c.parent));
        EXPECT_DOUBLE_EQ(local.seconds(), c.local) << "stretch " << c.stretch;
        // The result carries the composition's rate and the floor rule for its frame.
        EXPECT_EQ(local.fps(), kFps);
        EXPECT_EQ(local.frame(), static_cast<int64_t>(std::floor(c.local * kFps + 0.001)));
        // Back again, without a stretch map or extension.
        EXPECT_NEAR(layer->localTimeToParentTime(local).seconds(), c.parent, 1e-9);
    }
}

TEST(LayerTiming, StretchMapAppliesFromTheInPointAndInverts) {
    LayerTestTree tree(1920, 1080, kFps);
    RenderLayer* layer = timedLayer(tree, 0.0, 1.0, 4.0, 1.0);
    auto map = std::make_shared<KeyframeStream>("map", "map", PropertyValue::kNumber);
    map->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), kInterpolatorLinear);
    map->addKeyframe(1000, PropertyValue(2.0, PropertyValue::kNumber), kInterpolatorLinear);
    layer->setStretchStream(map);

    EXPECT_DOUBLE_EQ(layer->parentTimeToLocalTime(at(1.5)).seconds(), 1.0);
    // Before the in point the plain mapping (T - S) / k applies.
    EXPECT_DOUBLE_EQ(layer->parentTimeToLocalTime(at(0.5)).seconds(), 0.5);

    // The inverse map takes local 1 s back to 0.5 s after the in point.
    ASSERT_TRUE(layer->inverseStretchStream());
    EXPECT_EQ(layer->inverseStretchStream()->matchName(), "tl_time_inverse_map");
    EXPECT_DOUBLE_EQ(layer->localTimeToParentTime(at(1.0)).seconds(), 1.5);

    layer->setStretchStream(nullptr);
    EXPECT_FALSE(layer->inverseStretchStream());
    EXPECT_DOUBLE_EQ(layer->parentTimeToLocalTime(at(1.5)).seconds(), 1.5);
}

// Start = in = 0, stretch 1, unextended duration 10 s, head 2 s, tail 3 s, duration then set to
// 20 s: the head ends at 2 s, the tail starts at 17 s, the unextended middle is 5 s long.
TEST(LayerTiming, TimeExtensionKeepsHeadAndTailAndFillsTheMiddle) {
    struct Case {
        int mode;
        double parent;
        double local;
    };
    const double fit = 2.0 + 8.0 * 5.0 / 15.0;  // 4.6667: 8 s into a 15 s middle of 5 s
    const Case cases[] = {
        {LayerTimeExtendData::kModeFit, 1.0, 1.0},
        {LayerTimeExtendData::kModeFit, 18.0, 8.0},
        {LayerTimeExtendData::kModeFit, 10.0, fit},
        {LayerTimeExtendData::kModeLoop, 10.0, 5.0},
        {LayerTimeExtendData::kModeLoop, 18.0, 8.0},
        {LayerTimeExtendData::kModePlayOnce, 10.0, 6.999},
        {LayerTimeExtendData::kModePlayOnce, 5.0, 5.0},
        {LayerTimeExtendData::kModeNone, 10.0, 10.0},
        {LayerTimeExtendData::kModeNone, 18.0, 18.0},
    };
    LayerTestTree tree(1920, 1080, kFps, 30.0);
    for (const Case& c : cases) {
        RenderLayer* layer = timedLayer(tree, 0.0, 0.0, 10.0, 1.0);
        ASSERT_TRUE(layer->setTimeExtendData(extension(c.mode, 2.0, 3.0)));
        layer->setLayerDuration(at(20.0));
        EXPECT_NEAR(layer->parentTimeToLocalTime(at(c.parent)).seconds(), c.local, 1e-9)
            << "mode " << c.mode << " at " << c.parent;
    }
}

TEST(LayerTiming, ExtensionIsRefusedWhenHeadAndTailOutlastTheLayer) {
    LayerTestTree tree(1920, 1080, kFps);
    RenderLayer* layer = timedLayer(tree, 0.0, 0.0, 10.0, 1.0);
    EXPECT_FALSE(layer->setTimeExtendData(extension(LayerTimeExtendData::kModeFit, 5.0, 6.0)));
    EXPECT_FALSE(layer->timeExtendData());
    EXPECT_TRUE(layer->setTimeExtendData(extension(LayerTimeExtendData::kModeFit, 4.0, 6.0)));
    EXPECT_DOUBLE_EQ(layer->unextendedLocalDuration(), 10.0);

    // Replacing the data keeps the values remembered the first time.
    layer->setLayerDuration(at(20.0));
    EXPECT_TRUE(layer->setTimeExtendData(extension(LayerTimeExtendData::kModeLoop, 1.0, 1.0)));
    EXPECT_DOUBLE_EQ(layer->unextendedLocalDuration(), 10.0);
    // The layer keeps a copy: changing the caller's record changes nothing.
    auto data = extension(LayerTimeExtendData::kModeLoop, 1.0, 1.0);
    layer->setTimeExtendData(data);
    data->mode = LayerTimeExtendData::kModeNone;
    EXPECT_EQ(layer->timeExtendData()->mode, LayerTimeExtendData::kModeLoop);
}

// Head + tail equal to the layer (a middle of zero length), or a new duration equal to head +
// tail (a fit target of zero length), would divide by zero: the layer shows its unextended time.
TEST(LayerTiming, ZeroLengthMiddleOrFitTargetShowsUnextendedTime) {
    LayerTestTree tree(1920, 1080, kFps, 30.0);
    RenderLayer* loop = timedLayer(tree, 0.0, 0.0, 10.0, 1.0);
    ASSERT_TRUE(loop->setTimeExtendData(extension(LayerTimeExtendData::kModeLoop, 4.0, 6.0)));
    loop->setLayerDuration(at(20.0));
    const double looped = loop->parentTimeToLocalTime(at(10.0)).seconds();
    EXPECT_TRUE(std::isfinite(looped));
    EXPECT_DOUBLE_EQ(looped, 10.0);

    // Fit onto head + tail, with the in point moved so that a middle remains to be mapped.
    RenderLayer* fit = timedLayer(tree, 0.0, 0.0, 10.0, 1.0);
    ASSERT_TRUE(fit->setTimeExtendData(extension(LayerTimeExtendData::kModeFit, 2.0, 3.0)));
    fit->setLayerDuration(at(5.0));
    fit->setLayerInPoint(at(4.0));
    const double fitted = fit->parentTimeToLocalTime(at(4.0)).seconds();
    EXPECT_TRUE(std::isfinite(fitted));
    EXPECT_DOUBLE_EQ(fitted, 4.0);
}

TEST(LayerTiming, VisibilityWindowIsHalfOpenWithinOneMicrosecond) {
    struct Case {
        double in;
        double duration;
        double stretch;
        double parent;
        bool visible;
    };
    const Case cases[] = {
        {1.0, 2.0, 1.0, 0.9999995, true},  // within 1e-6 below the in point
        {1.0, 2.0, 1.0, 0.999, false},
        {1.0, 2.0, 1.0, 2.0, true},
        {1.0, 2.0, 1.0, 2.9999995, false},  // must lie 1e-6 before the out point
        {1.0, 2.0, 1.0, 3.0, false},
        {3.0, -2.0, -1.0, 1.0, true},  // negative duration: [in + duration, in)
        {3.0, -2.0, -1.0, 3.0, false},
        {1.0, 2.0, 0.0, 2.0, false},  // no stretch, never visible
        {1.0, 2.0, 1e-7, 2.0, false},
    };
    LayerTestTree tree(1920, 1080, kFps);
    for (const Case& c : cases) {
        RenderLayer* layer = timedLayer(tree, 0.0, c.in, c.duration, c.stretch);
        EXPECT_EQ(layer->visibleAt(TimeUnit(c.parent, kFps)), c.visible)
            << "in " << c.in << " duration " << c.duration << " at " << c.parent;
    }
}

TEST(LayerTiming, TimeRemapAppliesOnlyWithItsFlag) {
    LayerTestTree tree(1920, 1080, kFps);
    RenderLayer* layer = timedLayer(tree, 0.0, 0.0, 10.0, 1.0);
    const std::shared_ptr<KeyframeStream>& remap = layer->timeRemapStream();
    remap->addKeyframe(0, PropertyValue(5.0, PropertyValue::kNumber), kInterpolatorLinear);
    remap->addKeyframe(2000, PropertyValue(1.0, PropertyValue::kNumber), kInterpolatorLinear);

    EXPECT_DOUBLE_EQ(layer->localTimeToSourceTime(at(1.0)).seconds(), 1.0);
    layer->addLayerFlags(RenderLayer::kFlagTimeRemap);
    EXPECT_DOUBLE_EQ(layer->localTimeToSourceTime(at(1.0)).seconds(), 3.0);
    EXPECT_DOUBLE_EQ(layer->parentTimeToSourceTime(at(2.0)).seconds(), 1.0);
    remap->setEnable(false);
    EXPECT_DOUBLE_EQ(layer->localTimeToSourceTime(at(1.0)).seconds(), 1.0);
}

TEST(LayerTiming, SeparatedSourceFollowsTheCompositionClock) {
    LayerTestTree tree(1920, 1080, kFps);
    RenderLayer* layer = timedLayer(tree, 1.0, 1.0, 8.0, 2.0);
    auto data = extension(LayerTimeExtendData::kModeFit, 1.0, 1.0);
    data->separation = true;
    ASSERT_TRUE(layer->setTimeExtendData(data));
    tree->setCurrentCompTime(at(4.0));
    // Whatever local time is asked: composition time minus start.
    EXPECT_DOUBLE_EQ(layer->localTimeToSourceTime(at(0.25)).seconds(), 3.0);
    EXPECT_DOUBLE_EQ(layer->localTimeToSourceTime(at(7.0)).seconds(), 3.0);
    layer->setStretch(-1.0);
    EXPECT_DOUBLE_EQ(layer->localTimeToSourceTime(at(7.0)).seconds(), -3.0);
}

TEST(LayerTiming, OffsetMovesStartAndInPointAndCurrentTimeFollowsTheComposition) {
    LayerTestTree tree(1920, 1080, kFps);
    RenderLayer* layer = timedLayer(tree, 1.0, 2.0, 3.0, 1.0);
    layer->offsetLayerTime(at(0.5));
    EXPECT_DOUBLE_EQ(layer->layerStartTime().seconds(), 1.5);
    EXPECT_DOUBLE_EQ(layer->layerInPoint().seconds(), 2.5);
    EXPECT_DOUBLE_EQ(layer->layerDuration().seconds(), 3.0);
    EXPECT_DOUBLE_EQ(layer->layerOutPoint().seconds(), 5.5);

    // Seek out of order: nothing is cached between times.
    for (double t : {5.0, 0.0, 2.5}) {
        tree->setCurrentCompTime(at(t));
        EXPECT_DOUBLE_EQ(layer->currentLocalTime().seconds(), t - 1.5);
        EXPECT_EQ(layer->visibleAtCurrentTime(), t >= 2.5 && t < 5.5);
    }
}

TEST(LayerTiming, UsableWithoutContentOrWithoutSource) {
    LayerTestTree tree(1920, 1080, kFps);
    RenderLayer* null = timedLayer(tree, 0.0, 0.0, 1.0, 1.0);
    EXPECT_TRUE(null->usableAt(at(5.0)));
    auto* adjustment = tree.add(new RenderAVLayer(&tree.root()));
    adjustment->addLayerFlags(RenderLayer::kFlagAdjustment);
    EXPECT_TRUE(adjustment->usableAt(at(5.0)));
}
