// A video whose frame cannot be decoded while a frame is drawn: the decode is tried once more
// after the decode cache gave back what it held (or, without the cache, with a fresh decoder);
// when that fails too the video is lost: noted with the missing media and named in one warning
// line, its layer shows nothing, and it is not decoded again. The platform's decoder is wrapped
// so that reads on the drawing thread fail as they do when memory has run out (no frame, and the
// decoder invalid from then on), either always or while the cache holds decoded frames.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DecodeCacheFixture.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Sources/VideoFrameDecoder.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/MediaTestSupport.h"
#include "support/TextCount.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace DecodeCacheTest;

namespace {

constexpr int64_t kBudget = 300LL * 1024 * 1024;

enum class Refuse { Never, Always, WhileTheCacheHoldsFrames };

// What the wrapped decoders do, set by the test.
struct Refusals {
    std::atomic<Refuse> when{Refuse::Never};
    std::thread::id drawingThread;
    SourceManager* cache = nullptr;
    std::atomic<int> refused{0};
    std::atomic<int> drawingReads{0};
};
Refusals gRefusals;
VideoFrameDecoderFactory gPlatform = nullptr;

class RefusingDecoder : public VideoFrameDecoder {
public:
    explicit RefusingDecoder(std::unique_ptr<VideoFrameDecoder> inner) : mInner(std::move(inner)) {}
    void describe(VideoSourceMetadata& metadata) override { mInner->describe(metadata); }
    bool valid() const override { return !mFailed && mInner->valid(); }
    void setDecoderThreads(int threads) override { mInner->setDecoderThreads(threads); }
    bool readNextFrame() override { return !refuses() && mInner->readNextFrame(); }
    bool readFrameAt(double seconds) override { return !refuses() && mInner->readFrameAt(seconds); }
    bool hasCurrentFrame() const override { return !mFailed && mInner->hasCurrentFrame(); }
    MediaTime currentTime() const override { return mInner->currentTime(); }
    uint8_t* currentPixels(int& width, int& height, int& stride) override {
        return mFailed ? nullptr : mInner->currentPixels(width, height, stride);
    }
    bool canMakeTextures() const override { return mInner->canMakeTextures(); }
    bool updateTexture(std::shared_ptr<GLTexture>& texture) override {
        return !mFailed && mInner->updateTexture(texture);
    }
    uint8_t* copyCurrentFrame() const override {
        return mFailed ? nullptr : mInner->copyCurrentFrame();
    }

private:
    // A read on the drawing thread that is refused fails the decoder for good.
    bool refuses() {
        if (mFailed) return true;
        if (std::this_thread::get_id() != gRefusals.drawingThread) return false;
        ++gRefusals.drawingReads;
        const Refuse when = gRefusals.when.load();
        const bool held = gRefusals.cache != nullptr && gRefusals.cache->usedSize() > 0;
        if (when == Refuse::Always || (when == Refuse::WhileTheCacheHoldsFrames && held)) {
            mFailed = true;
            ++gRefusals.refused;
        }
        return mFailed;
    }

    std::unique_ptr<VideoFrameDecoder> mInner;
    bool mFailed = false;
};

std::unique_ptr<VideoFrameDecoder> refusingDecoder(const std::string& path, void* glContext) {
    std::unique_ptr<VideoFrameDecoder> inner = gPlatform(path, glContext);
    if (!inner) return inner;
    return std::make_unique<RefusingDecoder>(std::move(inner));
}

// The coded frame number at the picture's centre, -1 when it shows no movie.
int codedFrameAt(const std::vector<Rgba8>& pixels, int width, int height) {
    const Rgba8& c = pixels[static_cast<size_t>(height / 2) * width + width / 2];
    const uint8_t bgra[4] = {c[2], c[1], c[0], c[3]};
    return MediaTest::frameNumberOf(bgra);
}

class LostMediumTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        gPlatform = setVideoFrameDecoderFactory(&refusingDecoder);
        ASSERT_NE(gPlatform, nullptr);
        gRefusals.when = Refuse::Never;
        gRefusals.drawingThread = std::this_thread::get_id();
        gRefusals.cache = nullptr;
        gRefusals.refused = 0;
        gRefusals.drawingReads = 0;
    }
    void TearDown() override {
        setVideoFrameDecoderFactory(gPlatform);
        GLTest::TearDown();
    }

    // A 64 x 48 tree of 30 frames at 30 fps: a teal picture under a movie whose frame k codes
    // k, both filling the frame.
    CachedTree tealAndMovie(bool cache) {
        // Reads are refused from the test's word on, against this tree's cache alone (a tree
        // made before is gone).
        gRefusals.when = Refuse::Never;
        gRefusals.cache = nullptr;
        const uint8_t teal[4] = {0, 128, 128, 255};
        const std::string still = solidPng("lost-teal.png", 64, 48, teal);
        const std::string clip = movie("lost-clip.mp4", 64, 48, 30, 0);
        CachedTree tree =
            makeTree(mGL->context(), 64, 48, 30.0, 30, cache, 1.0f, kBudget, [&](RenderManager& m) {
                for (const auto& [path, id] : {std::pair{still, "still"}, {clip, "clip"}}) {
                    AVSource* source = m.source(m.createAVFileSource(path, id, 0, "", true));
                    ASSERT_NE(source, nullptr);
                    ASSERT_NE(m.addAVLayer(source), nullptr);
                }
            });
        if (SourceManager* sources = tree.manager->sourceManager()) {
            // Nothing is decoded ahead but the file's first frame: every frame drawn is
            // decoded on the drawing thread, where reads are refused.
            sources->setNeedsFunction([](int64_t, SourceManager::SourceTimes&) {});
            sources->waitForTasks();
            gRefusals.cache = sources;
        }
        return tree;
    }
};

}  // namespace

