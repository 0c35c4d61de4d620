// Layer identity, flags, root group, effect list ownership, copies and guarded parent links.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/Layers/RenderNullLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "support/LayerTestTree.h"
#include "support/TextCount.h"
#include "support/TreeTestEffects.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Differs from a plain AV layer only in the kind it hands to the base constructor, so what the
// test reads from it comes from the base's handling of that kind and not from any shape content.
class ShapeLikeLayer : public RenderAVLayer {
public:
    explicit ShapeLikeLayer(RenderComp* comp) : RenderAVLayer(comp, kKindShape) {}
};

// Gathers the names into a set, so the order of the group's members plays no part in the
// comparison and two members of the same name would count as one.
std::set<std::string> memberNames(const NamedGroupStream& group) {
    std::set<std::string> names;
    for (const auto& member : group.streams()) names.insert(member->matchName());
    return names;
}

}  // namespace

TEST(LayerBase, RootGroupIsNamedByKindAndHoldsTransformRemapAndEffects) {
    LayerTestTree tree(1920, 1080);
    // The layer base's groups, and the AV layer's masks and layer styles.
    const std::set<std::string> members = {"ADBE Transform Group", "ADBE Time Remapping",
                                           "ADBE Effect Parade", "ADBE Mask Parade",
                                           "ADBE Layer Styles"};
    RenderLayer* shape = tree.add(new ShapeLikeLayer(&tree.root()));
    EXPECT_EQ(shape->streamGroup()->matchName(), "ADBE Vector Layer");
    // Source layers hold their masks too.
    std::set<std::string> sourceMembers = members;
    sourceMembers.insert("ADBE Mask Parade");
    // Set equality fails both on a missing group and on an extra one: the root group has to hold
    // exactly these five names.
    EXPECT_EQ(memberNames(*shape->streamGroup()), sourceMembers);

    RenderLayer* null = tree.add(new RenderNullLayer(&tree.root()));
    EXPECT_EQ(null->streamGroup()->matchName(), "ADBE AV Layer");
    // The whole flag word is compared, so a null layer starts with the initial bits and the null
    // bit and nothing else. In particular the effects switch is off, which the valid-effects test
    // relies on.
    EXPECT_EQ(null->layerFlags(), RenderLayer::kInitialFlags | RenderLayer::kFlagNull);

    RenderLayer* camera = tree.add(new RenderCameraLayer(&tree.root()));
    EXPECT_EQ(camera->streamGroup()->matchName(), "ADBE Camera Layer");
    RenderLayer* light = tree.add(new RenderLightLayer(&tree.root(), 1));
    EXPECT_EQ(light->streamGroup()->matchName(), "ADBE Light Layer");
    EXPECT_EQ(tree->streamGroup()->matchName(), "None Layer");
    // A search backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(null->layerID().rfind("ze_", 0), 0u);
    // Parent links name their target by this ID, so layers made separately need different ones.
    // Only a copy shares the ID of its model.
    EXPECT_NE(null->layerID(), light->layerID());
}

TEST(LayerBase, FlagsAndDerivedTests) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = tree.add(new RenderNullLayer(&tree.root()));
    // Replaces the whole word and so drops the null bit set at construction, which leaves the
    // plain value 3 for the check below.
    layer->setLayerFlags(RenderLayer::kInitialFlags);
    EXPECT_EQ(layer->layerFlags(), 3);
    EXPECT_TRUE(layer->enabled());
    EXPECT_FALSE(layer->isAdjustmentLayer());
    EXPECT_FALSE(layer->is3D());

    // The mark is cleared first because adding the layer or setting its flags may already have set
    // it. The dirty state read below then comes from setEnabled.
    tree->markContentDirty(false);
    layer->setEnabled(false);
    EXPECT_FALSE(layer->enabled());
    EXPECT_TRUE(tree->isContentDirty());

    layer->addLayerFlags(RenderLayer::kFlagCollapse);
    EXPECT_TRUE(layer->isCollapse());
    // Suppression is separate from the flag: nothing here removes the collapse bit, yet isCollapse
    // turns false.
    layer->setSuppressCollapse(true);
    EXPECT_FALSE(layer->isCollapse());

    // A camera is 3D even without the flag.
    RenderLayer* camera = tree.add(new RenderCameraLayer(&tree.root()));
    camera->removeLayerFlags(RenderLayer::kFlag3D);
    EXPECT_TRUE(camera->is3D());
    RenderLayer* light = tree.add(new RenderLightLayer(&tree.root(), 1));
    EXPECT_TRUE(light->is3D());
    EXPECT_NE(light->layerFlags() & RenderLayer::kFlagAimAtAnchor, 0);
}

