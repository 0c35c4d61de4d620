#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "GifFixtures.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/GifSourceProvider.h"
#include "RenderPlatforms/Linux/Services/Images/GifDecoder.h"
#include "support/GLTestContext.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace GifFixture;

namespace {

using Pixels = std::vector<std::vector<uint8_t>>;  // R, G, B, A per pixel, rows from the top
const std::vector<uint8_t> kClear = {0, 0, 0, 0};

std::string gifPath(const std::string& name, const Gif& gif) {
    const std::string path = MediaTest::tempFile(name);
    EXPECT_TRUE(write(path, gif)) << name;
    return path;
}

// The canvas the provider hands out, pixel by pixel.
Pixels canvasOf(GifSourceProvider& provider) {
    Pixels out;
    uint8_t* data = provider.getCurrentFrameData();
    if (data == nullptr) return out;
    const int n = provider.getMetadata().width * provider.getMetadata().height;
    for (int i = 0; i < n; ++i) out.emplace_back(data + i * 4, data + i * 4 + 4);
    std::free(data);
    return out;
}

// A 4 x 4 picture from a row-major list of palette colours (-1: transparent black).
Pixels picture(std::initializer_list<int> colours) {
    Pixels out;
    for (int c : colours) out.push_back(c < 0 ? kClear : rgba(static_cast<Colour>(c)));
    return out;
}

constexpr int X = -1;  // transparent black in picture()
constexpr int R = Red, G = Green, B = Blue, W = White;

}  // namespace

TEST(GifSourceProvider, DisposalToBackgroundLeavesATransparentHole) {
    Gif gif;  // 4 x 4, background white
    gif.frames.push_back(solid(0, 0, 2, 2, Red));
    gif.frames.push_back(solid(2, 2, 2, 2, Green, 2, 20));
    Frame blue = solid(0, 2, 2, 1, Blue, 1, 0);
    blue.pixels = {Blue, Black};  // black is transparent: only one pixel drawn
    blue.transparent = Black;
    gif.frames.push_back(blue);
    GifSourceProvider provider(gifPath("dispose2.gif", gif), true);
    ASSERT_TRUE(provider.isValid());

    ASSERT_TRUE(provider.readNextFrame(0LL));
    // The first frame covers only the top-left corner; the rest is the background colour.
    EXPECT_EQ(canvasOf(provider), picture({R, R, W, W, R, R, W, W, W, W, W, W, W, W, W, W}));
    ASSERT_TRUE(provider.readNextFrame(nullptr));
    EXPECT_EQ(canvasOf(provider), picture({R, R, W, W, R, R, W, W, W, W, G, G, W, W, G, G}));
    ASSERT_TRUE(provider.readNextFrame(nullptr));
    // The green rectangle is cleared to transparent black, not to white.
    EXPECT_EQ(canvasOf(provider), picture({R, R, W, W, R, R, W, W, B, W, X, X, W, W, X, X}));
    EXPECT_FALSE(provider.readNextFrame(2LL));  // the same frame again
}

TEST(GifSourceProvider, DisposalToPreviousRestoresTheCanvas) {
    Gif gif;
    gif.frames.push_back(solid(0, 0, 4, 4, Red));
    gif.frames.push_back(solid(0, 0, 2, 2, Green, 3));
    gif.frames.push_back(solid(2, 2, 2, 2, Blue));
    gif.frames.push_back(solid(0, 3, 1, 1, Yellow, 3));
    gif.frames.push_back(solid(3, 0, 1, 1, Cyan));
    GifSourceProvider provider(gifPath("dispose3.gif", gif), true);
    ASSERT_TRUE(provider.isValid());
    const int Y = Yellow, C = Cyan;
    const Pixels frames[] = {
        picture({R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R}),
        picture({G, G, R, R, G, G, R, R, R, R, R, R, R, R, R, R}),
        picture({R, R, R, R, R, R, R, R, R, R, B, B, R, R, B, B}),
        picture({R, R, R, R, R, R, R, R, R, R, B, B, Y, R, B, B}),
        picture({R, R, R, C, R, R, R, R, R, R, B, B, R, R, B, B}),
    };
    // Out of order: every frame must come out the same whichever frame was shown before.
    for (int k : {4, 1, 3, 0, 2, 4, 3}) {
        EXPECT_TRUE(provider.readNextFrame(static_cast<long long>(k))) << k;
        EXPECT_EQ(provider.currentFrame(), k);
        EXPECT_EQ(canvasOf(provider), frames[k]) << "frame " << k;
    }
}

