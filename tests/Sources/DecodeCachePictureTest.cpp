// The decode cache never changes a picture: every kind of file media is drawn by a tree with the
// cache and by the same tree without it, frame by frame, in order, out of order and at times
// exactly on frame boundaries, and the read-back pictures must be equal byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DecodeCacheFixture.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/VideoSequenceData.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace DecodeCacheTest;

namespace {

constexpr int64_t kBudget = 300LL * 1024 * 1024;

void addFile(RenderManager& manager, const std::string& path, const std::string& id) {
    AVSource* source = manager.source(manager.createAVFileSource(path, id, 0, "", true));
    ASSERT_NE(source, nullptr) << path;
    ASSERT_TRUE(source->isValid()) << path;
    ASSERT_NE(manager.addAVLayer(source), nullptr);
}

void addImageSequence(RenderManager& manager) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        const uint8_t rgba[4] = {uint8_t(20 * i), uint8_t(200 - 15 * i), 90, 255};
        paths.push_back(solidPng("seq_" + std::to_string(i) + ".png", 80, 60, rgba));
    }
    AVSource* source = manager.source(manager.createImageSequenceSource(paths, "seq", 10.0, ""));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(manager.addAVLayer(source), nullptr);
}

void addVideoSequence(RenderManager& manager) {
    VideoSequenceData data;
    data.videos = {{movie("half_a.mp4", 64, 48, 30, 0), 1.0},
                   {movie("half_b.mp4", 64, 48, 30, 30), 1.0}};
    auto* source = new AVSource("sequence", &manager, data, nullptr);  // the tree owns it
    ASSERT_TRUE(source->isValid());
    ASSERT_NE(manager.addAVLayer(source), nullptr);
}

// The coded frame number at the composition's centre.
int codedFrameAt(const std::vector<Rgba8>& pixels, int width, int height) {
    const Rgba8& c = pixels[static_cast<size_t>(height / 2) * width + width / 2];
    const uint8_t bgra[4] = {c[2], c[1], c[0], c[3]};
    return MediaTest::frameNumberOf(bgra);
}

struct PictureCase {
    const char* name;
    int width, height;
    double fps;
    unsigned long frames;
    float ratio;
    std::function<void(RenderManager&)> fill;
    // The coded frame expected at the centre for composition frame k; -1 when not checked.
    std::function<int(int64_t)> coded;
};

class DecodeCachePictureTest : public GLTest {
protected:
    void compare(const PictureCase& c) {
        CachedTree cached = makeTree(mGL->context(), c.width, c.height, c.fps, c.frames, true,
                                     c.ratio, kBudget, c.fill);
        CachedTree direct = makeTree(mGL->context(), c.width, c.height, c.fps, c.frames, false,
                                     c.ratio, kBudget, c.fill);
        ASSERT_NE(cached.manager->sourceManager(), nullptr);
        ASSERT_EQ(direct.manager->sourceManager(), nullptr);
        std::vector<int64_t> order;
        for (int64_t k = 0; k < static_cast<int64_t>(c.frames); ++k) order.push_back(k);
        for (int64_t k : {30, 0, 15}) order.push_back(k);
        const int w = direct.manager->compWidth(true);
        const int h = direct.manager->compHeight(true);
        for (int64_t k : order) {
            const std::vector<Rgba8> withCache = drawFrame(*cached.manager, k);
            const std::vector<Rgba8> without = drawFrame(*direct.manager, k);
            ASSERT_FALSE(without.empty());
            ASSERT_EQ(withCache, without) << c.name << " frame " << k;
            if (c.coded) {
                const int expected = c.coded(k);
                if (expected >= 0) {
                    EXPECT_EQ(codedFrameAt(without, w, h), expected) << k;
                }
            }
        }
        const SourceManagerCounters counters = cached.manager->sourceManager()->counters();
        EXPECT_GT(counters.servedReady + counters.decodedOnRequest, 0) << c.name;
        cached.manager->sourceManager()->waitForTasks();
        cached.manager.reset();
        direct.manager.reset();
    }
};

}  // namespace

