// The render manager: validity, time stepping, the registries and their faults, the decode
// cache's frame announcements, watermarks and the items not drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/AudioTrackManager.h"
#include "CompositionFixture.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/CodecScratch.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

// Exercises the render manager as the owner of compositions, sources and layers, and as the one
// that steps the clock and draws. Most tests build a tree through the fixture, change it by key or
// by pointer, and then check both the registry and the drawn pixels. Where settings matter, a test
// builds a Config and a manager of its own, because the settings are copied when the manager is
// made and must be set before that. Two probing classes look themselves up while being destroyed,
// which shows in what state a removal leaves the registry.
class RenderManagerTest : public CompositionTest {};

// A composition whose destructor looks into the registry, as a destructor may.
class ProbingComp : public RenderComp {
public:
    // The base constructor registers the composition under its name, so a bare new is enough to
    // make it known to the manager. The flag belongs to the caller and must outlive this object,
    // as the destructor writes to it.
    ProbingComp(RenderComp* parent, const std::string& name, bool* lookedUp)
        : RenderComp(parent, name), mLookedUp(lookedUp) {}
    // The base part still exists while this body runs, so manager() and name() can be used. The
    // flag becomes true only if the name is already gone from the registry. A removal that deleted
    // while holding the registry's lock could hang in this lookup.
    ~ProbingComp() override { *mLookedUp = manager()->comp(name()) == nullptr; }

private:
    bool* mLookedUp;
};

class ProbingSource : public AVSource {
public:
    ProbingSource(const std::string& key, RenderManager* manager, bool* lookedUp)
        : AVSource(key, manager, ColorT<float>(1, 1, 1, 1), 2, 2), mLookedUp(lookedUp) {}
    // Same probe for sources, by key: the entry must be gone before the object is destroyed.
    ~ProbingSource() override { *mLookedUp = manager()->source(key()) == nullptr; }

private:
    bool* mLookedUp;
};

}  // namespace

TEST_F(RenderManagerTest, InvalidTreeDrawsAndMakesNothing) {
    // A width of 0 is what makes the tree invalid; the other values are usable.
    Config config(0, 100, 30.0, 30, "main", TemplateTypeBlank);
    RenderManager manager(&config, false, 0, -1);
    EXPECT_FALSE(manager.valid());
    // Reporting the end at once lets a loop that steps until the end finish without drawing
    // anything.
    EXPECT_TRUE(manager.isComeToEnd());
    EXPECT_FALSE(manager.stepForward());
    EXPECT_FALSE(manager.stepBackward());
    manager.draw();
    EXPECT_EQ(manager.getDestination(), nullptr);
    // An empty key is the sign of failure for both kinds of creation, so callers must check it
    // before looking the key up.
    EXPECT_EQ(manager.createSolidSource({1, 1, 1, 1}, 2, 2, "s", ""), "");
    EXPECT_EQ(manager.createPreComp(2, 2, 2, 30.0, "p"), "");
    EXPECT_EQ(manager.glContext(), nullptr);
    int handle = 0;
    // The context is stored and returned as a plain pointer, so the address of any local variable
    // serves here.
    manager.setGLContext(&handle);
    EXPECT_EQ(manager.glContext(), &handle);

    // Replacing on an invalid tree changes nothing and deletes nothing: both stay the caller's.
    auto* oldSource = new AVSource("old", &manager, ColorT<float>(1, 0, 0, 1), 2, 2);
    auto* newSource = new AVSource("new", &manager, ColorT<float>(0, 1, 0, 1), 2, 2);
    manager.replaceAVSource(oldSource, newSource);
    EXPECT_EQ(oldSource->key(), "old");
    EXPECT_EQ(newSource->key(), "new");
    // Both deletes are right only because the refused replacement took over neither source; in a
    // valid tree the new one would go on under the old key.
    delete oldSource;
    delete newSource;
}