TEST(GifSourceProvider, TimingLoopCountAndShortDelays) {
    Gif gif;
    gif.loopCount = 2;
    gif.frames.push_back(solid(0, 0, 4, 4, Red, 1, 10));
    gif.frames.push_back(solid(0, 0, 4, 4, Green, 1, 20));
    gif.frames.push_back(solid(0, 0, 4, 4, Blue, 1, 30));
    GifSourceProvider provider(gifPath("loop.gif", gif), false);
    ASSERT_TRUE(provider.isValid());
    const VideoSourceMetadata& m = provider.getMetadata();
    EXPECT_EQ(provider.playCount(), 3u);
    EXPECT_EQ(m.frameCount, 9);
    EXPECT_DOUBLE_EQ(m.duration, 1.8);
    EXPECT_DOUBLE_EQ(m.fps, 5.0);
    EXPECT_EQ(m.colorFormat, ColorFormatRGBA);
    EXPECT_EQ(m.width, 4);
    EXPECT_EQ(provider.totalMilliseconds(), 1800);
    EXPECT_EQ(provider.getTimeMap(), (std::map<uint64_t, int32_t>{{0, 0}, {100, 1}, {300, 2}}));
    EXPECT_FALSE(provider.ownTexture());

    // Times are divided by the three plays; a time exactly at a frame's start shows the frame
    // before it.
    struct Case {
        double seconds;
        int frame;
    } cases[] = {{0.0, 0}, {0.3, 0}, {0.33, 1}, {0.9, 1}, {0.93, 2}, {1.8, 2}, {5.0, 2}, {-1.0, 0}};
    for (const Case& c : cases) {
        provider.readFrame(nullptr, TimeUnit(c.seconds, 30.0));
        EXPECT_EQ(provider.currentFrame(), c.frame) << c.seconds;
        EXPECT_EQ(canvasOf(provider)[0], rgba(static_cast<Colour>(Red + c.frame))) << c.seconds;
    }
    provider.readNextFrame(1LL);
    EXPECT_DOUBLE_EQ(provider.getCurrentTimeStamp().seconds(), 0.1);
    // Frame indexes of later plays fold into the first play.
    EXPECT_TRUE(provider.readNextFrame(8LL));
    EXPECT_EQ(provider.currentFrame(), 2);

    Gif shortDelays;
    shortDelays.frames.push_back(solid(0, 0, 4, 4, Red, 1, 0));
    shortDelays.frames.push_back(solid(0, 0, 4, 4, Green, 1, 1));
    GifSourceProvider fast(gifPath("short.gif", shortDelays), false);
    EXPECT_DOUBLE_EQ(fast.getMetadata().duration, 0.2);
    EXPECT_EQ(fast.getTimeMap(), (std::map<uint64_t, int32_t>{{0, 0}, {100, 1}}));

    Gif single;
    single.frames.push_back(solid(0, 0, 4, 4, Red, 1, 500));
    GifSourceProvider still(gifPath("single.gif", single), true);
    EXPECT_DOUBLE_EQ(still.getMetadata().duration, 0.1);
    EXPECT_EQ(still.getMetadata().frameCount, 1);
}

