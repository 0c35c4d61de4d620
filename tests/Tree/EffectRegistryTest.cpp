// The effect registry: creation and cloning by match name, aliases, unknown names, and the list
// of registered names that keeps every library registrar reachable.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/EffectMatchNames.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectManager.h"
#include "Render/Tree/RenderEffectRegistrar.h"
#include "support/LayerTestTree.h"
#include "support/TextCount.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Names the test programs register for themselves; every other registered name belongs to the
// library and must be listed.
bool isTestName(const std::string& name) { return name.rfind("TL_Test", 0) == 0; }

// Each generation of a replaced registration marks what it makes: created effects in
// `prepared`, clones in `drawn`.
RenderEffect* makeMarked(RenderLayer* owner, int generation) {
    auto* effect = new QuadTestEffect(owner, "TL_Test_Replaced", "");
    effect->prepared = generation;
    return effect;
}

RenderEffect* copyMarked(RenderEffect* model, RenderLayer* owner, int generation) {
    // The registry hands the model over by its base type. The downcast holds because makeMarked,
    // the creator under this name, builds a QuadTestEffect.
    auto* effect = new QuadTestEffect(static_cast<QuadTestEffect&>(*model));
    // The copy constructor sees only the model, so the receiving layer has to be set separately.
    effect->setParent(owner);
    // The mark goes into another field than the one makeMarked uses, so a number carried over from
    // the model cannot pass for the clone function's own.
    effect->drawn = generation;
    return effect;
}

}  // namespace

// The registrars live in TestEffectRegistrars.cpp: present only if static registration works
// across object files.
TEST(EffectRegistry, RegistrarsOfAnotherSourceFileArePresent) {
    const std::vector<std::string> names = RenderEffectManager::registeredNames();
    // EXPECT rather than ASSERT, so that one absent name does not hide the others.
    for (const char* name :
         {"TL_Test_Invert", "TL_Test_Invert_Alias", "TL_Test_Grow", "TL_Test_Fail"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
}

TEST(EffectRegistry, CreatesAndClonesByMatchName) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    // A second layer, so that the clone's parent can be told apart from its model's.
    RenderAVLayer* other = tree.add(new RenderAVLayer(&tree.root()));

    RenderEffect* effect = RenderEffectManager::createEffect("TL_Test_Invert", layer);
    ASSERT_NE(effect, nullptr);
    // The match name alone could come from another class given the same name; the cast checks the
    // concrete class.
    EXPECT_NE(dynamic_cast<InvertTestEffect*>(effect), nullptr);
    EXPECT_EQ(effect->matchName(), "TL_Test_Invert");
    EXPECT_EQ(effect->parent(), layer);
    EXPECT_TRUE(layer->effects().empty());  // the caller adds it
    layer->addEffect(effect);

    // An alias builds the class under its own name, so that clones come back alike.
    RenderEffect* alias = RenderEffectManager::createEffect("TL_Test_Invert_Alias", layer);
    ASSERT_NE(alias, nullptr);
    EXPECT_EQ(alias->matchName(), "TL_Test_Invert");
    layer->addEffect(alias);

    // The model was created through the alias but reports the main name, so cloning by match name
    // has to lead back to the same class.
    RenderEffect* clone = RenderEffectManager::cloneEffect(alias, other);
    ASSERT_NE(clone, nullptr);
    // typeid of a dereferenced polymorphic pointer gives the exact dynamic type, so a clone cut
    // down to a base class fails here.
    EXPECT_EQ(typeid(*clone), typeid(InvertTestEffect));
    EXPECT_EQ(clone->parent(), other);  // the receiving layer, not the model's
    // With a shared stream group, keyframes added to the clone would also change the model. The
    // next check makes sure the separate group is not simply an empty one.
    EXPECT_NE(clone->streamGroup(), alias->streamGroup());
    EXPECT_NE(clone->streamGroup()->getKeyframeStreamByMatchName("TL_Test_Invert-0001"), nullptr);
    other->addEffect(clone);

    EXPECT_EQ(RenderEffectManager::cloneEffect(nullptr, other), nullptr);
}

TEST(EffectRegistry, UnknownNamesYieldNothingAndLeaveTheReportToTheImporter) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    RenderEffect* effect = nullptr;
    // The result is kept outside the lambda, so that it can be checked once the capture has ended.
    const std::string log = CapturedStdout([&] {
        // Names compare as exact bytes: another letter case is another name.
        effect = RenderEffectManager::createEffect("tl_test_invert", layer);
    });
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(log.find("Unsupported effect"), std::string::npos) << log;

    // A real, copyable effect whose name has no registration: only the failed lookup can make the
    // clone null. It is a local and is not added to the layer.
    QuadTestEffect unregistered(layer, "TL_Test_Nowhere", "");
    EXPECT_EQ(RenderEffectManager::cloneEffect(&unregistered, layer), nullptr);
}

