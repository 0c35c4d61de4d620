// The offscreen frame target: a ZE2 template drawn by a render context into the target and read
// back comes out top row first, and the pixel-buffer pool hands buffers round without new memory.
// The template (20 x 10): a blue background solid and a red 10 x 5 solid in its top-left
// quarter; worked by hand, rows 0..4 of columns 0..9 are red, everything else blue.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBufferPool.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"
#include "support/GLTestContext.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
namespace fs = std::filesystem;

namespace {

const char kCorner[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 25, "duration": 50,
    "size": [20, 10],
    "assets": [
        {"key": "blue", "type": 4, "name": "#0000FF", "size": [20, 10]},
        {"key": "red", "type": 4, "name": "#FF0000", "size": [10, 5]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 25, "duration": 50, "size": [20, 10], "layers": [
        {"l": 0, "f": 5, "a": 1, "s": "blue", "r": [0, 0, 2],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [10, 5, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [10, 5, 0]}]}]}},
        {"l": 0, "f": 5, "a": 2, "s": "red", "r": [0, 0, 2],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [0, 0, 0]}]}]}}
    ]}]})";

class OffscreenFrameTargetTest : public GLTest {};

Rgba8 PixelAt(const PixelBuffer& picture, int x, int y) {
    const uint8_t* p = picture.row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace

TEST_F(OffscreenFrameTargetTest, RenderContextFrameReadsBackTopRowFirst) {
    const fs::path folder = fs::temp_directory_path() / "offscreen-frame-target-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "ze.json") << kCorner;
    {
        Config config = TemplateOpener::OpenConfig(folder.string());
        OffscreenFrameTarget target;
        ASSERT_TRUE(target.create(config.outputWidth(), config.outputHeight()));
        RenderContext context(&config, mGL->context(), OffscreenFrameTarget::kContextFlip,
                              OffscreenFrameTarget::kContextTexture, target.contextFramebuffer());
        ASSERT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit());

        PixelBuffer picture;
        ASSERT_TRUE(target.readPixels(picture));
        ASSERT_EQ(picture.width(), 20);
        ASSERT_EQ(picture.height(), 10);
        EXPECT_EQ(picture.format(), PixelFormat::RGBA);
        // 20 pixels are 80 bytes: the rows are padded, so the padded read path is the one taken.
        EXPECT_GT(picture.stride(), 80);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool red = x < 10 && y < 5;
                const Rgba8 expected = red ? Rgba8{255, 0, 0, 255} : Rgba8{0, 0, 255, 255};
                EXPECT_TRUE(PixelNear(PixelAt(picture, x, y), expected, 1)) << x << "," << y;
            }
        }

        // A second frame into the same buffer keeps its memory.
        const uint8_t* memory = picture.data();
        context.draw(nullptr, TimeUnit());
        ASSERT_TRUE(target.readPixels(picture));
        EXPECT_EQ(picture.data(), memory);
    }
    fs::remove_all(folder);
}

TEST_F(OffscreenFrameTargetTest, RefusesUnusableSizesAndReadsNothingWithoutTarget) {
    OffscreenFrameTarget target;
    PixelBuffer picture;
    EXPECT_FALSE(target.readPixels(picture));
    EXPECT_EQ(target.contextFramebuffer(), -1);
    for (auto size : {std::pair<int, int>{0, 10}, {10, -1}, {1 << 20, 4}}) {
        EXPECT_FALSE(target.create(size.first, size.second));
        EXPECT_FALSE(target.valid());
    }
    ASSERT_TRUE(target.create(16, 4));
    EXPECT_TRUE(target.valid());
    EXPECT_GE(target.contextFramebuffer(), 0);
    target.release();
    EXPECT_FALSE(target.valid());
}

TEST(PixelBufferPoolTest, HandsOutItsBuffersAndTakesThemBack) {
    PixelBufferPool pool(2);
    EXPECT_EQ(pool.capacity(), 2u);
    PixelBufferPool::Handle a = pool.acquire();
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->allocate(32, 8, PixelFormat::RGBA));
    const uint8_t* memory = a->data();
    PixelBufferPool::Handle b = pool.tryAcquire();
    ASSERT_TRUE(b);
    EXPECT_FALSE(pool.tryAcquire());
    EXPECT_EQ(pool.available(), 0u);

    // A waiting acquire gets the buffer given back, with its memory.
    auto waiting = std::async(std::launch::async, [&pool] { return pool.acquire(); });
    a.reset();
    PixelBufferPool::Handle again = waiting.get();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->allocate(32, 8, PixelFormat::RGBA));
    EXPECT_EQ(again->data(), memory);
}

TEST(PixelBufferPoolTest, CloseWakesWaitersAndHandlesMayOutliveThePool) {
    PixelBufferPool::Handle kept(nullptr, PixelBufferPool::Return{});
    {
        PixelBufferPool pool(1);
        kept = pool.acquire();
        ASSERT_TRUE(kept);
        auto waiting = std::async(std::launch::async, [&pool] { return pool.acquire(); });
        pool.close();
        EXPECT_FALSE(waiting.get());
        EXPECT_FALSE(pool.tryAcquire());
        pool.reopen();
        EXPECT_FALSE(pool.tryAcquire());  // the only buffer is still out
    }
    ASSERT_TRUE(kept->allocate(4, 4, PixelFormat::BGRA));
    kept.reset();  // the pool object is gone; the buffer goes with the shared state
}