TEST(GifSourceProvider, FramesAreCountedByControlBlocks) {
    // The middle image has no graphic control block: two frames are counted, the second one
    // is the middle image (drawn opaque), and the third image is never reached.
    Gif gif;
    gif.frames.push_back(solid(0, 0, 4, 4, Red, 1, 10));
    Frame bare = solid(0, 0, 2, 2, Green);
    bare.hasControlBlock = false;
    gif.frames.push_back(bare);
    gif.frames.push_back(solid(0, 0, 4, 4, Blue, 1, 30));
    GifSourceProvider provider(gifPath("bare.gif", gif), true);
    ASSERT_TRUE(provider.isValid());
    EXPECT_EQ(provider.getMetadata().frameCount, 2);
    EXPECT_DOUBLE_EQ(provider.getMetadata().duration, 0.4);
    ASSERT_TRUE(provider.readNextFrame(5LL));  // clamped to the last frame
    EXPECT_EQ(provider.currentFrame(), 1);
    EXPECT_EQ(canvasOf(provider), picture({G, G, R, R, G, G, R, R, R, R, R, R, R, R, R, R}));

    // No control block at all: not accepted.
    Gif none;
    Frame only = solid(0, 0, 4, 4, Red);
    only.hasControlBlock = false;
    none.frames.push_back(only);
    testing::internal::CaptureStdout();
    GifSourceProvider rejected(gifPath("nogce.gif", none), true);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(rejected.isValid());
    EXPECT_NE(log.find("Gif info read failed"), std::string::npos) << log;
    EXPECT_FALSE(rejected.readNextFrame(0LL));
    EXPECT_EQ(rejected.getCurrentFrameData(), nullptr);
}

TEST(GifSourceProvider, TruncatedFilesStopAtTheLastDecodableImage) {
    Gif gif;
    gif.frames.push_back(solid(0, 0, 4, 4, Red));
    gif.frames.push_back(solid(0, 0, 2, 2, Green));
    gif.frames.push_back(solid(2, 2, 2, 2, Blue));
    const std::string path = gifPath("truncated.gif", gif);
    const std::string scratch = MediaTest::tempFile("prefix.gif");
    // Cut inside the third image's data: its control block and descriptor are there (so the
    // scan counts three frames) but not its pixels.
    const long twoFrames = prefixSize(scratch, gif, 2) - 1;  // without the trailer
    ASSERT_GT(twoFrames, 0);
    ASSERT_TRUE(truncate(path, twoFrames + 8 + 10 + 1 + 3));

    GifSourceProvider provider(path, true);
    ASSERT_TRUE(provider.isValid());
    EXPECT_EQ(provider.getMetadata().frameCount, 3);
    const Pixels second = picture({G, G, R, R, G, G, R, R, R, R, R, R, R, R, R, R});
    // Straight to the missing frame: the last decodable one is composed.
    ASSERT_TRUE(provider.readNextFrame(2LL));
    EXPECT_EQ(provider.currentFrame(), 1);
    EXPECT_EQ(canvasOf(provider), second);
    EXPECT_FALSE(provider.readNextFrame(2LL));  // nothing more to show, nothing read again
    EXPECT_FALSE(provider.readFrame(nullptr, TimeUnit(0.25, 30.0)));
    EXPECT_EQ(canvasOf(provider), second);
    ASSERT_TRUE(provider.readNextFrame(0LL));
    EXPECT_EQ(canvasOf(provider), picture({R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R}));

    // Cut inside the first image: nothing can be shown.
    const long header = prefixSize(scratch, gif, 0) - 1;
    ASSERT_TRUE(write(path, gif));
    ASSERT_TRUE(truncate(path, header + 8 + 10 + 2));
    GifSourceProvider empty(path, true);
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.readNextFrame(0LL));
    // Without decoding it is described, and drawing then finds no image.
    GifSourceProvider described(path, false);
    EXPECT_TRUE(described.isValid());
    EXPECT_FALSE(described.readNextFrame(0LL));
    EXPECT_EQ(described.currentFrame(), -1);
}

TEST(GifDecoder, SnapshotsServeJumps) {
    // 8 x 8 screen, white background; frame j paints pixel j red, green or blue, so frame k
    // shows pixels 0..k painted.
    Gif gif;
    gif.width = 8;
    gif.height = 8;
    for (int j = 0; j < 50; ++j)
        gif.frames.push_back(solid(j % 8, j / 8, 1, 1, static_cast<Colour>(Red + j % 3)));
    const std::string path = gifPath("long.gif", gif);
    GifDecoder decoder(path.c_str(), true);
    ASSERT_TRUE(decoder.isValid());
    std::vector<uint32_t> canvas(64, 0);
    EXPECT_EQ(decoder.drawFrame(45, canvas.data(), -1), 45);
    EXPECT_EQ(decoder.cacheBufferCount(), 2u);  // after frames 20 and 40

    auto painted = [&](const std::vector<uint32_t>& c, int upTo) {
        const uint32_t white = 0xFFFFFFFFu;
        for (int p = 0; p < 64; ++p) {
            const bool shouldBePainted = p <= upTo;
            if ((c[p] != white) != shouldBePainted)
                return testing::AssertionFailure() << "pixel " << p;
        }
        return testing::AssertionSuccess();
    };
    EXPECT_TRUE(painted(canvas, 45));
    // Back to 43 from scratch: starts at the snapshot of frame 40.
    std::vector<uint32_t> other(64, 0x12345678u);
    EXPECT_EQ(decoder.drawFrame(43, other.data(), -1), 43);
    EXPECT_TRUE(painted(other, 43));
    EXPECT_TRUE(decoder.restoreCacheBuffer(other.data(), 8, 40));
    EXPECT_TRUE(painted(other, 40));
    EXPECT_FALSE(decoder.restoreCacheBuffer(other.data(), 8, 41));  // none taken there
}