TEST_F(RenderManagerTest, SteppingStopsAtBothEnds) {
    makeTree(4, 4, 10.0, 10);
    // The cast selects the constructor that counts frames; a double would be read as seconds.
    // Frame 8 is the last but one of ten.
    mManager->setCurrentCompTime(TimeUnit(static_cast<int64_t>(8), 10.0));
    EXPECT_FALSE(mManager->isComeToEnd());
    EXPECT_TRUE(mManager->stepForward());
    EXPECT_EQ(mManager->currentLocalTime().frame(), 9);
    EXPECT_TRUE(mManager->isComeToEnd());
    // A refused step must leave the clock alone: it stays at frame 9 and does not run to 10 or
    // wrap to 0.
    EXPECT_FALSE(mManager->stepForward());
    EXPECT_EQ(mManager->currentLocalTime().frame(), 9);
    mManager->setCurrentCompTime(TimeUnit(static_cast<int64_t>(0), 10.0));
    EXPECT_FALSE(mManager->stepBackward());
    EXPECT_EQ(mManager->currentLocalTime().frame(), 0);
}

TEST_F(RenderManagerTest, ScaledSizeFollowsTheResolutionRatio) {
    // The ratio of 0.5 halves both sides when the scaled size is asked for: 1080 becomes 540 and
    // 1920 becomes 960. Passing false gives the size of the template.
    makeTree(1080, 1920, 30.0, 1, {0, 0, 0, 0}, 0.5f);
    EXPECT_EQ(mManager->compWidth(false), 1080);
    EXPECT_EQ(mManager->width(true), 540);
    EXPECT_EQ(mManager->compHeight(true), 960);
}

TEST_F(RenderManagerTest, AudioManagerFollowsTheAudioSwitch) {
    Config withAudio(64, 64, 30.0, 1, "test", TemplateTypeBlank);
    RenderManager on(&withAudio, false, 0, -1);
    auto first = on.audioManager();
    ASSERT_NE(first, nullptr);
    // Repeated calls return the same manager, so its users share one set of tracks.
    EXPECT_EQ(on.audioManager(), first);

    Config silent(64, 64, 30.0, 1, "test", TemplateTypeBlank);
    // The switch has to be set before the manager below is constructed, as that is when the
    // settings are copied.
    silent.getSettings()->enableAudio(false);
    RenderManager off(&silent, false, 0, -1);
    EXPECT_EQ(off.audioManager(), nullptr);
    // Asked a second time on purpose: the first null must not lead to a manager being made later.
    EXPECT_EQ(off.audioManager(), nullptr);

    // The tree keeps the copy it took: later changes to the template's settings do not reach it.
    silent.getSettings()->enableAudio(true);
    EXPECT_EQ(off.audioManager(), nullptr);
    EXPECT_FALSE(off.renderSettings()->audioEnabled());
}

TEST_F(RenderManagerTest, TakenKeysAreRefusedBeforeAnythingIsMade) {
    makeTree(4, 4, 10.0, 10);
    ASSERT_EQ(mManager->createSolidSource({1, 0, 0, 1}, 2, 2, "key", ""), "key");
    AVSource* first = mManager->source("key");
    // The other colour is no reason to replace the source: the call gives an empty key, and the
    // pointer fetched before is still the registered one.
    EXPECT_EQ(mManager->createSolidSource({0, 1, 0, 1}, 2, 2, "key", ""), "");
    EXPECT_EQ(mManager->source("key"), first);
    EXPECT_EQ(mManager->createAVFileSource("/nowhere.png", "key", 0, "", true), "");
    ASSERT_EQ(mManager->createPreComp(4, 4, 10, 10.0, "comp"), "comp");
    RenderComp* comp = mManager->comp("comp");
    EXPECT_EQ(mManager->createPreComp(8, 8, 10, 10.0, "comp"), "");
    EXPECT_EQ(mManager->comp("comp"), comp);
    // A source constructed directly under a taken key stays its maker's.
    auto* stray = new AVSource("key", mManager.get(), ColorT<float>(0, 0, 1, 1), 2, 2);
    EXPECT_FALSE(stray->registered());
    EXPECT_TRUE(first->registered());
    delete stray;
    EXPECT_EQ(mManager->duplicateSource("unknown"), "");
    EXPECT_EQ(mManager->duplicateComp("unknown"), "");
    // createPreComp counts the length at the rate it is given.
    EXPECT_EQ(comp->durationFrame(), 10);
    // Ten frames at 10 fps make 1.0 s.
    EXPECT_DOUBLE_EQ(comp->duration(), 1.0);
}

