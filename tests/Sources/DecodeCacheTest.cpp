// The decode cache's rules as tables: the budget, the resolution variants, frame keys, weights,
// sharing of entries, prefetched frames, eviction and the stop of a background video task.
// Needs are fed by a function instead of a template, so every count is known in advance; no
// test depends on timing (tasks are awaited, or run on the test thread).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DecodeCacheFixture.h"
#include "GifFixtures.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Sources/SourceFrameKey.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace DecodeCacheTest;

namespace {

constexpr int64_t kMiB = 1024 * 1024;

TEST(DecodeCacheRules, BudgetIsAtLeastFiftyMebibytes) {
    struct Case {
        int64_t asked, budget;
        const char* message;
    };
    const Case cases[] = {{10 * kMiB, 50 * kMiB, "cache size : 50M"},
                          {0, 50 * kMiB, "cache size : 50M"},
                          {-5, 50 * kMiB, "cache size : 50M"},
                          {300 * kMiB, 300 * kMiB, "cache size : 300M"}};
    // The budget is reported at information level, below the library's default.
    const int level = getLoggerLevel();
    setLoggerLevel(3);
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        SourceManager cache(c.asked);
        const std::string log =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(cache.cacheSize(), c.budget) << c.asked;
        EXPECT_EQ(cache.reserveSize(), c.budget >> 2) << c.asked;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        cache.resetCacheSize(c.asked);
        EXPECT_EQ(cache.cacheSize(), c.budget);
    }
    setLoggerLevel(level);
}

TEST(DecodeCacheRules, ResolutionVariantsFollowTheRatio) {
    struct Case {
        float ratio;
        std::vector<const char*> present;  // suffixes of the files that exist
        const char* chosen;
    };
    const Case cases[] = {{0.5f, {"", "_ze75", "_ze50"}, "_ze50"},
                          {0.9f, {"", "_ze75", "_ze50"}, ""},
                          {0.9f, {"_ze25"}, "_ze25"},
                          {0.3f, {""}, ""},
                          {0.7f, {"", "_ze75"}, "_ze75"},
                          {0.3f, {"", "_ze50"}, "_ze50"}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string base = MediaTest::tempFile("variant" + std::to_string(n++) + ".mp4");
        for (const char* suffix : c.present) {
            const std::string path =
                SourceManager::AddResolutionSuffix(base, std::string(suffix) == "_ze75"   ? 0
                                                         : std::string(suffix) == "_ze50" ? 1
                                                         : std::string(suffix) == "_ze25" ? 2
                                                                                          : -1);
            MediaTest::writeFileBytes(path, reinterpret_cast<const uint8_t*>("x"), 1);
        }
        const std::string chosen =
            std::string(c.chosen) == "_ze75"   ? base.substr(0, base.size() - 4) + "_ze75.mp4"
            : std::string(c.chosen) == "_ze50" ? base.substr(0, base.size() - 4) + "_ze50.mp4"
            : std::string(c.chosen) == "_ze25" ? base.substr(0, base.size() - 4) + "_ze25.mp4"
                                               : base;
        EXPECT_EQ(SourceManager::GetPathWithResolutionScale(base, c.ratio), chosen) << c.ratio;
        SourceManager cache(0);
        cache.setResolutionRatio(c.ratio);
        EXPECT_EQ(cache.pathWithResolution(base), chosen);
        EXPECT_EQ(cache.pathWithResolution(base), chosen);  // remembered
    }
}

TEST(DecodeCacheRules, KeysAreMicrosecondsInSixtyFourBits) {
    struct Case {
        double seconds;
        int64_t key;
    };
    const Case cases[] = {{1.5, 1500000},        {1.5000004, 1500000},       {0.0, 0},
                          {12.0, 12000000},      {2147.48, 2147480000},      {2147.49, 2147490000},
                          {3000.25, 3000250000}, {1e20, 1000000000000000000}};
    for (const Case& c : cases) EXPECT_EQ(SourceFrameKey(c.seconds), c.key) << c.seconds;
    EXPECT_EQ(SourceFrameKey(std::nan("")), 0);
}