TEST(LayerBase, EffectListOwnsEachEffectOnce) {
    LayerTestTree tree(1920, 1080);
    // The counter is shared by the whole process, so the test compares differences from this
    // starting value and not absolute counts.
    const int liveBefore = InvertTestEffect::sLive;
    {
        RenderAVLayer* layer = tree.add(new RenderAVLayer(&tree.root()));
        auto* a = new InvertTestEffect(layer);
        auto* b = new InvertTestEffect(layer);
        EXPECT_TRUE(layer->addEffect(a));
        // The same effect twice would be deleted twice by clearEffects and the destructor.
        EXPECT_FALSE(layer->addEffect(a));
        EXPECT_FALSE(layer->addEffect(nullptr));
        EXPECT_TRUE(layer->addEffect(b));
        EXPECT_EQ(layer->effects().size(), 2u);
        // Each listed effect has its stream group in the parade, and the two counts must move
        // together on every add, remove and clear.
        EXPECT_EQ(layer->effectParade()->streamSize(), 2);

        auto* c = new InvertTestEffect(layer);
        layer->insertEffectAt(c, 99);  // past the end: appended
        // Had the call moved the effect, c would now be at index 0. The list stays at three
        // entries with c still at index 2.
        layer->insertEffectAt(c, 0);   // already listed: ignored
        ASSERT_EQ(layer->effects().size(), 3u);
        EXPECT_EQ(layer->getEffectByIndex(2), c);
        EXPECT_EQ(layer->getEffectByIndex(3), nullptr);
        // All three effects carry the same match name, so the lookup returns the first in list
        // order. The next check shows that the case of the name matters.
        EXPECT_EQ(layer->getEffectByName("TL_Test_Invert"), a);
        EXPECT_EQ(layer->getEffectByName("tl_test_invert"), nullptr);

        // With true the effect is deleted as well as taken off the list: the live count falls from
        // three above the start to two.
        layer->removeEffect(b, true);
        EXPECT_EQ(layer->effects().size(), 2u);
        EXPECT_EQ(layer->effectParade()->streamSize(), 2);
        EXPECT_EQ(InvertTestEffect::sLive, liveBefore + 2);
        // b points to a deleted object by now, so this call works only as long as removeEffect
        // looks for the address in the list before it touches the object.
        layer->removeEffect(b, true);  // absent now: nothing happens

        layer->clearEffects();
        EXPECT_TRUE(layer->effects().empty());
        EXPECT_EQ(layer->effectParade()->streamSize(), 0);
        EXPECT_EQ(InvertTestEffect::sLive, liveBefore);
        layer->addEffect(new InvertTestEffect(layer));
    }
    // The tree is declared outside the block, so its layer still lives here and still owns the one
    // effect added after the clear.
    EXPECT_EQ(InvertTestEffect::sLive, liveBefore + 1);
}