TEST_F(RenderManagerTest, RemovalDeletesOutsideTheRegistryLock) {
    makeTree(4, 4, 10.0, 10);
    // Both flags start as false, so true proves two things at once: the destructor ran, and its
    // lookup found nothing.
    bool compGone = false, sourceGone = false;
    // The results of new are dropped because the objects register themselves; from then on the
    // removals below are what deletes them.
    new ProbingComp(mManager.get(), "probe", &compGone);
    new ProbingSource("probeSource", mManager.get(), &sourceGone);
    ASSERT_NE(mManager->comp("probe"), nullptr);
    ASSERT_NE(mManager->source("probeSource"), nullptr);
    mManager->removeComp("probe", true);
    mManager->removeSource("probeSource", true);
    EXPECT_TRUE(compGone);
    EXPECT_TRUE(sourceGone);
    mManager->removeSource("", true);  // nothing
}

TEST_F(RenderManagerTest, ReplacingHandsTheKeyAndUsersOver) {
    makeTree(4, 4, 10.0, 10);
    AVSource* red = solid({1, 0, 0, 1}, 4, 4);
    // Both keys are copied before the replacement, since green's key changes there and red should
    // not be read afterwards.
    const std::string key = red->key();
    RenderAVLayer* layer = mManager->addAVLayer(red);
    AVSource* green = solid({0, 1, 0, 1}, 4, 4);
    const std::string greenKey = green->key();
    mManager->replaceAVSource(red, green);
    EXPECT_EQ(mManager->source(key), green);
    EXPECT_EQ(green->key(), key);
    // Green moves to red's key instead of being known under two, so its former key finds nothing.
    EXPECT_EQ(mManager->source(greenKey), nullptr);
    // The layer was never touched here; it follows because the source it uses by key is now green.
    EXPECT_EQ(layer->layerSource(), green);
    EXPECT_TRUE(PixelNear(at(drawAt(0.0), 1, 1), {0, 255, 0, 255}, 0));
}

TEST_F(RenderManagerTest, ClearingUnusedSourcesFollowsCompositions) {
    makeTree(4, 4, 10.0, 10);
    RenderComp* inner = mManager->comp(mManager->createPreComp(4, 4, 10, 10.0, "inner"));
    AVSource* a = solid({1, 0, 0, 1}, 2, 2);
    AVSource* b = solid({0, 1, 0, 1}, 2, 2);
    inner->addAVLayer(a);
    inner->addAVLayer(b);
    const std::string aKey = a->key(), bKey = b->key();
    // No layer shows this source, so the composition behind it counts as unused, although it has
    // layers of its own.
    mManager->createCompSource(inner, "innerSource", "");
    AVSource* used = solid({0, 0, 1, 1}, 2, 2);
    mManager->addAVLayer(used);
    // One call has to follow the whole chain: the unused source goes, then the composition it
    // shows, then the two solids used by that composition alone. Checking by copied keys avoids
    // touching the deleted sources.
    mManager->clearUnusedSource(true);
    EXPECT_EQ(mManager->source("innerSource"), nullptr);
    EXPECT_EQ(mManager->comp("inner"), nullptr);
    EXPECT_EQ(mManager->source(aKey), nullptr);
    EXPECT_EQ(mManager->source(bKey), nullptr);
    EXPECT_EQ(mManager->source(used->key()), used);
}

TEST_F(RenderManagerTest, RedrawAllAndTheDecodeCacheFrames) {
    makeTree(4, 4, 10.0, 3);
    RenderComp* a = mManager->comp(mManager->createPreComp(4, 4, 3, 10.0, "a"));
    RenderComp* b = mManager->comp(mManager->createPreComp(4, 4, 3, 10.0, "b"));
    a->setUIKey("shared");
    b->setUIKey("shared");
    std::vector<RenderComp*> found;
    mManager->getCompForUIKey("shared", found);
    EXPECT_EQ(found, (std::vector<RenderComp*>{a, b}));
    // Both marks are cleared first, so a dirty mark seen later can only come from the draw calls.
    a->markContentDirty(false);
    b->markContentDirty(false);
    mManager->draw(false);
    EXPECT_FALSE(a->isContentDirty());
    // Drawing with true marks every composition in the registry, even these two, which no layer
    // shows.
    mManager->draw(true);
    EXPECT_TRUE(a->isContentDirty());
    EXPECT_TRUE(b->isContentDirty());

    mManager->createSourceManager();
    EXPECT_EQ(mManager->sourceManager(), nullptr);  // caching is off by default
    Config config(4, 4, 10.0, 3, "main", TemplateTypeBlank);
    config.getSettings()->enableSourceCache(true);
    RenderManager cached(&config, false, 0, -1);
    // Creating and starting are separate steps: the cache manager must exist before
    // startSourceManager, which sets it off at frame 0.
    cached.createSourceManager();
    ASSERT_NE(cached.sourceManager(), nullptr);
    cached.startSourceManager();
    EXPECT_EQ(cached.sourceManager()->frameIndex(), 0);
    cached.draw();
    EXPECT_EQ(cached.sourceManager()->frameIndex(), 1);  // the next frame, announced after drawing
    cached.setCurrentCompTime(TimeUnit(static_cast<int64_t>(2), 10.0));
    cached.draw();
    EXPECT_EQ(cached.sourceManager()->frameIndex(), 2);  // the last frame: nothing after it
}