// The cache holds decoded frames (the picture's, the movie's first): the movie's frame cannot be
// read until the cache has given them back, and then it is.
TEST_F(LostMediumTest, TheCacheGivesBackWhatItHoldsAndTheFrameIsReadAgain) {
    CachedTree tree = tealAndMovie(true);
    SourceManager& cache = *tree.manager->sourceManager();
    gRefusals.when = Refuse::WhileTheCacheHoldsFrames;
    const int64_t unloadedBefore = cache.counters().entriesUnloaded;
    const std::vector<Rgba8> picture = drawFrame(*tree.manager, 20);
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(gRefusals.refused.load(), 1);
    EXPECT_GE(cache.counters().entriesUnloaded - unloadedBefore, 2);
    EXPECT_EQ(codedFrameAt(picture, 64, 48), 20);
    EXPECT_TRUE(tree.manager->missingMedia().empty());
    EXPECT_FALSE(cache.isLost("clip"));
    // Later frames are read as ever.
    EXPECT_EQ(codedFrameAt(drawFrame(*tree.manager, 21), 64, 48), 21);
    cache.waitForTasks();
}

// Reads that fail however much is given back: the movie is lost once, with one warning line,
// and from then on shows nothing and is read no more; the picture under it shows.
TEST_F(LostMediumTest, AMovieThatCannotBeReadIsLostOnceAndReadNoMore) {
    for (const bool withCache : {true, false}) {
        SCOPED_TRACE(withCache ? "with the decode cache" : "without it");
        CachedTree tree = tealAndMovie(withCache);
        gRefusals.when = Refuse::Always;
        gRefusals.drawingReads = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::vector<Rgba8> first = drawFrame(*tree.manager, 10);
        const int readsAtTheLoss = gRefusals.drawingReads.load();
        std::vector<std::vector<Rgba8>> later;
        for (int64_t k : {11, 25, 3}) later.push_back(drawFrame(*tree.manager, k));
        const std::string log =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();

        // One read, and one more after giving back (or with a fresh decoder).
        EXPECT_EQ(readsAtTheLoss, 2);
        EXPECT_EQ(gRefusals.drawingReads.load(), readsAtTheLoss);
        EXPECT_EQ(tree.manager->missingMedia(), std::vector<std::string>{"lost-clip.mp4"});
        EXPECT_EQ(LinesWith(log, {"WARN", "lost-clip.mp4"}), 1) << log;
        EXPECT_EQ(LinesWith(log, {"lost-clip.mp4", "left out of the frames from here on"}), 1)
            << log;
        for (const std::vector<Rgba8>& picture : later) {
            ASSERT_FALSE(picture.empty());
            const Rgba8& centre = picture[24 * 64 + 32];
            EXPECT_EQ(centre, (Rgba8{0, 128, 128, 255}));
        }
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first[24 * 64 + 32], (Rgba8{0, 128, 128, 255}));
        if (SourceManager* cache = tree.manager->sourceManager()) {
            EXPECT_TRUE(cache->isLost("clip"));
            cache->waitForTasks();
        }
    }
}