TEST(LayerBase, ValidEffectsNeedTheEffectsSwitchAndAnEnabledRootGroup) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = tree.add(new RenderNullLayer(&tree.root()));
    auto* first = new InvertTestEffect(layer);
    auto* second = new InvertTestEffect(layer);
    layer->addEffect(first);
    layer->addEffect(second);
    EXPECT_EQ(layer->numValidEffects(), 0);  // no 0x4 on a null layer
    EXPECT_EQ(layer->lastValidEffect(), nullptr);
    layer->addLayerFlags(RenderLayer::kFlagEffects);
    EXPECT_EQ(layer->numValidEffects(), 2);
    // Switching off the effect's own stream group leaves it in the list but takes it out of the
    // valid ones, so the last valid effect steps back from second to first.
    second->streamGroup()->setEnable(false);
    EXPECT_EQ(layer->numValidEffects(), 1);
    EXPECT_EQ(layer->lastValidEffect(), first);
}

TEST(LayerBase, CopyKeepsIdentityAndClonesEffectsInOrder) {
    LayerTestTree tree(1920, 1080);
    RenderAVLayer* model = tree.add(new RenderAVLayer(&tree.root()));
    model->setUIKey("title");
    // No layer with this ID is added here: the link is stored as an ID, and can be set and copied
    // without its target.
    model->setLinkedLayerID("ze_parent");
    model->setStretch(2.0);
    model->setPosition(Vec3T<float>(10.0f, 20.0f, 0.0f));
    auto* invert = new InvertTestEffect(model);
    invert->setDefineVersion(3.0f);
    model->addEffect(invert);
    model->addEffect(new GrowTestEffect(model));

    RenderAVLayer* copy = tree.add(new RenderAVLayer(*model));
    EXPECT_EQ(copy->layerID(), model->layerID());
    EXPECT_EQ(copy->uiKey(), "title");
    EXPECT_EQ(copy->linkedLayerID(), "ze_parent");
    EXPECT_EQ(copy->stretch(), 2.0);
    EXPECT_EQ(copy->layerFlags(), model->layerFlags());
    ASSERT_EQ(copy->effects().size(), 2u);
    // Both layers delete the effects they list, so a shared pointer would be deleted twice. The
    // type checks that follow also fix the order, and the parent check shows that each clone is
    // bound to the copy.
    EXPECT_NE(copy->effects()[0], model->effects()[0]);
    EXPECT_NE(dynamic_cast<InvertTestEffect*>(copy->effects()[0]), nullptr);
    EXPECT_NE(dynamic_cast<GrowTestEffect*>(copy->effects()[1]), nullptr);
    EXPECT_EQ(copy->effects()[0]->parent(), copy);
    EXPECT_EQ(copy->effects()[0]->defineVersion(), 3.0f);
    EXPECT_NE(
        copy->effects()[0]->streamGroup()->getKeyframeStreamByMatchName("TL_Test_Invert-0001"),
        nullptr);
    // The copy has streams of its own.
    EXPECT_NE(copy->transformManager(), model->transformManager());
    // position() reads the values of the last evaluation, so the copy is evaluated first to show
    // what its own streams hold.
    copy->transformManager()->prepareForTime(TimeUnit());
    EXPECT_EQ(copy->position(), Vec3T<float>(10.0f, 20.0f, 0.0f));
    copy->setPosition(Vec3T<float>(1.0f, 1.0f, 1.0f));
    // Evaluating the model again would bring out (1, 1, 1) if the two layers shared a position
    // stream.
    model->transformManager()->prepareForTime(TimeUnit());
    EXPECT_EQ(model->position(), Vec3T<float>(10.0f, 20.0f, 0.0f));
}

TEST(LayerBase, EffectWithoutCloneIsLeftOutOfTheCopy) {
    LayerTestTree tree(1920, 1080);
    RenderAVLayer* model = tree.add(new RenderAVLayer(&tree.root()));
    // Registered nowhere under this name.
    model->addEffect(new QuadTestEffect(model, "TL_Test_Unregistered", ""));
    model->addEffect(new InvertTestEffect(model));
    RenderAVLayer* copy = tree.add(new RenderAVLayer(*model));
    // The effect that cannot be cloned leaves no empty entry, so indices shift: the invert effect
    // is at 1 in the model and at 0 in the copy.
    ASSERT_EQ(copy->effects().size(), 1u);
    EXPECT_EQ(copy->effects()[0]->matchName(), "TL_Test_Invert");
}