// A large screen with many frames: the snapshots stay within their memory budget, and frames
// past the last kept snapshot are still drawn right (redrawn from the nearest kept one).
TEST(GifDecoder, SnapshotMemoryStaysWithinItsBudget) {
    Gif gif;
    gif.width = 2048;
    gif.height = 2048;
    for (int j = 0; j < 200; ++j)
        gif.frames.push_back(solid(j, 0, 1, 1, static_cast<Colour>(Red + j % 3)));
    const std::string path = gifPath("large-screen.gif", gif);
    GifDecoder decoder(path.c_str(), true);
    ASSERT_TRUE(decoder.isValid());
    const size_t canvasBytes = size_t{2048} * 2048 * sizeof(uint32_t);
    std::vector<uint32_t> canvas(size_t{2048} * 2048, 0);
    EXPECT_EQ(decoder.drawFrame(199, canvas.data(), -1), 199);
    EXPECT_GE(decoder.cacheBufferCount(), 1u);
    EXPECT_LE(decoder.cacheBufferCount() * canvasBytes, GifDecoder::kMaxSnapshotBytes);
    const uint32_t white = 0xFFFFFFFFu;
    EXPECT_NE(canvas[199], white);
    EXPECT_EQ(canvas[200], white);
    // A jump well past the last snapshot, from scratch.
    std::vector<uint32_t> other(size_t{2048} * 2048, 0x12345678u);
    EXPECT_EQ(decoder.drawFrame(150, other.data(), -1), 150);
    EXPECT_NE(other[150], white);
    EXPECT_EQ(other[151], white);
    EXPECT_LE(decoder.cacheBufferCount() * canvasBytes, GifDecoder::kMaxSnapshotBytes);
}

namespace {
class GifTextureTest : public GLTest {};
}  // namespace

TEST_F(GifTextureTest, CanvasUploadsIntoTextures) {
    Gif gif;
    gif.frames.push_back(solid(0, 0, 4, 4, Red));
    gif.frames.push_back(solid(0, 0, 4, 2, Green));  // top half
    GifSourceProvider provider(gifPath("texture.gif", gif), true);
    ASSERT_TRUE(provider.isValid());

    // Nothing composed yet: no upload, the texture pointer stays as it was.
    std::shared_ptr<GLTexture> texture;
    EXPECT_FALSE(provider.updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_FALSE(texture);

    ASSERT_TRUE(provider.readNextFrame(0LL));
    ASSERT_TRUE(provider.updateTextureWithCurrentFrameData(nullptr, texture));
    ASSERT_TRUE(texture);
    EXPECT_NE(texture->id, 0u);
    EXPECT_TRUE(texture->upsideDown);
    EXPECT_EQ(texture->width, 4);
    std::vector<Rgba8> pixels = ReadTexture(*texture);
    ASSERT_EQ(pixels.size(), 16u);
    EXPECT_EQ(pixels[0], (Rgba8{255, 0, 0, 255}));

    // The same texture is refilled: texture row 0 holds the canvas's top row (green).
    const GLuint name = texture->id;
    ASSERT_TRUE(provider.readNextFrame(1LL));
    ASSERT_TRUE(provider.updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_EQ(texture->id, name);
    pixels = ReadTexture(*texture);
    EXPECT_EQ(pixels[0], (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(pixels[15], (Rgba8{255, 0, 0, 255}));
    DeleteTexture(*texture);
}