TEST(DecodeCacheRules, WeightsOfNeedsAndStillImages) {
    const std::pair<int64_t, int64_t> needs[] = {
        {0, 1 << 20}, {1, 1 << 19}, {-3, 1 << 17}, {19, 2}, {20, 1}, {21, 0}, {64, 0}, {-100, 0}};
    for (const auto& c : needs) EXPECT_EQ(SourceManager::NeedWeight(c.first), c.second) << c.first;
    struct Image {
        int64_t width, height, keep;
    };
    const Image images[] = {{1000, 1000, 1 << 18}, {2000, 1500, 1 << 18}, {3000, 2000, 1 << 17},
                            {4000, 3000, 1 << 15}, {8000, 7125, 1 << 0},  {9000, 9000, 1 << 0},
                            {0, 0, 1 << 19}};
    for (const Image& c : images)
        EXPECT_EQ(SourceManager::ImageKeepWeight(c.width, c.height), c.keep) << c.width;
}

// The coded frame number at the centre of a 16 x 16 picture.
int codedFrameAtCentre(const std::vector<Rgba8>& pixels) {
    if (pixels.size() < 16 * 16) return -1;
    const Rgba8& c = pixels[8 * 16 + 8];
    const uint8_t bgra[4] = {c[2], c[1], c[0], c[3]};
    return MediaTest::frameNumberOf(bgra);
}

// A tree with the decode cache whose needs come from a function of the frame.
class DecodeCacheTreeTest : public GLTest {
protected:
    void TearDown() override {
        if (mTree.manager && mTree.manager->sourceManager())
            mTree.manager->sourceManager()->waitForTasks();
        mTree.manager.reset();
        mTree.config.reset();
        setPortraitMattingFunction(nullptr);
        GLTest::TearDown();
    }

    void build(int64_t budget, const std::function<void(RenderManager&)>& fill) {
        mTree = makeTree(mGL->context(), 16, 16, 30.0, 300, true, 1.0f, budget, fill);
        ASSERT_NE(cache(), nullptr);
        // The tree's own plan for its first frame is done before a test takes over the needs.
        cache()->waitForTasks();
    }
    SourceManager* cache() { return mTree.manager->sourceManager(); }
    void needs(SourceManager::NeedsFunction function) {
        cache()->setNeedsFunction(std::move(function));
    }
    static void addFile(RenderManager& m, const std::string& path, const std::string& id,
                        bool withLayer = true) {
        AVSource* source = m.source(m.createAVFileSource(path, id, 0, "", true));
        ASSERT_NE(source, nullptr);
        if (withLayer) m.addAVLayer(source);
    }

    CachedTree mTree;
};

std::string longMovie() {
    static const std::string path = movie("long.mp4", 16, 16, 150, 0);
    return path;
}

TEST_F(DecodeCacheTreeTest, WeightsAndRequestsAtFrameHundred) {
    const std::string other = movie("other.mp4", 16, 16, 150, 0);
    build(300 * kMiB, [&](RenderManager& m) {
        addFile(m, longMovie(), "a");
        addFile(m, other, "b");
    });
    int calls = 0;
    needs([&](int64_t f, SourceManager::SourceTimes& n) {
        ++calls;
        n["a"].push_back(f / 30.0);
        if (f >= 110) n["b"].push_back(f / 30.0);
    });
    const int64_t before = cache()->counters().tasksQueued;
    cache()->setFrameIndex(100);
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(cache()->weightOf("a"), (int64_t{1} << 21) - 2);
    std::vector<int64_t> keys;
    for (int f = 100; f < 110; ++f) keys.push_back(SourceFrameKey(f / 30.0));
    EXPECT_EQ(cache()->requestedKeysOf("a"), keys);
    EXPECT_EQ(cache()->weightOf("b"), (int64_t{1} << 11) - 2);
    EXPECT_TRUE(cache()->requestedKeysOf("b").empty());
    const int64_t queued = cache()->counters().tasksQueued;
    EXPECT_EQ(queued - before, 2);

    cache()->setFrameIndex(100);  // the same frame: nothing
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(cache()->counters().tasksQueued, queued);
    cache()->waitForTasks();
    // The task decoded the requested frames of "a" and nothing else.
    EXPECT_EQ(cache()->frameKeysOf("a"), keys);
    EXPECT_TRUE(cache()->frameKeysOf("b").empty());
}

