// Dynamic compositions: the source compositions a segment finds, the files it hands out, the
// copies the render manager makes of each role, and the inset arithmetic of StretchInfo.
#include <gtest/gtest.h>

#include "Render/Foundation/Unique.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Dynamic/DynamicEntranceComp.h"
#include "Render/Tree/Dynamic/DynamicExitComp.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/StretchInfo.h"
#include "ThreeDFixture.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class DynamicCompTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        makeTree(100, 100);
    }

    // A user-media composition with one solid layer to show the file.
    DynamicSourceComp* sourceComp() {
        auto* comp = new DynamicSourceComp(mManager.get(), 100, 100, 30, Unique::GenerateID());
        comp->addSolid({1, 1, 1, 1}, "", 100, 100);
        return comp;
    }

    // A layer of comp showing shown.
    RenderAVLayer* show(RenderComp* comp, RenderComp* shown) {
        const std::string id = mManager->createCompSource(shown, Unique::GenerateID(), "");
        return comp->addAVLayer(mManager->source(id));
    }

    // Another layer of comp showing the same composition source as layer.
    static RenderAVLayer* showAgain(RenderComp* comp, RenderAVLayer* layer) {
        return comp->addAVLayer(layer->boundSource());
    }

    static ZeReplaceableAssetInfo file(const std::string& path) {
        ZeReplaceableAssetInfo info;
        info.path = path;
        return info;
    }
};

}  // namespace

TEST_F(DynamicCompTest, ASegmentListsEachSourceCompositionOnceWithItsFirstLayer) {
    auto* segment = new DynamicSegmentComp(mManager.get(), "segment");
    EXPECT_EQ(segment->dynamicElement(), kDynamicElementSegment);
    EXPECT_TRUE(segment->isDynamic());
    DynamicSourceComp* a = sourceComp();
    DynamicSourceComp* b = sourceComp();
    RenderAVLayer* firstA = show(segment, a);
    showAgain(segment, firstA);
    // A plain precomposition holding b: dug into.
    auto* plain = new RenderComp(mManager.get(), 100, 100, 30, "plain");
    RenderAVLayer* layerB = show(plain, b);
    show(segment, plain);
    // A source composition is never searched inside.
    DynamicSourceComp* hidden = sourceComp();
    show(a, hidden);

    segment->loadSourceComps();
    EXPECT_EQ(segment->replaceableSourceCount(), 2u);
    EXPECT_EQ(segment->getSources(), (std::vector<DynamicSourceComp*>{a, b}));
    EXPECT_EQ(segment->sourceLayers(), (std::vector<RenderAVLayer*>{firstA, layerB}));
}

TEST_F(DynamicCompTest, ANestedSegmentsSourcesAreListedToo) {
    auto* outer = new DynamicSegmentComp(mManager.get(), "outer");
    auto* inner = new DynamicSegmentComp(mManager.get(), "inner");
    DynamicSourceComp* a = sourceComp();
    DynamicSourceComp* b = sourceComp();
    show(outer, a);
    show(inner, b);
    show(outer, inner);
    outer->loadSourceComps();
    EXPECT_EQ(outer->getSources(), (std::vector<DynamicSourceComp*>{a, b}));
}

TEST_F(DynamicCompTest, FilesGoToTheSourcesInOrderAndExtraFilesAreNotUsed) {
    auto* segment = new DynamicSegmentComp(mManager.get(), "segment");
    DynamicSourceComp* a = sourceComp();
    DynamicSourceComp* b = sourceComp();
    RenderAVLayer* layerA = show(segment, a);
    RenderAVLayer* layerB = show(segment, b);
    segment->loadSourceComps();

    std::vector<RenderAVLayer*> out;
    // Too few files: nothing changes, the layer list is sized to the files.
    segment->setReplaceableFiles({file("one.png")}, &out);
    EXPECT_EQ(out, std::vector<RenderAVLayer*>{nullptr});
    EXPECT_EQ(a->sourceFile(), "");

    segment->setReplaceableFiles({file("one.png"), file("two.png"), file("three.png")}, &out);
    EXPECT_EQ(a->sourceFile(), "one.png");
    EXPECT_EQ(b->sourceFile(), "two.png");
    EXPECT_EQ(out, (std::vector<RenderAVLayer*>{layerA, layerB, nullptr}));
    // The file's layer inside the source composition shows a source of that file.
    RenderAVLayer* target = dynamic_cast<RenderAVLayer*>(a->layers().front());
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->boundSource(), nullptr);
    EXPECT_EQ(target->boundSource()->mainFile(), "one.png");

    EXPECT_EQ(segment->getSourceForFile("two.png"), b);
    EXPECT_EQ(segment->getSourceForFile(""), nullptr);
    EXPECT_EQ(segment->getLayerForFile("one.png"), layerA);
    EXPECT_EQ(segment->getLayerForFile("none.png"), nullptr);
    std::vector<DynamicSourceComp*> sources;
    segment->getSourcesForFile("two.png", sources);
    EXPECT_EQ(sources, std::vector<DynamicSourceComp*>{b});
    std::vector<RenderAVLayer*> users;
    segment->getLayerForFile("one.png", users);
    EXPECT_EQ(users, std::vector<RenderAVLayer*>{layerA});
}