TEST_F(RenderManagerTest, WatermarkLiesOverTheTemplateUntilRemoved) {
    CodecScratch scratch;
    makeTree(8, 8, 10.0, 20);
    mManager->addSolid({0, 0, 1, 1}, "content", 8, 8);
    const std::string path = WriteSolidPng(scratch.path("mark.png"), 2, 2, {255, 255, 0, 255});
    // Waiting takes the draw lock and signal(1) gives it back, so a draw that uses this lock
    // cannot come in while layers and sources change. Each wait needs its signal.
    mManager->drawLock().wait();
    const std::string id = mManager->addWatermark(path, {5, 1}, {0.0f, 0.0005f}, {1, 1});
    mManager->drawLock().signal(1);
    ASSERT_FALSE(id.empty());
    RenderLayer* mark = mManager->layers().back();
    EXPECT_EQ(mManager->layerGroup(mark->layerID()), GroupWatermark);
    // The second time value of 0.0005 is too short to serve as a length, so the mark runs for the
    // whole composition: 20 frames at 10 fps are 2.0 s.
    EXPECT_DOUBLE_EQ(mark->layerDuration().seconds(), 2.0);
    EXPECT_EQ(mManager->source(id)->sourceExtraAttribute().loop, 1);
    std::vector<Rgba8> out = drawAt(1.5);
    // The 2 x 2 mark placed at (5, 1) covers columns 5 and 6 and rows 1 and 2. Column 4 lies just
    // outside and keeps the blue of the content.
    EXPECT_TRUE(PixelNear(at(out, 5, 1), {255, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 6, 2), {255, 255, 0, 255}, 0));
    EXPECT_TRUE(PixelNear(at(out, 4, 1), {0, 0, 255, 255}, 0));

    mManager->drawLock().wait();
    // An unknown id must change nothing, so the mark is still the topmost layer.
    mManager->removeWatermark("unknown");
    EXPECT_EQ(mManager->layers().back(), mark);
    mManager->removeWatermark(id);
    mManager->drawLock().signal(1);
    // Removal takes the source away together with its layer, leaving the blue solid as the one
    // layer.
    EXPECT_EQ(mManager->source(id), nullptr);
    EXPECT_EQ(mManager->layerCount(), 1u);
    EXPECT_TRUE(PixelNear(at(drawAt(1.5), 5, 1), {0, 0, 255, 255}, 0));
}

TEST_F(RenderManagerTest, WatermarkTimingAndSequences) {
    CodecScratch scratch;
    makeTree(8, 8, 10.0, 50);
    const std::string a = WriteSolidPng(scratch.path("a.png"), 2, 2, {255, 0, 0, 255});
    const std::string b = WriteSolidPng(scratch.path("b.png"), 2, 2, {0, 255, 0, 255});
    // An empty list gives an empty id and adds no layer, so there is nothing to undo.
    EXPECT_EQ(mManager->addWatermark(std::vector<std::string>{}, {0, 0}, {0, 1}, {1, 1}), "");
    EXPECT_EQ(mManager->layerCount(), 0u);
    const std::string id = mManager->addWatermark({a, b}, {0, 0}, {-2.0f, 3.0f}, {2, 2});
    EXPECT_EQ(mManager->source(id)->fileType(), kAVFileTypeImageSequence);
    RenderLayer* mark = mManager->layers().back();
    // The start of -2.0 is raised to 0, but the length still comes out as 3.0 s; it is not cut
    // short by the two seconds before the start.
    EXPECT_DOUBLE_EQ(mark->layerInPoint().seconds(), 0.0);
    EXPECT_NEAR(mark->layerDuration().seconds(), 3.0, 1e-6);
    EXPECT_FLOAT_EQ(mark->scale().x, 2.0f);
}