TEST_F(DecodeCacheTreeTest, PrefetchedFrameIsServedWithoutDecoding) {
    build(300 * kMiB, [&](RenderManager& m) { addFile(m, longMovie(), "v"); });
    needs([](int64_t, SourceManager::SourceTimes& n) { n["v"].push_back(1.5); });
    cache()->setFrameIndex(3);
    cache()->waitForTasks();
    cache()->resetCounters();
    struct Case {
        double seconds;
        int64_t ready, decoded;
    };
    // 1.5000004 s has the key of 1.5 s; 2200 s (past 2147.48 s) gets a key of its own, which a
    // second request finds.
    const Case cases[] = {{1.5, 1, 0}, {1.5000004, 2, 0}, {2200.0, 2, 1}, {2200.0, 3, 1}};
    for (const Case& c : cases) {
        EXPECT_NE(cache()->getDataFromManager("v", c.seconds), nullptr);
        EXPECT_EQ(cache()->counters().servedReady, c.ready) << c.seconds;
        EXPECT_EQ(cache()->counters().decodedOnRequest, c.decoded) << c.seconds;
    }
    const std::vector<int64_t> keys = cache()->frameKeysOf("v");
    EXPECT_NE(std::find(keys.begin(), keys.end(), int64_t{2200000000}), keys.end());
}

TEST_F(DecodeCacheTreeTest, TwoSourcesShareOneEntry) {
    build(300 * kMiB, [&](RenderManager& m) {
        // Without layers: the sources are deleted while the tree lives.
        addFile(m, longMovie(), "one", false);
        addFile(m, longMovie(), "two", false);
    });
    needs([](int64_t, SourceManager::SourceTimes&) {});
    EXPECT_EQ(cache()->entryCount(), 1u);
    EXPECT_EQ(cache()->getSourceData("one"), cache()->getSourceData("two"));
    ASSERT_NE(cache()->getDataFromManager("one", 0.5), nullptr);
    ASSERT_NE(cache()->getDataFromManager("two", 0.5), nullptr);
    EXPECT_EQ(cache()->counters().decodedOnRequest, 1);  // decoded once for both
    const int64_t used = cache()->usedSize();
    EXPECT_EQ(used, 16 * 16 * 4);
    const int64_t unloaded = cache()->counters().entriesUnloaded;
    mTree.manager->removeSource("one", true);
    EXPECT_EQ(cache()->frameKeysOf("two").size(), 1u);
    EXPECT_EQ(cache()->usedSize(), used);
    mTree.manager->removeSource("two", true);
    EXPECT_EQ(cache()->usedSize(), 0);
    EXPECT_EQ(cache()->counters().entriesUnloaded, unloaded + 1);
}

// The coded frame number of a decoded 16 x 16 frame of the cache (B, G, R, A).
int codedFrameOf(const TLPixelData& frame) {
    if (frame.pixels == nullptr || frame.width != 16 || frame.height != 16) return -1;
    return MediaTest::frameNumberOf(frame.pixels + (8 * 16 + 8) * 4);
}

// A frame wanted now is read through the entry's background decoder when no task is using it,
// and a task that comes later goes on with that decoder: the file is opened once. While a task
// holds the file, the drawing thread reads through a decoder of its own.
TEST_F(DecodeCacheTreeTest, FrameOnRequestAndLaterTaskShareOneDecoder) {
    // Without a layer: nothing is prefetched behind the test's back.
    build(300 * kMiB, [&](RenderManager& m) { addFile(m, longMovie(), "v", false); });
    // Weighed (so that it is not evicted) but with nothing requested: the test runs the task.
    needs([](int64_t f, SourceManager::SourceTimes& n) {
        if (f >= 11) n["v"].push_back(0.0);
    });
    cache()->setFrameIndex(1);
    cache()->waitForTasks();
    cache()->resetCounters();
    SourceData* entry = cache()->getSourceData("v");
    ASSERT_NE(entry, nullptr);
    std::shared_ptr<TLPixelData> now = cache()->getDataFromManager("v", 0.5);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(codedFrameOf(*now), 15);
    EXPECT_EQ(cache()->counters().decodersOpened, 1);
    EXPECT_NE(entry->provider, nullptr);
    EXPECT_EQ(entry->syncProvider, nullptr);

    SourceFrameRequests requests;
    for (int f = 16; f < 20; ++f) requests.push_back({SourceFrameKey(f / 30.0), f / 30.0});
    cache()->loadSource(entry, requests);
    EXPECT_EQ(cache()->counters().decodedInBackground, 4);
    EXPECT_EQ(cache()->counters().decodersOpened, 1);
    std::shared_ptr<TLPixelData> ahead = cache()->getDataFromManager("v", 17 / 30.0);
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(codedFrameOf(*ahead), 17);

    entry->loading = true;  // as while a task decodes
    std::shared_ptr<TLPixelData> busy = cache()->getDataFromManager("v", 1.5);
    entry->loading = false;
    ASSERT_NE(busy, nullptr);
    EXPECT_EQ(codedFrameOf(*busy), 45);
    EXPECT_EQ(cache()->counters().decodersOpened, 2);
    EXPECT_NE(entry->syncProvider, nullptr);
}