TEST(LayerBase, TransformShortcutsConvertFactors) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* layer = tree.add(new RenderNullLayer(&tree.root()));
    // The layer's shortcuts take factors while the transform streams hold percentages: 0.5 is
    // stored as 50 and read back as 0.5, and an alpha of 0.25 is stored as 25.
    layer->setScale(Vec3T<float>(0.5f, 0.5f, 1.0f));
    EXPECT_EQ(layer->transformManager()->currentScale(), Vec3T<float>(50.0f, 50.0f, 100.0f));
    EXPECT_EQ(layer->scale(), Vec3T<float>(0.5f, 0.5f, 1.0f));
    layer->setAlpha(0.25f);
    EXPECT_FLOAT_EQ(layer->transformManager()->currentOpacity(), 25.0f);
    EXPECT_FLOAT_EQ(layer->alpha(), 0.25f);
    // The defaults survive an evaluation: the setters write the stream defaults.
    layer->transformManager()->prepareForTime(TimeUnit(3.0, 30.0));
    EXPECT_FLOAT_EQ(layer->getCurrentAlpha(), 0.25f);
    EXPECT_EQ(layer->scale(), Vec3T<float>(0.5f, 0.5f, 1.0f));
}

TEST(LayerBase, OpacityOfCollapsedOwnersMultiplies) {
    LayerTestTree tree(1920, 1080);
    auto* inner = new RenderComp(&tree.root(), 400, 300, 30, "inner");
    RenderAVLayer* owner = tree.add(new RenderAVLayer(&tree.root()));
    owner->setAlpha(0.5f);
    RenderLayer* layer = new RenderNullLayer(inner);
    inner->addLayer(layer, false, GroupContent);
    layer->setAlpha(0.5f);
    // The owner is the layer that currently shows the composition, and the link by which the
    // layers inside reach its opacity and its composition.
    inner->setCurrentOwner(owner);
    EXPECT_FLOAT_EQ(layer->getCurrentAlpha(), 0.5f);  // owner not collapsed
    owner->addLayerFlags(RenderLayer::kFlagCollapse);
    // A collapsed owner passes its opacity on to the layers inside: 0.5 x 0.5 = 0.25.
    EXPECT_FLOAT_EQ(layer->getCurrentAlpha(), 0.25f);
    EXPECT_EQ(inner->realRenderComp(), &tree.root());
    // The inner composition draws at the size of the one that shows it.
    EXPECT_EQ(inner->width(false), 1920);
    // compWidth keeps the composition's own size whatever shows it, while width follows the owner
    // once that is collapsed.
    EXPECT_EQ(inner->compWidth(false), 400);
}

