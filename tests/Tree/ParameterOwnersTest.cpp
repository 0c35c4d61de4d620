// Owners of parameter tables in the tree: an effect cloned through the registry, a copied layer
// style and a copied light keep their keyframes, and their per-frame read gives the interpolated
// values.
#include <gtest/gtest.h>

#include <memory>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/RenderEffectManager.h"
#include "support/LayerTestTree.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

PropertyValue number(double v) { return PropertyValue(v, PropertyValue::kNumber); }

// A style with one percent parameter under an explicit key, as layer styles have.
class OpacityTestStyle : public RenderLayerStyle {
public:
    enum Parameter { kOpacity };
    static const ParameterTable<OpacityTestStyle>& Parameters() {
        using Row = ParameterTable<OpacityTestStyle>::Row;
        // Built once and shared by all instances. A row holds a member pointer and not a value, so
        // load can write into whichever style it is given. The range is 0 to 100 percent, but the
        // member receives a factor: 50 becomes 0.5.
        static const ParameterTable<OpacityTestStyle> table({
            Row::Percent("testOpacity/opacity", "Opacity", &OpacityTestStyle::mOpacity, 100.0, 0.0,
                         100.0),
        });
        return table;
    }

    explicit OpacityTestStyle(RenderAVLayer* layer)
        : RenderLayerStyle(layer, "testOpacity/enabled", 3) {
        // Creates the streams in the group, where they are found by key, and fills mParameters,
        // which load reads for each frame. It has to run before the first prepareForFrame.
        Parameters().create(*mStreamGroup, mParameters);
    }
    // The constructor's create call does not run for a copy, so giving the copy streams of its own
    // rests on the base class's copy constructor.
    OpacityTestStyle(const OpacityTestStyle& other) = default;

    void prepareForFrame(const TimeUnit& time) override {
        // Passes milliseconds, the unit of the keyframe times, so 0.5 s is looked up as 500.
        Parameters().load(mParameters, time.millSeconds(), *this);
    }

    float mOpacity = 1.0f;
};

void addRamp(const std::shared_ptr<KeyframeStream>& stream, double from, double to) {
    // A failed ASSERT returns from this helper and not from the calling test, which goes on after
    // it. The macro also requires the function to return void.
    ASSERT_NE(stream, nullptr);
    stream->addKeyframe(0, number(from), kInterpolatorLinear);
    stream->addKeyframe(1000, number(to), kInterpolatorLinear);
}

TEST(ParameterOwners, ClonedEffectKeepsKeyframesAndReadsTheMidValue) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    RenderAVLayer* other = tree.add(new RenderAVLayer(&tree.root()));
    RenderEffect* model = RenderEffectManager::createEffect(InvertTestEffect::kMatchName, layer);
    ASSERT_NE(model, nullptr);
    layer->addEffect(model);
    addRamp(model->streamGroup()->getKeyframeStreamByMatchName("TL_Test_Invert-0001"), 0.0, 0.5);

    // The cast holds because the registrar ties this match name to InvertTestEffect; it is needed
    // to reach amount().
    auto* clone = static_cast<InvertTestEffect*>(RenderEffectManager::cloneEffect(model, other));
    ASSERT_NE(clone, nullptr);
    other->addEffect(clone);
    const std::shared_ptr<KeyframeStream> copied =
        clone->streamGroup()->getKeyframeStreamByMatchName("TL_Test_Invert-0001");
    ASSERT_NE(copied, nullptr);
    // The clone needs a stream object of its own, or editing its keyframes would change the model
    // too.
    EXPECT_NE(copied, model->streamGroup()->getKeyframeStreamByMatchName("TL_Test_Invert-0001"));
    EXPECT_EQ(copied->keyframeSize(), 2);
    EXPECT_TRUE(clone->hasAnimation());
    // 0 at 0 s and 0.5 at 1 s: 0.25 at 0.5 s.
    clone->prepareForFrame(TimeUnit(0.5, 30.0));
    EXPECT_FLOAT_EQ(clone->amount(), 0.25f);
}