// A video or GIF registered with a live cache has its decoder opened and its frame at source
// time 0 read by a worker at once, before any frame of the tree is drawn: the first request is
// served ready, and a later one goes on with the same decoder (the file is opened once).
TEST_F(DecodeCacheTreeTest, NewFileHasItsFirstFrameReadOnAWorker) {
    struct Case {
        std::string path;
        // The centre pixel of the frame at time 0 as stored: a 16 x 16 video's coded frame 0
        // (B, G, R, A), the first frame of the GIF fixture: red (R, G, B, A).
        bool video;
    };
    const Case cases[] = {{longMovie(), true}, {gif("ahead.gif"), false}};
    for (const Case& c : cases) {
        build(300 * kMiB, [](RenderManager&) {});
        needs([](int64_t, SourceManager::SourceTimes&) {});
        cache()->resetCounters();
        addFile(*mTree.manager, c.path, "late", false);
        cache()->waitForTasks();
        EXPECT_EQ(cache()->frameKeysOf("late"), std::vector<int64_t>{0}) << c.path;
        EXPECT_EQ(cache()->counters().decodedInBackground, 1) << c.path;
        EXPECT_EQ(cache()->counters().decodersOpened, 1) << c.path;

        std::shared_ptr<TLPixelData> first = cache()->getDataFromManager("late", 0.0);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->pixels, nullptr);
        EXPECT_EQ(cache()->counters().servedReady, 1) << c.path;
        EXPECT_EQ(cache()->counters().decodedOnRequest, 0) << c.path;
        if (c.video) {
            EXPECT_EQ(codedFrameOf(*first), 0);
        } else {
            const uint8_t* p = first->pixels + (4 * 8 + 4) * 4;
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
        }
        ASSERT_NE(cache()->getDataFromManager("late", 0.25), nullptr);
        EXPECT_EQ(cache()->counters().decodedOnRequest, 1) << c.path;
        EXPECT_EQ(cache()->counters().decodersOpened, 1) << c.path;
        TearDown();
        SetUp();
    }
}