// Template data may link layers to themselves or in a loop: each counts as having no parent,
// the walk ends, and the problem is reported once per layer.
TEST(LayerBase, ParentLinkCyclesCountAsNoParent) {
    LayerTestTree tree(1920, 1080);
    RenderLayer* a = tree.add(new RenderNullLayer(&tree.root()));
    RenderLayer* b = tree.add(new RenderNullLayer(&tree.root()));
    RenderLayer* self = tree.add(new RenderNullLayer(&tree.root()));
    a->setPosition(Vec3T<float>(10.0f, 0.0f, 0.0f));
    b->setPosition(Vec3T<float>(0.0f, 20.0f, 0.0f));
    self->setPosition(Vec3T<float>(5.0f, 5.0f, 0.0f));
    a->setLinkedLayerID(b->layerID());
    b->setLinkedLayerID(a->layerID());
    self->setLinkedLayerID(self->layerID());

    std::string log = CapturedStdout([&] {
        // The rounds repeat the same walks so that the counts after the loop can tell one report
        // per layer from one report per call.
        for (int i = 0; i < 3; ++i) {
            const Mat4T<float> world = a->getCurrentWorldAETransform(false);
            // b's own matrix x a's own matrix: the link from b back to a is dropped.
            EXPECT_EQ(world.mult(Vec3T<float>()), Vec3T<float>(10.0f, 20.0f, 0.0f));
            const Mat4T<float> timed = a->getWorldAETransformNoCollapse(TimeUnit(), false);
            EXPECT_EQ(timed.mult(Vec3T<float>()), Vec3T<float>(10.0f, 20.0f, 0.0f));
            EXPECT_EQ(self->getCurrentWorldAETransform(false).mult(Vec3T<float>()),
                      Vec3T<float>(5.0f, 5.0f, 0.0f));
            EXPECT_EQ(self->linkedLayer(), nullptr);
            // No value is compared: the call has to return in spite of the self link, and must not
            // add a second report.
            self->getWorldTransform3d(TimeUnit());
        }
    });
    // Walks start from a twice in each of the three rounds and never from b, so the pair yields a
    // single report.
    EXPECT_EQ(CountOccurrences(log, "loops back"), 1u);
    EXPECT_EQ(CountOccurrences(log, "linked to itself"), 1u);
}

TEST(LayerBase, CompositionShownInsideItselfIsDrawnAsItsOwn) {
    LayerTestTree tree(1920, 1080);
    auto* comp = new RenderComp(&tree.root(), 400, 300, 30, "loop");
    auto* owner = new RenderAVLayer(comp);
    comp->addLayer(owner, false, GroupContent);
    owner->addLayerFlags(RenderLayer::kFlagCollapse);
    owner->setAlpha(0.5f);
    comp->setCurrentOwner(owner);  // the composition shows itself, collapsed
    // The climb through collapsed owners comes straight back to where it began, so it stops at the
    // composition itself and does not go on to the root.
    EXPECT_EQ(comp->realRenderComp(), comp);
    // The owner would multiply in its own opacity again and again: the loop counts as no owner.
    EXPECT_FLOAT_EQ(owner->getCurrentAlpha(), 0.5f);
    // Only the return matters here: a walk that kept following the owner would never end.
    owner->getCurrentWorldAETransform(true);
}

TEST(LayerBase, LayerAndCameraBookkeepingOfTheComposition) {
    LayerTestTree tree(1920, 1080);
    auto* camera = tree.add(new RenderCameraLayer(&tree.root()));
    // Gives the camera a span that covers the time of 1 second prepared below, so that it can be
    // chosen as the current one.
    camera->setLayerDuration(TimeUnit(10.0, 30.0));
    auto* light = tree.add(new RenderLightLayer(&tree.root(), RenderLightLayer::kLightTypeAmbient));
    EXPECT_EQ(tree->cameras().size(), 1u);
    ASSERT_EQ(tree->lightLayers().size(), 1u);
    EXPECT_EQ(tree->lightLayers()[0], light);
    // The current camera is chosen while a time is prepared, so this has to come before the two
    // reads.
    tree->prepareDataForTime(TimeUnit(1.0, 30.0));
    EXPECT_EQ(tree->currentCamera(), camera);
    EXPECT_EQ(tree->cameraLayer(), camera);
    // A camera that leaves is never drawn with again.
    EXPECT_TRUE(tree->removeLayer(camera));
    EXPECT_TRUE(tree->cameras().empty());
    // currentCamera can be null, whereas cameraLayer falls back to the default camera.
    EXPECT_EQ(tree->currentCamera(), nullptr);
    EXPECT_NE(tree->cameraLayer(), camera);  // the default camera takes over
    // Removal hands the camera back to the caller. It is deleted after the last comparison, so no
    // newer object can have taken its address and match by chance.
    delete camera;
}