TEST(ParameterOwners, CopiedStyleKeepsKeyframesAndReadsTheMidValue) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    OpacityTestStyle model(layer);
    addRamp(model.streamGroup()->getKeyframeStreamByMatchName("testOpacity/opacity"), 0.0, 50.0);

    OpacityTestStyle copy(model);
    const std::shared_ptr<KeyframeStream> copied =
        copy.streamGroup()->getKeyframeStreamByMatchName("testOpacity/opacity");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, model.streamGroup()->getKeyframeStreamByMatchName("testOpacity/opacity"));
    EXPECT_EQ(copied->keyframeSize(), 2);
    // The order is the 3 passed to the base constructor, carried over by the copy.
    EXPECT_EQ(copy.styleOrder(), 3u);
    // 0 % at 0 s and 50 % at 1 s: 25 %, a factor of 0.25, at 0.5 s.
    copy.prepareForFrame(TimeUnit(0.5, 30.0));
    EXPECT_FLOAT_EQ(copy.mOpacity, 0.25f);
}

TEST(ParameterOwners, CopiedLightKeepsKeyframesAndReadsTheMidValue) {
    LayerTestTree tree(1920, 1080);
    auto* light = tree.add(new RenderLightLayer(&tree.root(), 1));
    // A floating-point first argument is a time in seconds, so this is 10 s. An int64_t would be
    // taken as a frame number, and 10 would mean a third of a second.
    light->setLayerDuration(TimeUnit(10.0, 30.0));
    // A reference to the light's own pointer and not a second owner, so it is valid only while the
    // light exists.
    const std::shared_ptr<NamedGroupStream>& options = light->lightOptionsGroup();
    addRamp(options->getKeyframeStreamByMatchName("ADBE Light Intensity"), 0.0, 200.0);
    // This ramp and the next fall between whole values half way, at 2.5 and 0.5, which makes the
    // conversions to an integer and to a bool visible below.
    addRamp(options->getKeyframeStreamByMatchName("ADBE Light Falloff Type"), 1.0, 4.0);
    addRamp(options->getKeyframeStreamByMatchName("ADBE Casts Shadows"), 0.0, 1.0);

    auto* copy = tree.add(new RenderLightLayer(*light));
    EXPECT_NE(copy->lightOptionsGroup(), options);
    // The exact count also shows that copying did not add a second set of streams to the group.
    EXPECT_EQ(copy->lightOptionsGroup()->streamSize(), 10);
    EXPECT_EQ(copy->lightOptionsGroup()
                  ->getKeyframeStreamByMatchName("ADBE Light Intensity")
                  ->keyframeSize(),
              2);
    // The copy's current values start at the defaults until it prepares a frame.
    EXPECT_FLOAT_EQ(copy->intensity(), 100.0f);

    copy->prepareForFrame(TimeUnit(0.5, 30.0));
    EXPECT_FLOAT_EQ(copy->intensity(), 100.0f);  // (0 + 200) / 2
    EXPECT_EQ(copy->falloff(), 2);               // 2.5 truncated, no menu shift
    EXPECT_TRUE(copy->castsShadows());           // 0.5 is not 0
    EXPECT_FLOAT_EQ(copy->coneAngle(), 90.0f);   // no keys: the default
    // The 100 read at 0.5 s equals the default, so it could not prove that the keyframes were
    // used. A quarter of the way from 0 to 200 gives 50, which can.
    copy->prepareForFrame(TimeUnit(0.25, 30.0));
    EXPECT_FLOAT_EQ(copy->intensity(), 50.0f);

    // A setter makes its value constant in the stream too.
    copy->setIntensity(30.0f);
    // Preparing again reads the stream once more. Were the ramp still there, 0.5 s would give 100
    // and overwrite the 30.
    copy->prepareForFrame(TimeUnit(0.5, 30.0));
    EXPECT_FLOAT_EQ(copy->intensity(), 30.0f);
    // The constant is held as the stream's value without keyframes; both keys of the copied ramp
    // are gone.
    EXPECT_EQ(copy->lightOptionsGroup()
                  ->getKeyframeStreamByMatchName("ADBE Light Intensity")
                  ->keyframeSize(),
              0);
}

}  // namespace