// A file whose first use is known when it registers (here given for its id beforehand) has
// the frame at that source time read ahead instead of the one at 0: the first request is served
// ready, with no decoding on the drawing thread. Unusable times leave the read-ahead at 0.
TEST_F(DecodeCacheTreeTest, ReadAheadIsAtTheFirstUseWhenKnown) {
    struct Case {
        double given;
        double read;  // the source time read ahead
        int coded;    // its coded frame number at 30 frames/s (the coding tells 60 apart)
    };
    const Case cases[] = {{1.55, 1.55, 46}, {0.5, 0.5, 15}, {-1.0, 0.0, 0}, {std::nan(""), 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        build(300 * kMiB, [](RenderManager&) {});
        needs([](int64_t, SourceManager::SourceTimes&) {});
        cache()->setFirstUseTime("late", c.given);
        cache()->resetCounters();
        addFile(*mTree.manager, longMovie(), "late", false);
        cache()->waitForTasks();
        EXPECT_EQ(cache()->frameKeysOf("late"), std::vector<int64_t>{SourceFrameKey(c.read)});
        EXPECT_EQ(cache()->counters().decodedInBackground, 1);
        std::shared_ptr<TLPixelData> first = cache()->getDataFromManager("late", c.read);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(codedFrameOf(*first), c.coded);
        EXPECT_EQ(cache()->counters().servedReady, 1);
        EXPECT_EQ(cache()->counters().decodedOnRequest, 0);
        TearDown();
        SetUp();
    }
}

TEST_F(DecodeCacheTreeTest, ImageSequenceIndexPastTheEndDecodesTheLastImage) {
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        const uint8_t rgba[4] = {uint8_t(10 * i), 50, 200, 255};
        paths.push_back(solidPng("idx" + std::to_string(i) + ".png", 4, 4, rgba));
    }
    build(300 * kMiB, [&](RenderManager& m) {
        AVSource* s = m.source(m.createImageSequenceSource(paths, "seq", 10.0, ""));
        ASSERT_NE(s, nullptr);
        m.addAVLayer(s);
    });
    needs([](int64_t, SourceManager::SourceTimes&) {});
    std::shared_ptr<TLPixelData> frame = cache()->getDataFromManager("seq", 12.0);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->pixels, nullptr);
    // B, G, R, A of the last image.
    EXPECT_EQ(frame->pixels[0], 200);
    EXPECT_EQ(frame->pixels[1], 50);
    EXPECT_EQ(frame->pixels[2], 90);
    EXPECT_EQ(SourceFrameKey(frame->timestamp.seconds()), 12000000);
}

TEST_F(DecodeCacheTreeTest, LargeStillImageIsDecodedOnRequestAndKeptByWeight) {
    const uint8_t grey[4] = {90, 90, 90, 255};
    const std::string big = solidPng("big.png", 4000, 3000, grey);
    struct Case {
        int distance;
        bool kept;
    };
    // 4000 x 3000 is kept under pressure while its weight is at least 2^15.
    const Case cases[] = {{5, true}, {6, false}};
    for (const Case& c : cases) {
        build(50 * kMiB, [&](RenderManager& m) { addFile(m, big, "big"); });
        const int distance = c.distance;
        needs([distance](int64_t f, SourceManager::SourceTimes& n) {
            if (f == 10 + distance) n["big"].push_back(0.0);
        });
        const int64_t before = cache()->counters().tasksQueued;
        cache()->setFrameIndex(10);
        EXPECT_EQ(cache()->weightOf("big"), int64_t{1} << (20 - c.distance));
        EXPECT_EQ(cache()->counters().tasksQueued, before);  // never prefetched
        ASSERT_NE(cache()->getDataFromManager("big", 0.0), nullptr);
        EXPECT_EQ(cache()->usedSize(), int64_t{4000} * 3000 * 4);
        cache()->keepMemorySize(cache()->reserveSize());
        EXPECT_EQ(cache()->frameKeysOf("big").size(), c.kept ? 1u : 0u) << c.distance;
        TearDown();
        SetUp();
    }
}

TEST_F(DecodeCacheTreeTest, EntriesOfWeightZeroAreUnloaded) {
    build(300 * kMiB, [&](RenderManager& m) { addFile(m, longMovie(), "v"); });
    bool needed = true;
    needs([&](int64_t, SourceManager::SourceTimes& n) {
        if (needed) n["v"].push_back(0.2);
    });
    cache()->setFrameIndex(4);
    cache()->waitForTasks();
    EXPECT_EQ(cache()->frameKeysOf("v"), std::vector<int64_t>{200000});
    needed = false;
    cache()->setFrameIndex(5);
    EXPECT_TRUE(cache()->frameKeysOf("v").empty());
    EXPECT_EQ(cache()->usedSize(), 0);
}

// The matting pass runs on every frame the cache's decoder hands out: it counts decodes, and
// after the third it holds the task (on its own thread) until the test has moved the tree on.
struct DecodeGate {
    std::mutex lock;
    std::condition_variable changed;
    int decodes = 0;
    bool released = false;
};
DecodeGate* gGate = nullptr;
bool countDecode(unsigned char*, int, int, int, int, int) {
    std::unique_lock<std::mutex> hold(gGate->lock);
    if (++gGate->decodes == 3) {
        gGate->changed.notify_all();
        gGate->changed.wait(hold, [] { return gGate->released; });
    }
    return false;
}