TEST_F(DynamicCompTest, CopiesKeepRoleTimingStyleAndFindTheirOwnSources) {
    auto* entrance = new DynamicEntranceComp(mManager.get(), "entrance");
    entrance->setEntranceDuration(-12);
    entrance->setDynamicStyle(kDynamicStyleBeneath);
    DynamicSourceComp* a = sourceComp();
    show(entrance, a);
    entrance->loadSourceComps();

    auto* copy = new DynamicEntranceComp(*entrance);
    EXPECT_EQ(copy->dynamicElement(), kDynamicElementEntrance);
    EXPECT_EQ(copy->entranceDuration(), -12);
    EXPECT_EQ(copy->getDynamicStyle(), kDynamicStyleBeneath);

    // The render manager's duplicate with reused sources keeps the class: an entrance that can
    // still hand out files, with a source composition of its own.
    std::map<std::string, std::string> sourceIds;
    const std::string name = mManager->duplicateCompWithReusedSource(entrance, sourceIds);
    auto* duplicate = dynamic_cast<DynamicEntranceComp*>(mManager->comp(name));
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->entranceDuration(), -12);
    ASSERT_EQ(duplicate->replaceableSourceCount(), 1u);
    EXPECT_NE(duplicate->getSources().front(), a);
    EXPECT_NE(dynamic_cast<DynamicSourceComp*>(duplicate->getSources().front()), nullptr);

    auto* exit = new DynamicExitComp(mManager.get(), "exit");
    EXPECT_EQ(exit->dynamicElement(), kDynamicElementExit);
    auto* background = new DynamicComp(mManager.get(), "background", kDynamicElementBackground);
    const std::string backgroundCopy =
        mManager->duplicateCompWithReusedSource(background, sourceIds);
    auto* copied = dynamic_cast<DynamicComp*>(mManager->comp(backgroundCopy));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->dynamicElement(), kDynamicElementBackground);
}

TEST_F(DynamicCompTest, PlainCopiesKeepTheClassOfTheirRole) {
    // duplicateComp (without reused sources) makes the copy's class from the role: a source
    // composition stays one, a segment stays a segment, any other role is a dynamic composition
    // and a composition without a role stays plain.
    DynamicSourceComp* source = sourceComp();
    source->setFillType(DynamicSourceComp::kFillHeight);
    auto* segment = new DynamicSegmentComp(mManager.get(), "segment");
    segment->setEntranceDuration(-6);
    show(segment, source);
    segment->loadSourceComps();
    auto* foreground = new DynamicComp(mManager.get(), "foreground", kDynamicElementForeground);
    auto* plain = new RenderComp(mManager.get(), "plain");

    auto copyOf = [this](RenderComp* model) {
        RenderComp* copy = mManager->comp(mManager->duplicateComp(model));
        EXPECT_NE(copy, nullptr);
        EXPECT_NE(copy, model);
        return copy;
    };
    auto* sourceCopy = dynamic_cast<DynamicSourceComp*>(copyOf(source));
    ASSERT_NE(sourceCopy, nullptr);
    EXPECT_EQ(sourceCopy->fillType(), DynamicSourceComp::kFillHeight);
    auto* segmentCopy = dynamic_cast<DynamicSegmentComp*>(copyOf(segment));
    ASSERT_NE(segmentCopy, nullptr);
    EXPECT_EQ(segmentCopy->dynamicElement(), kDynamicElementSegment);
    EXPECT_EQ(segmentCopy->entranceDuration(), -6);
    auto* foregroundCopy = dynamic_cast<DynamicComp*>(copyOf(foreground));
    ASSERT_NE(foregroundCopy, nullptr);
    EXPECT_EQ(foregroundCopy->dynamicElement(), kDynamicElementForeground);
    RenderComp* plainCopy = copyOf(plain);
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_EQ(dynamic_cast<DynamicComp*>(plainCopy), nullptr);
}

TEST(StretchInfo, ScaleGrowsByTheDifferenceOfTheInsets) {
    StretchInfo info;
    info.a[0] = 10;
    info.a[1] = 10;
    info.a[2] = 20;
    info.a[3] = 20;
    Vec2T<float> size, offset;
    info.scale(Vec2T<float>(100, 50), size, offset);
    EXPECT_EQ(size, Vec2T<float>(140, 70));
    EXPECT_EQ(offset, Vec2T<float>(20, 10));
}