TEST_F(DecodeCachePictureTest, EveryKindOfMediaIsDrawnAsWithoutTheCache) {
    const uint8_t teal[4] = {0, 128, 128, 255};
    const std::string video = movie("plain.mp4", 64, 48, 60, 0);
    const std::string turned = movie("turned.mp4", 64, 48, 40, 5, 90);
    const std::string full = movie("clip.mp4", 64, 48, 40, 0);
    movie("clip_ze50.mp4", 32, 24, 40, 20);  // the variant a half-size tree picks
    const std::string at2997 = movie("ntsc.mp4", 64, 48, 40, 0, 0, 30000, 1001);
    const std::string animation = gif("anim.gif");
    const std::string still = solidPng("still.png", 96, 72, teal);
    const PictureCase cases[] = {
        {"video", 64, 48, 30.0, 45, 1.0f, [&](RenderManager& m) { addFile(m, video, "v"); },
         [](int64_t k) { return static_cast<int>(k); }},
        // Frames exactly on the boundaries k / 29.97 s: truncating to microseconds must not
        // pick the frame before.
        {"video at 29.97", 64, 48, 30000.0 / 1001.0, 40, 1.0f,
         [&](RenderManager& m) { addFile(m, at2997, "ntsc"); },
         [](int64_t k) { return static_cast<int>(k); }},
        {"rotated video", 48, 64, 30.0, 40, 1.0f,
         [&](RenderManager& m) { addFile(m, turned, "turned"); },
         [](int64_t k) { return static_cast<int>(k) + 5; }},
        {"half-size variant", 64, 48, 30.0, 40, 0.5f,
         [&](RenderManager& m) { addFile(m, full, "variant"); },
         [](int64_t k) { return static_cast<int>(k) + 20; }},
        {"gif", 8, 8, 30.0, 36, 1.0f, [&](RenderManager& m) { addFile(m, animation, "gif"); },
         nullptr},
        {"image sequence", 80, 60, 30.0, 45, 1.0f, addImageSequence, nullptr},
        {"still image", 96, 72, 30.0, 5, 1.0f, [&](RenderManager& m) { addFile(m, still, "s"); },
         nullptr},
        {"video sequence", 64, 48, 30.0, 60, 1.0f, addVideoSequence,
         [](int64_t k) { return static_cast<int>(k); }},
        {"all together", 96, 72, 30.0, 40, 1.0f,
         [&](RenderManager& m) {
             addFile(m, still, "s");
             addImageSequence(m);
             addFile(m, turned, "turned");
             addFile(m, video, "v");
             addFile(m, animation, "gif");
         },
         nullptr},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        compare(c);
    }
}

// Seeks, a replaced source and a tree torn down while the workers may still be decoding: the
// pictures still match a tree without the cache, and nothing is left running (the sanitizer
// builds watch this one).
TEST_F(DecodeCachePictureTest, SeekReplaceAndTearDownWhileWorkersDecode) {
    const std::string first = movie("first.mp4", 64, 48, 60, 0);
    const std::string second = movie("second.mp4", 64, 48, 60, 2);
    const std::string animation = gif("teardown.gif");
    auto fill = [&](RenderManager& m) {
        addFile(m, animation, "gif");
        addFile(m, first, "v");
        AVSource* spare = m.source(m.createAVFileSource(second, "spare", 0, "", true));
        ASSERT_NE(spare, nullptr);
    };
    CachedTree cached = makeTree(mGL->context(), 64, 48, 30.0, 60, true, 1.0f, kBudget, fill);
    CachedTree direct = makeTree(mGL->context(), 64, 48, 30.0, 60, false, 1.0f, kBudget, fill);
    for (int64_t k : {0, 1, 2, 40, 41, 7}) {
        const std::vector<Rgba8> withCache = drawFrame(*cached.manager, k);
        ASSERT_EQ(withCache, drawFrame(*direct.manager, k)) << "frame " << k;
        EXPECT_EQ(codedFrameAt(withCache, 64, 48), k);
    }
    for (CachedTree* tree : {&cached, &direct}) {
        RenderManager& m = *tree->manager;
        m.replaceAVSource(m.source("v"), m.source("spare"));
    }
    for (int64_t k : {8, 9, 30}) {
        const std::vector<Rgba8> withCache = drawFrame(*cached.manager, k);
        ASSERT_EQ(withCache, drawFrame(*direct.manager, k)) << "frame " << k;
        EXPECT_EQ(codedFrameAt(withCache, 64, 48), k + 2);
    }
    // Torn down at once: the workers of the plan for the next frame may be decoding.
    cached.manager.reset();
    direct.manager.reset();
}
