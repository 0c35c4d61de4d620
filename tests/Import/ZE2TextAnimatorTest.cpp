// ZE2 construction of text animators from inline descriptions: animators, their selectors and
// their properties, several streams sharing one property, and children that build nothing.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <memory>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"
#include "Render/Text/Animators/AnimateColor.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateTracking.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Text/Animators/TextAnimatorPass.h"

using namespace Tolvane::Core;

namespace {

JsonDocument parse(const char* text) {
    JsonDocument doc;
    doc.Parse(text);
    EXPECT_FALSE(doc.HasParseError());
    return doc;
}

// Two animators given out of order ("i" 1 first, then "i" 0): the second is inserted first.
constexpr const char* kAnimators = R"({"m": "ADBE Text Animators", "g": 2, "gs": [
  {"m": "ADBE Text Animator", "g": 1, "i": 1, "gs": [
    {"m": "ADBE Text Selectors", "g": 2, "gs": [
      {"m": "ADBE Text Selector", "g": 1, "i": 0, "gs": [
        {"m": "ADBE Text Percent Start", "g": 0, "t": 5, "v": 50},
        {"m": "ADBE Text Range Advanced", "g": 1, "gs": [
          {"m": "ADBE Text Range Shape", "g": 0, "t": 5, "v": 2}]}]},
      {"m": "Something Else", "g": 1, "i": 1, "gs": []}]},
    {"m": "ADBE Text Animator Properties", "g": 1, "gs": [
      {"m": "ADBE Text Position 3D", "g": 0, "t": 1, "v": [0, -20, 0]},
      {"m": "ADBE Text Fill Color", "g": 0, "f": 1, "t": 6, "v": [0, 0, 1, 1]},
      {"m": "ADBE Text Fill Hue", "g": 0, "t": 5, "v": 30},
      {"m": "ADBE Text Tracking Amount", "g": 0, "t": 5, "v": 8},
      {"m": "ADBE Text Track Type", "g": 0, "t": 5, "v": 2},
      {"m": "ADBE Text Not A Property", "g": 0, "t": 5, "v": 1}]}]},
  {"m": "ADBE Text Animator", "g": 1, "i": 0, "gs": [
    {"m": "ADBE Text Animator Properties", "g": 1, "gs": [
      {"m": "ADBE Text Opacity", "g": 0, "t": 5, "v": 25}]}]},
  {"m": "ADBE Vector Group", "g": 1, "i": 0, "gs": []}]})";

}  // namespace

TEST(ZE2TextAnimators, AnimatorsSelectorsAndProperties) {
    TextAnimatorGroup group;
    const JsonDocument doc = parse(kAnimators);
    ZE2_StreamConstructor::ConstructIndexedStream(nullptr, group.streamGroup(), doc, &group);

    ASSERT_EQ(group.animationSize(), 2);
    const auto opacityAnimator = group.animations()[0];
    const auto main = group.animations()[1];
    EXPECT_EQ(opacityAnimator->typeMask(), BaseAnimation::kOpacity);
    EXPECT_EQ(main->typeMask(),
              BaseAnimation::kPosition | BaseAnimation::kFillColor | BaseAnimation::kTracking);
    EXPECT_EQ(group.streamGroup()->stream(1u), main->streamGroup());

    // One selector: the unknown child built nothing.
    ASSERT_EQ(main->selectorMixer()->selectors().size(), 1u);
    EXPECT_EQ(main->selectorMixer()->streamGroup()->streamSize(), 1);

    // Position read from the description; the fill colour's streams share one property and
    // only the flagged colour stream is enabled; the tracking streams share one property too.
    auto position =
        std::static_pointer_cast<AnimatePosition>(main->getAnimation(BaseAnimation::kPosition));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->stream()->defaultValue()->vec3().y, -20.0f);
    auto fill =
        std::static_pointer_cast<AnimateFillColor>(main->getAnimation(BaseAnimation::kFillColor));
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->colorStream()->enabled());
    EXPECT_FALSE(fill->hueStream()->enabled());
    EXPECT_EQ(fill->hueStream()->defaultValue()->number(), 30.0);
    EXPECT_EQ(main->properties()->stream("ADBE Text Fill Hue"), fill->hueStream());
    EXPECT_EQ(main->properties()->stream("ADBE Text Not A Property"), nullptr);
    auto tracking =
        std::static_pointer_cast<AnimateTracking>(main->getAnimation(BaseAnimation::kTracking));
    ASSERT_NE(tracking, nullptr);
    tracking->prepareForFrame(TimeUnit(0.0, 1.0));
    EXPECT_EQ(tracking->readValue(), Vec2T<float>(8, 0));

    // The whole group on four characters: the selector ramps up over 50..100 percent.
    std::vector<TextBuilder::LayoutData3> layout(4);
    for (uint32_t k = 0; k < 4; ++k) {
        layout[k].character.glyphIndex = 20 + k;
        layout[k].character.textIndex = k;
        layout[k].character.wordEnd = 3;
    }
    TextAnimatorPass pass;
    TextAnimatorPass::Groups groups{std::make_shared<TextAnimatorGroup>(group)};
    uint32_t types = 0;
    pass.prepare(groups, TimeUnit(0.0, 1.0), types);
    std::vector<AnimationData> data;
    TextBuilder builder;
    pass.apply(groups, layout, builder, data);
    ASSERT_EQ(data.size(), 4u);
    // Ramp over 0.5..1: centres 0.625 and 0.875 give 0.25 and 0.75.
    const float amounts[] = {0, 0, 0.25f, 0.75f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(data[i].position.y, -20.0f * amounts[i], 1e-5f) << i;
        EXPECT_NEAR(data[i].opacity, 0.25f, 1e-6f) << i;  // the opacity animator has no selector
        EXPECT_NEAR(data[i].tracking.x, 8.0f * amounts[i], 1e-5f) << i;
    }
}

TEST(ZE2TextAnimators, NothingIsBuiltWithoutATarget) {
    // No layer and no context: no group to fill, nothing happens.
    const JsonDocument doc = parse(kAnimators);
    TextAnimatorGroup group;
    ZE2_StreamConstructor::ConstructIndexedStream(nullptr, group.streamGroup(), doc, nullptr);
    EXPECT_EQ(group.animationSize(), 0);

    // Properties without an animator context create no property.
    TextAnimator animator;
    const JsonDocument props = parse(
        R"({"m": "ADBE Text Animator Properties", "g": 1, "gs": [
              {"m": "ADBE Text Opacity", "g": 0, "t": 5, "v": 25}]})");
    ZE2_StreamConstructor::ConstructNamedStream(nullptr, animator.properties(), props, nullptr);
    EXPECT_FALSE(animator.isValid());

    // A selector without an animator context creates nothing.
    const JsonDocument selectors = parse(
        R"({"m": "ADBE Text Selectors", "g": 2, "gs": [
              {"m": "ADBE Text Selector", "g": 1, "i": 0, "gs": []}]})");
    ZE2_StreamConstructor::ConstructIndexedStream(nullptr, animator.selectorMixer()->streamGroup(),
                                                  selectors, nullptr);
    EXPECT_TRUE(animator.selectorMixer()->selectors().empty());

    EXPECT_EQ(ZE2_StreamConstructor::GetTextAnimation(&animator, "ADBE Text Document"), nullptr);
    EXPECT_EQ(ZE2_StreamConstructor::GetTextAnimation(nullptr, "ADBE Text Opacity"), nullptr);
}