TEST_F(RenderManagerTest, FinalPassLaysTheBackgroundAndFillsACustomOutput) {
    // No layers, no background: the picture is the tree's transparent placeholder.
    makeTree(4, 2, 10.0, 10);
    drawAt(0.0);
    // Comparing ids and not pixels shows that the placeholder itself is handed out and no empty
    // picture was drawn.
    EXPECT_EQ(mManager->getOutputTexture()->id,
              mManager->glGlobalSettings()->mTransparentTexture.id);
    // An opaque background colour: the final pass lays the (empty) picture over it.
    makeTree(4, 2, 10.0, 10, {0, 1, 0, 1});
    EXPECT_TRUE(PixelNear(at(drawAt(0.0), 1, 1), {0, 255, 0, 255}, 0));

    // The exporter's form: a texture of its own as output, rows stored top first (flip true).
    auto target = MakeTargetTexture(4, 2);
    Config config(4, 2, 10.0, 10, "main", Tolvane::Core::TemplateTypeBlank);
    config.setBackgroundColor({0, 0, 0, 0});
    // The exporter draws into the target by its GL name. The target is declared first and is
    // therefore destroyed after the manager that uses it.
    RenderManager exporter(&config, mGL->context(), true, target->id, -1);
    RenderAVLayer* top = exporter.addSolid({1, 0, 0, 1}, "top", 4, 1);
    // The position is the centre of the solid: a 4 x 1 solid centred at (2, 0.5) fills columns 0
    // to 3 of row 0.
    top->setPosition(Vec3T<float>(2, 0.5f, 0));  // the top row
    exporter.draw();
    const std::vector<Rgba8> rows = ReadTexture(*target);  // GL order: first row read first
    EXPECT_TRUE(PixelNear(rows[0], {255, 0, 0, 255}, 0));  // the picture's top row comes first
    // With four pixels per row, index 4 is the first pixel of the second row, which stays
    // transparent because the background has alpha 0.
    EXPECT_TRUE(PixelNear(rows[4], {0, 0, 0, 0}, 0));
    EXPECT_EQ(exporter.getOutputTexture()->id, target->id);
}

// An item a bound leaves out of a frame joins the items not drawn by its layer and itself, once
// however often it is noted, after the kinds read but not drawn; the listener hears of each new
// one as it is noted, and of none after it is taken away.
TEST_F(RenderManagerTest, ItemsLeftOutAreListedWithTheirLayer) {
    makeTree(4, 4, 10.0, 10);
    RenderAVLayer* layer = mManager->addSolid({1, 0, 0, 1}, "red", 4, 4);
    ASSERT_NE(layer, nullptr);
    layer->setLayerId("7");
    std::vector<std::string> heard;
    // The lambda refers to a local vector, while the manager belongs to the fixture and outlives
    // this function; the listener must not be called after the vector is gone.
    mManager->setUndrawnItemListener([&heard](const std::string& item) { heard.push_back(item); });
    // Noted on the manager directly, an item has no layer prefix; noted through a layer, it is
    // preceded by that layer's id.
    mManager->noteUndrawnItem("trim paths");
    layer->noteNotDrawn("fill over 256 paths");
    layer->noteNotDrawn("fill over 256 paths");
    layer->noteNotDrawn("masks");
    const std::vector<std::string> listed = {"trim paths", "layer 7: fill over 256 paths",
                                             "layer 7: masks"};
    EXPECT_EQ(mManager->undrawnItems(), listed);
    EXPECT_EQ(heard, listed);
    mManager->setUndrawnItemListener(nullptr);
    layer->noteNotDrawn("stroke over 1 path");
    // Taking the listener away ends the calls but not the list: the fourth item is still recorded,
    // while the count heard stays at 3.
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_EQ(mManager->undrawnItems().back(), "layer 7: stroke over 1 path");
}
