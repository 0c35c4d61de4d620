/*
 * Follows VideoSourceProvider from opening a movie to checked pixels, identifying decoded frames
 * by the number that can be read back from their picture. A test builds a provider from a path and
 * a GL context, positions it with readFrame or readNextFrame, then collects the current frame as a
 * texture or as a block of BGRA bytes. Collecting before the first read yields nothing, so a read
 * has to come first. The last test sends such a texture through RotateRenderPass and samples the
 * rendered target.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "FrameSourceTestSupport.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/RotateRenderPass.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "support/GLTestTree.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace FrameSourceTest;

namespace {

constexpr double kFps = MediaTest::kFps;

// TimeUnit takes seconds first, so the frame number is divided by the rate. kFps is a double,
// which keeps k / kFps from truncating to whole seconds.
TimeUnit frameTime(int k) { return TimeUnit(k / kFps, kFps); }

class VideoSourceProviderTest : public GLTest {};

}  // namespace

TEST_F(VideoSourceProviderTest, MetadataOfTheFile) {
    VideoSourceProvider provider(codedMovie(), mGL->context());
    ASSERT_TRUE(provider.isValid());
    const VideoSourceMetadata& m = provider.getMetadata();
    EXPECT_TRUE(m.hasVideo);
    EXPECT_TRUE(m.hasAudio);
    EXPECT_EQ(m.colorFormat, ColorFormatRGBA);
    EXPECT_EQ(m.width, 64);
    EXPECT_EQ(m.height, 48);
    EXPECT_DOUBLE_EQ(m.fps, 30.0);
    EXPECT_NEAR(m.duration, 2.0, 0.05);
    EXPECT_GT(m.bitRate, 0);
    // Expected to be 0 even for a readable movie, although the next test reads frames 0 to 59 from
    // the same file, so frameCount cannot bound a read loop.
    EXPECT_EQ(m.frameCount, 0);
    EXPECT_DOUBLE_EQ(m.rotation, 0.0);
    // The time base is the container's duration counted in its own timescale.
    EXPECT_NEAR(m.timeBase.seconds(), m.duration, 1e-9);
    EXPECT_EQ(provider.getFilePath(), codedMovie());
    EXPECT_TRUE(provider.ownTexture());
    EXPECT_EQ(provider.outputColorFormat(), ColorFormatRGBA);
}

TEST_F(VideoSourceProviderTest, FramesThroughTexturesForwardsBackwardsAndPastTheEnd) {
    VideoSourceProvider provider(codedMovie(), mGL->context());
    ASSERT_TRUE(provider.isValid());
    std::shared_ptr<GLTexture> texture;
    EXPECT_FALSE(provider.updateTextureWithCurrentFrameData(nullptr, texture));  // no frame yet
    EXPECT_EQ(provider.getCurrentFrameData(), nullptr);

    // The number in the picture and the time stamp must both agree with k. An ASSERT in this
    // lambda leaves just the lambda; the test goes on with its next statement.
    auto expectFrame = [&](int k, const char* how) {
        ASSERT_TRUE(provider.updateTextureWithCurrentFrameData(nullptr, texture)) << how;
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->width, 64);
        EXPECT_EQ(texture->height, 48);
        EXPECT_TRUE(texture->upsideDown);
        EXPECT_EQ(frameNumberOfTexture(*texture), k) << how;
        EXPECT_NEAR(provider.getCurrentTimeStamp().seconds(), k / kFps, 1e-6) << how;
    };

    for (int k = 0; k < 60; ++k) {
        ASSERT_TRUE(provider.readFrame(nullptr, frameTime(k))) << k;
        expectFrame(k, "forwards");
    }
    // A time inside the current frame changes nothing.
    EXPECT_FALSE(provider.readFrame(nullptr, TimeUnit(59.5 / kFps, kFps)));

    // The GL name is kept across the backward seek. The same shared_ptr is passed in again, so an
    // unchanged id shows a refill and not a new texture.
    const GLuint name = texture->id;
    ASSERT_TRUE(provider.readFrame(nullptr, frameTime(12)));
    expectFrame(12, "backward seek");
    EXPECT_EQ(texture->id, name);  // the provider refills its own texture
    ASSERT_TRUE(provider.readFrame(nullptr, frameTime(27)));
    expectFrame(27, "half a second ahead");
    ASSERT_TRUE(provider.readFrame(nullptr, frameTime(58)));
    expectFrame(58, "forward jump");

    // Past the end the time is clamped to the length and the last frame is held.
    provider.readFrame(nullptr, TimeUnit(5.0, kFps));
    // The movie's frames run from 0 to 59, about 2 s, so a request for 5.0 s lands on 59. The
    // return value of that read is not asserted, just the frame it leaves current.
    expectFrame(59, "past the end");
    // Running out of frames returns false but neither drops the current frame nor makes the
    // provider invalid.
    EXPECT_FALSE(provider.readNextFrame(nullptr));
    expectFrame(59, "after the end of the track");
    EXPECT_TRUE(provider.isValid());

    // Out of order again after the end.
    ASSERT_TRUE(provider.readFrame(nullptr, frameTime(0)));
    expectFrame(0, "back to the start");
    // readNextFrame goes on from where the last readFrame landed, here from 0 to 1, so the seek
    // must also have brought the reader back from the end of the track.
    ASSERT_TRUE(provider.readNextFrame(nullptr));
    expectFrame(1, "next frame");
}

TEST_F(VideoSourceProviderTest, PixelCopiesWithoutAContext) {
    VideoSourceProvider provider(codedMovie(), nullptr);
    ASSERT_TRUE(provider.isValid());
    ASSERT_TRUE(provider.readFrame(nullptr, frameTime(33)));
    // The caller owns the returned block and releases it with std::free, not delete. Two calls on
    // the same frame therefore need two frees.
    uint8_t* first = provider.getCurrentFrameData();
    uint8_t* second = provider.getCurrentFrameData();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);  // a new block each time
    EXPECT_EQ(frameNumberOfBgra(first, 64, 48), 33);
    EXPECT_EQ(frameNumberOfBgra(second, 64, 48), 33);
    // The bottom-right pixel of the packed copy is there too (64 x 4 bytes per row).
    EXPECT_EQ(MediaTest::frameNumberOf(first + (47 * 64 + 63) * 4), 33);
    std::free(first);
    std::free(second);
    // No GL context: no texture.
    std::shared_ptr<GLTexture> texture;
    EXPECT_FALSE(provider.updateTextureWithCurrentFrameData(nullptr, texture));
    EXPECT_FALSE(texture);
}

TEST_F(VideoSourceProviderTest, UnreadableFilesAreInvalid) {
    const std::string notVideo = MediaTest::tempFile("not-a-video.mp4");
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the text is written before a provider opens the path.
    std::ofstream(notVideo) << "plain text, not a movie";
    for (const std::string& path : {notVideo, MediaTest::tempFile("missing.mp4")}) {
        VideoSourceProvider provider(path, mGL->context());
        EXPECT_FALSE(provider.isValid()) << path;
        EXPECT_EQ(provider.outputColorFormat(), ColorFormatNone);
        EXPECT_EQ(provider.getMetadata().colorFormat, ColorFormatNone);
        EXPECT_FALSE(provider.readFrame(nullptr, frameTime(1)));
        EXPECT_FALSE(provider.readNextFrame(nullptr));
        EXPECT_EQ(provider.getCurrentFrameData(), nullptr);
        std::shared_ptr<GLTexture> texture;
        EXPECT_FALSE(provider.updateTextureWithCurrentFrameData(nullptr, texture));
    }
}

TEST_F(VideoSourceProviderTest, RotatedVideoIsTurnedUprightByTheRotationPass) {
    VideoSourceProvider provider(rotatedQuadrantMovie(), mGL->context());
    ASSERT_TRUE(provider.isValid());
    const VideoSourceMetadata& m = provider.getMetadata();
    // Stored size, rotation from the display matrix.
    EXPECT_EQ(m.width, 64);
    // The rotation is reported separately and does not swap width and height. Code that shows the
    // frame has to do that, as the pass below does.
    EXPECT_EQ(m.height, 48);
    EXPECT_DOUBLE_EQ(m.rotation, 90.0);
    EXPECT_EQ(VideoSourceProvider::mattingOrientation(m.rotation), 6);

    ASSERT_TRUE(provider.readFrame(nullptr, frameTime(0)));
    std::shared_ptr<GLTexture> texture;
    ASSERT_TRUE(provider.updateTextureWithCurrentFrameData(nullptr, texture));

    GLTestTree tree(48, 64);
    // The pass is given the stored 64 x 48 and swaps the sides for 90 degrees, so the tree and the
    // target use 48 x 64. The tree is declared first and so outlives the pass that receives its
    // address.
    RotateRenderPass pass(&tree, m.width, m.height, static_cast<int>(m.rotation));
    ASSERT_EQ(pass.width(false), 48);
    ASSERT_EQ(pass.height(false), 64);
    auto target = MakeTargetTexture(48, 64);
    auto destination = std::make_shared<GLRenderDestination>(target);
    // The pass draws into the destination on top of this stack. It must be pushed before draw, and
    // is popped again before the target is read.
    tree.mSettings->mFrameBufferManager->pushDestination(destination);
    ASSERT_TRUE(pass.draw(texture, TimeUnit()));
    tree.mSettings->mFrameBufferManager->popDestination();
    const std::vector<Rgba8> shown = ReadTexture(*target);  // rows bottom first

    // Stored quadrants: top-left red, top-right green, bottom-left blue, bottom-right white.
    // Turned a quarter clockwise: red top-right, green bottom-right, blue top-left, white
    // bottom-left.
    auto at = [&](int x, int yFromTop) { return shown[(63 - yFromTop) * 48 + x]; };
    const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    // The samples are the centres of the four 24 x 32 quadrants, away from the blurred borders
    // between colours. With rows stored bottom first, at(36, 16) reads row 63 - 16 = 47, index 47
    // * 48 + 36 = 2292.
    EXPECT_TRUE(PixelNear(at(36, 16), red, 24));
    EXPECT_TRUE(PixelNear(at(36, 48), green, 24));
    EXPECT_TRUE(PixelNear(at(12, 16), blue, 24));
    EXPECT_TRUE(PixelNear(at(12, 48), white, 24));
    pass.unprepare();
}