TEST(EffectRegistry, TheLastRegistrationOfANameWins) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    // Nothing here takes the name out again, so it can still be registered when the listing test
    // runs; its TL_Test prefix makes that test pass over it.
    RenderEffectManager::registerEffect(
        "TL_Test_Replaced", [](RenderLayer* l) { return makeMarked(l, 1); },
        [](RenderEffect* e, RenderLayer* l) { return copyMarked(e, l, 1); });
    RenderEffectManager::registerEffect(
        "TL_Test_Replaced", [](RenderLayer* l) { return makeMarked(l, 2); },
        [](RenderEffect* e, RenderLayer* l) { return copyMarked(e, l, 2); });

    auto* created =
        static_cast<QuadTestEffect*>(RenderEffectManager::createEffect("TL_Test_Replaced", layer));
    ASSERT_NE(created, nullptr);
    layer->addEffect(created);
    EXPECT_EQ(created->prepared, 2);
    // The model carries the replaced name, so this lookup goes through the same entry. A mark of 2
    // shows that the clone function was replaced together with the creator.
    auto* cloned = static_cast<QuadTestEffect*>(RenderEffectManager::cloneEffect(created, layer));
    ASSERT_NE(cloned, nullptr);
    layer->addEffect(cloned);
    EXPECT_EQ(cloned->drawn, 2);
}

TEST(EffectRegistry, EveryListedNameIsRegisteredAndEveryRegisteredNameListed) {
    const std::vector<std::string>& listed = EffectMatchNames();
    // Order matters twice: equal names become neighbours, which adjacent_find relies on, and
    // binary_search below needs a sorted range.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end()) << "listed twice";

    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    for (const std::string& name : listed) {
        RenderEffect* effect = RenderEffectManager::createEffect(name, layer);
        // ASSERT, because the effect is dereferenced below.
        ASSERT_NE(effect, nullptr) << name << " is listed but not registered";
        layer->addEffect(effect);
        RenderEffect* clone = RenderEffectManager::cloneEffect(effect, layer);
        ASSERT_NE(clone, nullptr) << name;
        EXPECT_EQ(typeid(*clone), typeid(*effect)) << name;
        layer->addEffect(clone);
    }
    // The opposite direction: the loop above finds listed names without a registration, this one
    // finds registrations missing from the list.
    for (const std::string& name : RenderEffectManager::registeredNames()) {
        if (isTestName(name)) continue;
        EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), name))
            << name << " is registered but missing from EffectMatchNames.h";
    }
}

TEST(EffectRegistry, EffectBaseDefaults) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
    auto* effect = new InvertTestEffect(layer);
    layer->addEffect(effect);
    EXPECT_FALSE(effect->isSubEffect());
    EXPECT_FLOAT_EQ(effect->defineVersion(), 2.0f);
    EXPECT_EQ(effect->originalDataRatio(), Vec2i(0, 0));
    EXPECT_EQ(effect->width(false), 640);  // its own size 0 follows the layer
    LayerSizeExtendData data;
    data.reset(Vec2i(10, 10));
    // The qualified call bypasses virtual dispatch, so the base class's own answer is tested even
    // where a derived class overrides it.
    EXPECT_FALSE(
        static_cast<RenderEffect*>(effect)->RenderEffect::willExtendLayerSize(data, TimeUnit()));
    EXPECT_EQ(data.size, Vec2i(10, 10));

    // Animation is looked for among the direct parameters only.
    EXPECT_FALSE(effect->hasAnimation());
    auto group = std::make_shared<NamedGroupStream>("TL_Test_Invert-0002", "Nested");
    auto nested = group->addKeyframeStream("nested", "nested", PropertyValue::kNumber);
    // Two keyframes with different values, 0 and 1, so the stream really changes over time and
    // only its depth in the group keeps it from counting.
    nested->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), kInterpolatorLinear);
    nested->addKeyframe(100, PropertyValue(1.0, PropertyValue::kNumber), kInterpolatorLinear);
    effect->streamGroup()->addStream(group);
    EXPECT_FALSE(effect->hasAnimation());
    EXPECT_FALSE(layer->hasAnimation());
    // The same two keyframes, now on a direct parameter: both the effect and its layer turn to
    // animated.
    auto amount = effect->streamGroup()->getKeyframeStreamByMatchName("TL_Test_Invert-0001");
    amount->addKeyframe(0, PropertyValue(0.0, PropertyValue::kNumber), kInterpolatorLinear);
    amount->addKeyframe(100, PropertyValue(1.0, PropertyValue::kNumber), kInterpolatorLinear);
    EXPECT_TRUE(effect->hasAnimation());
    EXPECT_TRUE(layer->hasAnimation());
}