TEST_F(DecodeCacheTreeTest, VideoTaskStopsFiveFramesAfterItsStart) {
    struct Case {
        int64_t moveTo;
        int decodes;
    };
    const Case cases[] = {{15, 12}, {16, 3}};
    for (const Case& c : cases) {
        build(300 * kMiB, [&](RenderManager& m) { addFile(m, longMovie(), "v"); });
        AVSource* source = mTree.manager->source("v");
        ZeReplaceableAssetInfo record = source->sourceExtraAttribute();
        record.matting = true;
        source->setSourceExtraAttribute(record);
        // Needed from the eleventh frame of every window on: weighed, but nothing requested,
        // so the tasks the moves queue decode nothing.
        needs([](int64_t f, SourceManager::SourceTimes& n) {
            if (f >= 26) n["v"].push_back(1.0);
        });
        cache()->setFrameIndex(10);
        cache()->waitForTasks();
        DecodeGate gate;
        gGate = &gate;
        setPortraitMattingFunction(&countDecode);
        SourceFrameRequests requests;
        for (int f = 0; f < 12; ++f) requests.push_back({SourceFrameKey(f / 30.0), f / 30.0});
        SourceData* entry = cache()->getSourceData("v");
        std::thread task([&] { cache()->loadSource(entry, requests); });
        {
            std::unique_lock<std::mutex> hold(gate.lock);
            gate.changed.wait(hold, [&] { return gate.decodes == 3; });
        }
        // The drawing thread moves on while the task is between two frames.
        cache()->setFrameIndex(c.moveTo);
        {
            std::lock_guard<std::mutex> hold(gate.lock);
            gate.released = true;
        }
        gate.changed.notify_all();
        task.join();
        cache()->waitForTasks();
        EXPECT_EQ(gate.decodes, c.decodes) << c.moveTo;
        setPortraitMattingFunction(nullptr);
        TearDown();
        SetUp();
    }
}

TEST_F(DecodeCacheTreeTest, GifWithAnUnreadableFileIsTriedAgain) {
    const std::string path = gif("retry.gif");
    const std::vector<uint8_t> bytes = MediaTest::readFileBytes(path);
    // Without a layer: nothing is prefetched behind the test's back.
    build(300 * kMiB, [&](RenderManager& m) { addFile(m, path, "gif", false); });
    // Weighed (so that it is not evicted) but with nothing requested: the test runs the tasks.
    needs([](int64_t f, SourceManager::SourceTimes& n) {
        if (f >= 11) n["gif"].push_back(0.0);
    });
    cache()->setFrameIndex(1);
    cache()->waitForTasks();
    SourceData* entry = cache()->getSourceData("gif");
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->valid);
    const uint8_t junk[16] = {};
    MediaTest::writeFileBytes(path, junk, sizeof junk);
    const SourceFrameRequests first = {{0, 0.0}};
    cache()->loadSource(entry, first);
    EXPECT_FALSE(entry->loading.load());
    EXPECT_TRUE(cache()->frameKeysOf("gif").empty());
    MediaTest::writeFileBytes(path, bytes.data(), bytes.size());
    cache()->loadSource(entry, first);
    EXPECT_EQ(cache()->frameKeysOf("gif"), std::vector<int64_t>{0});
}

}  // namespace

namespace {

// The cache's entry owns the rotation pass of a rotated video; the tree can drop its cache and
// draw on without it (the source then makes a pass of its own).
TEST_F(DecodeCacheTreeTest, RotatedVideoOutlivesTheCache) {
    const std::string turned = movie("turned_drop.mp4", 16, 16, 30, 3, 90);
    build(300 * kMiB, [&](RenderManager& m) { addFile(m, turned, "turned"); });
    EXPECT_EQ(codedFrameAtCentre(drawFrame(*mTree.manager, 2)), 5);
    cache()->waitForTasks();
    mTree.manager->removeSourceManamger();
    ASSERT_EQ(mTree.manager->sourceManager(), nullptr);
    mTree.manager->source("turned")->forceUnload(true, true);
    EXPECT_EQ(codedFrameAtCentre(drawFrame(*mTree.manager, 4)), 7);
}

}  // namespace
