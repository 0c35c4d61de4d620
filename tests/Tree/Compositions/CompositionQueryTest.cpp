// Composition queries: UI keys, visibility, hit tests with masks and precompositions, stream
// paths, the source time ranges of media, resizing, and walks over compositions that show
// themselves.
#include <gtest/gtest.h>

#include <map>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/Shape/PLPath.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "ThreeDFixture.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

class CompositionQueryTest : public TreeTest {
protected:
    // Makes a composition, wraps it in a source and shows that source by a new layer in the given
    // composition, or in the main one when none is given. The result is the inside, to be filled
    // with layers; shownBy receives the layer outside, which carries position, span and opacity.
    RenderComp* addPrecomp(int w, int h, RenderAVLayer** shownBy, RenderComp* in = nullptr) {
        const std::string name = mManager->createPreComp(w, h, 300, mFps, Unique::GenerateID());
        RenderComp* comp = mManager->comp(name);
        const std::string id = mManager->createCompSource(comp, Unique::GenerateID(), "");
        *shownBy = (in != nullptr ? in : mManager.get())->addAVLayer(mManager->source(id));
        return comp;
    }

    // Times are in seconds at 30 fps. The start time is where the layer's own time begins and the
    // in point is where it begins to show, so a start of 0 with an in point of 2 skips the first 2
    // s.
    static void setSpan(RenderLayer* layer, double start, double in, double duration) {
        layer->setLayerStartTime(TimeUnit(start, 30.0));
        layer->setLayerInPoint(TimeUnit(in, 30.0));
        layer->setLayerDuration(TimeUnit(duration, 30.0));
    }

    static void expectRange(const TimeData& range, double start, double end, double offset) {
        EXPECT_NEAR(range.start, start, 1e-6);
        EXPECT_NEAR(range.end, end, 1e-6);
        EXPECT_NEAR(range.sourceOffset, offset, 1e-6);
    }
};

}  // namespace

TEST_F(CompositionQueryTest, UIKeysExactPrefixedAndDugOutOfPrecompositions) {
    makeTree(100, 100);
    RenderAVLayer* title = addSolid({1, 0, 0, 1}, 10, 10);
    title->setUIKey("title");
    RenderAVLayer* shownBy = nullptr;
    RenderComp* precomp = addPrecomp(50, 50, &shownBy);
    RenderAVLayer* nested = precomp->addSolid({0, 1, 0, 1}, "", 10, 10);
    nested->setUIKey("title_1");
    RenderAVLayer* after = addSolid({0, 0, 1, 1}, 10, 10);
    after->setUIKey("title");
    // Two near misses: "subtitle" holds the word but not at its start, and "titl" is itself a
    // prefix of the search text.
    addSolid({1, 1, 0, 1}, 10, 10)->setUIKey("subtitle");
    addSolid({1, 1, 1, 1}, 10, 10)->setUIKey("titl");
    addSolid({1, 0, 1, 1}, 10, 10);  // no key

    // Two layers carry this exact key; the one added first is returned.
    EXPECT_EQ(mManager->getLayerByUIKey("title"), title);
    // An empty key finds nothing, although one layer was given no key.
    EXPECT_EQ(mManager->getLayerByUIKey(""), nullptr);

    std::vector<RenderLayer*> found;
    mManager->getLayersWithUIKeyStartWith("title", found);
    // The plain search stays in the main composition, so "title_1" inside the precomposition is
    // left out.
    EXPECT_EQ(found, (std::vector<RenderLayer*>{title, after}));
    found.clear();
    mManager->digLayersWithUIKeyStartWith("title", found);
    // The match inside the precomposition comes after the layer that shows it.
    EXPECT_EQ(found, (std::vector<RenderLayer*>{title, nested, after}));
    found.clear();
    mManager->digLayersByUIKey("title_1", found);
    EXPECT_EQ(found, std::vector<RenderLayer*>{nested});
    found.clear();
    // Every string starts with the empty one, yet an empty prefix matches no layer rather than all
    // of them.
    mManager->digLayersWithUIKeyStartWith("", found);
    EXPECT_TRUE(found.empty());
}