TEST(EffectRegistry, LayersNamedByParameters) {
    LayerTestTree tree(640, 360);
    RenderAVLayer* bottom = tree.add(new RenderAVLayer(&tree.root()));
    RenderAVLayer* top = tree.add(new RenderAVLayer(&tree.root()));
    for (RenderLayer* layer : {static_cast<RenderLayer*>(bottom), static_cast<RenderLayer*>(top)}) {
        // Both layers last 5.0, so the time 1.0 used below falls inside and 6.0 past the end, all
        // at the same rate of 30.0.
        layer->setLayerDuration(TimeUnit(5.0, 30.0));
    }
    auto* effect = new InvertTestEffect(bottom);
    bottom->addEffect(effect);
    const TimeUnit t(1.0, 30.0);
    EXPECT_EQ(effect->getLayerFromParam(0, t), top);  // 0: the top of the drawing order
    // Indices run against the order of adding: with two layers, 0 is the last added and 1 the
    // first, here the effect's own layer. -1 and 2 lie just outside that range.
    EXPECT_EQ(effect->getLayerFromParam(1, t), bottom);
    EXPECT_EQ(effect->getLayerFromParam(-1, t), nullptr);
    EXPECT_EQ(effect->getLayerFromParam(2, t), nullptr);
    EXPECT_EQ(effect->getLayerFromParam(top->layerID(), t), top);
    EXPECT_EQ(effect->getLayerFromParam(std::string(), t), nullptr);
    EXPECT_EQ(effect->getLayerFromParam(std::string("ze_none"), t), nullptr);
    // Not visible at the time: null.
    EXPECT_EQ(effect->getLayerFromParam(0, TimeUnit(6.0, 30.0)), nullptr);
    // The same ID found the layer at 1.0, so only the time makes the difference.
    EXPECT_EQ(effect->getLayerFromParam(top->layerID(), TimeUnit(6.0, 30.0)), nullptr);
}

TEST(EffectRegistry, OpenGLES3EffectsCheckTheTreesVersionOnce) {
    struct Case {
        int code;
        bool supported;
    };
    // 2: ES 2; 20, 30: desktop GL 1.0 and 3.2; 31: desktop 3.3; 3: ES 3.0.
    const Case cases[] = {{2, false}, {20, false}, {30, false}, {31, true}, {3, true}};
    for (const Case& c : cases) {
        LayerTestTree tree(640, 360);
        // The version is set before the first call of supported(), whose answer the effect then
        // keeps.
        tree->glGlobalSettings()->mGLVersion = c.code;
        RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
        auto* effect = new ES3TestEffect(layer);
        layer->addEffect(effect);
        // Both calls share one capture, so a message repeated by the second call would show up in
        // the log.
        const std::string log = CapturedStdout([&] {
            EXPECT_EQ(effect->supported(), c.supported) << c.code;
            EXPECT_EQ(effect->supported(), c.supported) << c.code;
        });
        const bool logged =
            log.find("TL_Test_ES3 effect requires Opengl ES3 or higher.") != std::string::npos;
        EXPECT_EQ(logged, !c.supported) << c.code;
        // When the word is absent, find returns npos and adding 1 wraps round to 0. The outer
        // search then covers the whole log again and still finds nothing, so the supported cases
        // 31 and 3 pass as well.
        EXPECT_EQ(log.find("requires", log.find("requires") + 1), std::string::npos)
            << "logged twice";

        // A copy checks again; effects that need nothing special are always supported.
        ES3TestEffect copy(*effect);
        // The version changes after the effect has answered. For code 2 the copy now says true
        // while the original stays at false, which shows that the answer is held by each object.
        // For 31 and 3 both are true either way.
        tree->glGlobalSettings()->mGLVersion = 4;
        EXPECT_TRUE(copy.supported());
        EXPECT_EQ(effect->supported(), c.supported);
        InvertTestEffect plain(layer);
        tree->glGlobalSettings()->mGLVersion = 2;
        EXPECT_TRUE(plain.supported());
    }
}
