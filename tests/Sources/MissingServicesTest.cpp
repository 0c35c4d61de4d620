// The engine reaches GIF decoding, video decoding and media probing only through the interfaces
// it owns; the platform's services install themselves when the library loads. Without them, the
// frame sources and the probe fail cleanly with a log line instead of crashing.
#include <gtest/gtest.h>

#include <string>

#include "GifFixtures.h"
#include "Render/Sources/GifFrameDecoder.h"
#include "Render/Sources/GifSourceProvider.h"
#include "Render/Sources/MediaInfoProvider.h"
#include "Render/Sources/VideoFrameDecoder.h"
#include "Render/Sources/VideoSourceProvider.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;

namespace {

// The log output of a call.
template <class Call>
std::string logOf(Call call) {
    // Standard output is redirected from here until the captured text is fetched, so the result
    // holds only what the call printed. A capture cannot be nested in another one.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(MissingServices, GifSourceWithoutADecoderIsInvalid) {
    const std::string path = MediaTest::tempFile("missing-decoder.gif");
    GifFixture::Gif gif;
    gif.frames = {GifFixture::solid(0, 0, 4, 4, GifFixture::Red),
                  GifFixture::solid(0, 0, 4, 4, GifFixture::Blue)};
    ASSERT_TRUE(GifFixture::write(path, gif));
    // The same file is valid while a decoder is installed, so the failure below comes from the
    // missing factory and not from the file.
    EXPECT_TRUE(GifSourceProvider(path, true).isValid());

    // The setter hands back the factory it replaces. It has to be kept and put back, or later
    // tests in this process would find no GIF decoder.
    const GifFrameDecoderFactory installed = setGifFrameDecoderFactory(nullptr);
    ASSERT_NE(installed, nullptr);
    // The checks in the lambda are EXPECTs, which do not leave the test early, so the factory is
    // restored even when one of them fails.
    const std::string log = logOf([&] {
        GifSourceProvider provider(path, true);
        EXPECT_FALSE(provider.isValid());
        EXPECT_FALSE(provider.readNextFrame(1LL));
        EXPECT_EQ(provider.getCurrentFrameData(), nullptr);
    });
    setGifFrameDecoderFactory(installed);
    EXPECT_NE(log.find("no GIF decoder is installed"), std::string::npos) << log;
}

TEST(MissingServices, VideoSourceWithoutADecoderIsInvalid) {
    const std::string path = MediaTest::tempFile("missing-decoder.mp4");
    MediaTest::MovieOptions options;
    options.frames = 2;
    options.audio = false;
    MediaTest::writeTestMovie(path, options);
    EXPECT_TRUE(VideoSourceProvider(path, nullptr).isValid());

    const VideoFrameDecoderFactory installed = setVideoFrameDecoderFactory(nullptr);
    ASSERT_NE(installed, nullptr);
    // Construction happens inside the capture so that its log line is caught. With no decoder the
    // provider still keeps its path, while reads return false and the getters give neutral values:
    // null data, time 0 and no colour format.
    const std::string log = logOf([&] {
        VideoSourceProvider provider(path, nullptr);
        provider.setMattingEnable(true);
        EXPECT_FALSE(provider.isValid());
        EXPECT_EQ(provider.getFilePath(), path);
        EXPECT_FALSE(provider.readNextFrame(nullptr));
        EXPECT_FALSE(provider.readFrame(nullptr, TimeUnit(0.5, 30.0)));
        EXPECT_EQ(provider.getCurrentFrameData(), nullptr);
        EXPECT_EQ(provider.getCurrentTimeStamp().seconds(), 0.0);
        EXPECT_EQ(provider.outputColorFormat(), ColorFormatNone);
    });
    setVideoFrameDecoderFactory(installed);
    EXPECT_NE(log.find("no video decoder is installed"), std::string::npos) << log;
}

TEST(MissingServices, ProbingWithoutAPlatformProbeFails) {
    const std::shared_ptr<MediaInfoProvider> installed =
        MediaInfoProvider::setPlatformProbe(nullptr);
    ASSERT_NE(installed, nullptr);
    MediaInfo info;
    // The width of 7 and the true result are set beforehand so that the checks can tell a failed
    // probe that resets its output from one that leaves it alone.
    info.width = 7;
    bool probed = true;
    const std::string log =
        logOf([&] { probed = MediaInfoProvider::shared()->probe("any.mp4", info); });
    MediaInfoProvider::setPlatformProbe(installed);
    EXPECT_FALSE(probed);
    EXPECT_EQ(info.width, 0);  // all defaults
    EXPECT_NE(log.find("no media probe is installed"), std::string::npos) << log;
    // The shared probe is the very object that was installed before, which shows that the restore
    // worked.
    EXPECT_EQ(MediaInfoProvider::shared(), installed);
}