TEST_F(CompositionQueryTest, HitsRunBottomToTopAndHonourMasks) {
    makeTree(100, 100);
    RenderAVLayer* bottom = addSolid({1, 0, 0, 1}, 100, 100);
    RenderAVLayer* middle = addSolid({0, 1, 0, 1}, 40, 40);  // 30..70
    RenderAVLayer* top = addSolid({0, 0, 1, 1}, 40, 40);     // 30..70, masked to 30..50
    auto mask = std::make_shared<MaskPath>();
    // The mask is in the layer's own space, whose origin lies at (30, 30) in the composition:
    // 0..20 there is 30..50 here. The point (40, 40) becomes (10, 10), inside the mask, and (60,
    // 60) becomes (30, 30), outside it.
    mask->setPathData(PLPath::rect(RectT<double>(0, 0, 20, 20)));
    top->maskGroup()->addMask(mask);

    std::vector<RenderAVLayer*> hits;
    mManager->hitPoint(40, 40, hits);
    EXPECT_EQ(hits, (std::vector<RenderAVLayer*>{bottom, middle, top}));
    hits.clear();
    // Outside the top layer's mask the middle layer is the top-most hit.
    mManager->hitPoint(60, 60, hits);
    EXPECT_EQ(hits, (std::vector<RenderAVLayer*>{bottom, middle}));
    hits.clear();
    mManager->hitPoint(10, 10, hits);
    EXPECT_EQ(hits, std::vector<RenderAVLayer*>{bottom});

    // A layer out of its time span is not hit, nor listed as visible.
    setSpan(middle, 0.5, 0.5, 0.5);
    hits.clear();
    mManager->hitPoint(60, 60, hits);
    EXPECT_EQ(hits, std::vector<RenderAVLayer*>{bottom});
    std::vector<RenderAVLayer*> visible;
    // No point is involved here, so the masked top layer is listed whatever part of it the mask
    // leaves.
    mManager->visibleAtCurrentTimeLayers(visible);
    EXPECT_EQ(visible, (std::vector<RenderAVLayer*>{bottom, top}));
}

TEST_F(CompositionQueryTest, HitsGoIntoPrecompositionsWhereTheyLie) {
    makeTree(100, 100);
    RenderAVLayer* shownBy = nullptr;
    // A 50 x 50 precomposition moved to the top-left quarter: its origin at (0, 0).
    RenderComp* precomp = addPrecomp(50, 50, &shownBy);
    // Centred at (25, 25), the 50 x 50 layer covers 0..50, so a point has the same coordinates
    // inside the precomposition as outside.
    shownBy->setPosition(Vec3T<float>(25, 25, 0));
    shownBy->setAlpha(0.5f);
    // 10 x 10 at the precomposition's centre: 20..30 in both.
    RenderAVLayer* inner = precomp->addSolid({1, 0, 0, 1}, "", 10, 10);

    std::vector<RenderAVLayer*> hits;
    mManager->hitPoint(25, 25, hits);
    EXPECT_EQ(hits, (std::vector<RenderAVLayer*>{shownBy, inner}));
    hits.clear();
    mManager->hitPoint(45, 45, hits);
    // The point is outside the inner solid's 20..30 but within the precomposition's rectangle: the
    // showing layer is hit even where nothing inside it is.
    EXPECT_EQ(hits, std::vector<RenderAVLayer*>{shownBy});

    std::vector<RenderAVLayer*> path;
    std::vector<std::vector<Vec2T<float>>> corners;
    std::vector<float> depths;
    std::vector<std::vector<RenderAVLayer*>> paths;
    hits.clear();
    // This form also fills lists parallel to hits, so entry i of each belongs to hits[i]. A path
    // names the layers gone through to reach the hit: none for shownBy, shownBy for inner. The
    // path passed in is empty again afterwards.
    mManager->hitPoint(path, 25, 25, hits, corners, depths, paths);
    ASSERT_EQ(hits, (std::vector<RenderAVLayer*>{shownBy, inner}));
    EXPECT_TRUE(path.empty());
    EXPECT_TRUE(paths[0].empty());
    EXPECT_EQ(paths[1], std::vector<RenderAVLayer*>{shownBy});
    // Both values equal the alpha of 0.5 set on shownBy; the inner layer, given no alpha of its
    // own, takes it over.
    EXPECT_NEAR(depths[0], 0.5f, 1e-6f);
    EXPECT_NEAR(depths[1], 0.5f, 1e-6f);
    ASSERT_EQ(corners[1].size(), 4u);
    // Corners are in main composition coordinates: the first is on the left edge, x = 20, and the
    // third on the bottom edge, y = 30.
    EXPECT_NEAR(corners[1][0].x, 20.0f, 1e-3f);
    EXPECT_NEAR(corners[1][2].y, 30.0f, 1e-3f);
}

TEST_F(CompositionQueryTest, StreamPaths) {
    makeTree(100, 100);
    RenderAVLayer* shownBy = nullptr;
    // The id is fixed instead of generated because the expected paths contain it: with the prefix
    // "comp_" taken off, "comp_3" leaves the leading "3".
    const std::string name = mManager->createPreComp(50, 50, 30, mFps, "comp_3");
    RenderComp* comp = mManager->comp(name);
    (void)shownBy;
    RenderAVLayer* layer = comp->addSolid({1, 0, 0, 1}, "", 10, 10);
    layer->setLayerId("ze_12");
    // After the composition number and the layer id, each name adds a step of the form "$$0:name".
    EXPECT_EQ(comp->getStreamPath("comp_", layer, {"ADBE Transform Group", "ADBE Position"}),
              "3:ze_12$$0:ADBE Transform Group$$0:ADBE Position");
    // Names left after a keyframe stream are ignored.
    EXPECT_EQ(comp->getStreamPath("comp_", layer, {"ADBE Transform Group", "ADBE Position", "x"}),
              "3:ze_12$$0:ADBE Transform Group$$0:ADBE Position");
    // A name that is not a child of its named group leads nowhere.
    EXPECT_EQ(comp->getStreamPath("comp_", layer, {"ADBE Transform Group", "ADBE Nothing"}), "");
    // An unknown name in first place also gives an empty path, even with a valid stream name after
    // it.
    EXPECT_EQ(comp->getStreamPath("comp_", layer, {"ADBE Nothing", "ADBE Position"}), "");
    // Indexed groups record the member's index; an unknown member is skipped over.
    EXPECT_EQ(comp->getStreamPath("comp_", layer, {"ADBE Mask Parade"}),
              "3:ze_12$$0:ADBE Mask Parade");
}

TEST_F(CompositionQueryTest, SourceTimeRangesOfTrimmedOffsetStretchedAndNestedVideos) {
    const std::string movie = MediaTest::tempFile("range_movie.mp4");
    MediaTest::MovieOptions options;
    options.frames = 6;
    options.audio = false;
    MediaTest::writeTestMovie(movie, options);
    makeTree(64, 48, 30.0, 300);  // 10 s
    // Each call registers the same movie under a fresh source id. The ranges are keyed by source
    // id, so with a shared source the layers' entries would end up in one list.
    auto video = [this, &movie](RenderComp* comp) {
        const std::string id =
            mManager->createAVFileSource(movie, Unique::GenerateID(), 0.0, "", true);
        AVSource* source = mManager->source(id);
        EXPECT_NE(source, nullptr);
        return comp->addAVLayer(source);
    };
    // From 1 s to 4 s: (1, 4, 0).
    RenderAVLayer* plain = video(mManager.get());
    setSpan(plain, 1.0, 1.0, 3.0);
    // Trimmed: starts at 0 s but shows from 2 s, stretched 2x, to the composition's end
    // and beyond: (2, 10, 2) with stretch 2.
    RenderAVLayer* trimmed = video(mManager.get());
    setSpan(trimmed, 0.0, 2.0, 12.0);
    trimmed->setStretch(2.0);
    // Shown for 0.005 s: not recorded.
    RenderAVLayer* flash = video(mManager.get());
    setSpan(flash, 5.0, 5.0, 0.005);
    // The first layer's twin inside a precomposition whose layer starts at 2 s: (3, 6, 0).
    RenderAVLayer* shownBy = nullptr;
    RenderComp* precomp = addPrecomp(64, 48, &shownBy);
    setSpan(shownBy, 2.0, 2.0, 8.0);
    RenderAVLayer* nested = video(precomp);
    setSpan(nested, 1.0, 1.0, 3.0);
    // With the volume at 0.5, the silence expected below can only come from the time-remap flag
    // added next.
    nested->boundSource()->sourceExtraAttribute().volume = 0.5f;
    nested->addLayerFlags(RenderLayer::kFlagTimeRemap);

    std::map<std::string, std::vector<TimeData>> ranges;
    TimeData window;
    // 300 frames at 30 fps make the window end at 10 s, which is where the trimmed layer's longer
    // span is cut off.
    window.end = mManager->duration();
    mManager->sourceTimeRange(ranges, window, nullptr);

    ASSERT_EQ(ranges[plain->sourceID()].size(), 1u);
    expectRange(ranges[plain->sourceID()][0], 1.0, 4.0, 0.0);
    EXPECT_EQ(ranges[plain->sourceID()][0].volume, 1.0f);
    ASSERT_EQ(ranges[trimmed->sourceID()].size(), 1u);
    // The offset is the in point less the start time, 2 - 0 = 2, and is not divided by the stretch
    // of 2.
    expectRange(ranges[trimmed->sourceID()][0], 2.0, 10.0, 2.0);
    EXPECT_EQ(ranges[trimmed->sourceID()][0].stretch, 2.0);
    // Looked up with count, because operator[] would insert an empty entry for the missing id.
    EXPECT_EQ(ranges.count(flash->sourceID()), 0u);
    ASSERT_EQ(ranges[shownBy->sourceID()].size(), 1u);
    // The precomposition's own source gets a range too, beside those of the media inside it.
    expectRange(ranges[shownBy->sourceID()][0], 2.0, 10.0, 0.0);
    ASSERT_EQ(ranges[nested->sourceID()].size(), 1u);
    // The nested start of 1 s is moved by the 2 s at which the precomposition's layer starts: 1 +
    // 2 = 3, and 3 s later it ends at 6.
    expectRange(ranges[nested->sourceID()][0], 3.0, 6.0, 0.0);
    // Time-remapped: silent.
    EXPECT_EQ(ranges[nested->sourceID()][0].volume, 0.0f);

    // The precomposition's layer carries a time extension: the nested range inherits it.
    auto extend = std::make_shared<LayerTimeExtendData>();
    extend->mode = LayerTimeExtendData::kModeLoop;
    extend->headDuration = 1.0;
    extend->tailDuration = 0.5;
    ASSERT_TRUE(shownBy->setTimeExtendData(extend));
    // The stretch also scales the inherited extension: the head of 1 s becomes 2 and the tail of
    // 0.5 s becomes 1. The range therefore needs a record of its own, which the last check
    // confirms.
    shownBy->setStretch(2.0);
    ranges.clear();
    mManager->sourceTimeRange(ranges, window, nullptr);
    const TimeData& inherited = ranges[nested->sourceID()].at(0);
    ASSERT_TRUE(inherited.timeExtend);
    EXPECT_EQ(inherited.stretch, 2.0);
    EXPECT_EQ(inherited.timeExtend->headDuration, 2.0);
    EXPECT_EQ(inherited.timeExtend->tailDuration, 1.0);
    // This is the time at which the extended layer, shownBy, comes in, not the nested layer's 3 s.
    EXPECT_EQ(inherited.extendStartTime, 2.0);
    EXPECT_EQ(extend->headDuration, 1.0);  // the layer's own record is not touched
}

TEST_F(CompositionQueryTest, ResizingScalesPositionsAndScales) {
    makeTree(100, 50);
    RenderAVLayer* layer = addSolid({1, 0, 0, 1}, 10, 10);
    layer->setPosition(Vec3T<float>(20, 10, 5));
    // An animated position: every keyframe scales.
    const std::shared_ptr<KeyframeStream>& position = layer->transformManager()->positionStream();
    position->addKeyframe(0, PropertyValue(Vec3T<float>(20, 10, 5), true), 1);
    position->addKeyframe(1000, PropertyValue(Vec3T<float>(40, 20, 5), true), 1);
    // From 100 x 50 to 200 x 150 the factors are 2 across and 3 down: (20, 10, 5) becomes (40, 30,
    // 5), with z left as it is. Keyframes keep their times, so they are found under 0 and 1000
    // again.
    mManager->resetCompSize(200, 150);
    EXPECT_EQ(mManager->compWidth(false), 200);
    EXPECT_EQ(position->keyframes().at(0)->value()->vec3(), Vec3T<float>(40, 30, 5));
    EXPECT_EQ(position->keyframes().at(1000)->value()->vec3(), Vec3T<float>(80, 60, 5));
    // Scale takes the width's factor on both axes.
    const Vec3T<float> scale = layer->transformManager()->scaleStream()->defaultValue()->vec3();
    // A scale of 100 times the width's factor 2 gives 200 on both axes; the height's factor would
    // have given 300.
    EXPECT_NEAR(scale.x, 200.0f, 1e-4f);
    EXPECT_NEAR(scale.y, 200.0f, 1e-4f);
}

TEST_F(CompositionQueryTest, WalksSkipACompositionShownInsideItself) {
    makeTree(100, 100);
    RenderAVLayer* shownBy = nullptr;
    RenderComp* precomp = addPrecomp(100, 100, &shownBy);
    shownBy->setUIKey("loop");
    // The precomposition shows itself.
    RenderAVLayer* self = precomp->addAVLayer(shownBy->boundSource());
    self->setUIKey("loop");
    std::vector<RenderLayer*> found;
    mManager->digLayersByUIKey("loop", found);
    EXPECT_EQ(found, (std::vector<RenderLayer*>{shownBy, self}));
    std::vector<RenderAVLayer*> hits;
    mManager->hitPoint(50, 50, hits);
    EXPECT_EQ(hits, (std::vector<RenderAVLayer*>{shownBy, self}));
    std::map<std::string, std::vector<TimeData>> ranges;
    TimeData window;
    window.end = 10.0;
    mManager->sourceTimeRange(ranges, window, nullptr);
    // Both layers show the same source, so their ranges share one key: one entry for shownBy and
    // one for self.
    EXPECT_EQ(ranges[shownBy->sourceID()].size(), 2u);
    std::vector<std::vector<Vec2T<float>>> polygons;
    std::vector<float> opacities;
    std::vector<std::vector<RenderAVLayer*>> paths;
    // Here the walk starts at the looping layer itself, and it must still end with a single path.
    self->getLayerTightBoundingBox(polygons, opacities, paths);
    EXPECT_EQ(paths.size(), 1u);
}
