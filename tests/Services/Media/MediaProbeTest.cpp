/*
 * Checks what MediaProbe reports for a movie of known content and for a missing file, and that the
 * process-wide MediaInfoProvider can be swapped. The second test changes state shared by the whole
 * process, so it has to put the default back before it ends.
 */
#include <gtest/gtest.h>

#include "Render/Sources/MediaInfoProvider.h"
#include "RenderPlatforms/Linux/Services/Media/MediaProbe.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace MediaTest;

TEST(MediaProbe, DescribesAWrittenMovie) {
    const std::string path = tempFile("probe.mp4");
    writeTestMovie(path);
    MediaInfo info;
    ASSERT_TRUE(MediaProbe().probe(path, info));
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_DOUBLE_EQ(info.fps, 30.0);
    EXPECT_EQ(info.frameCount, kFrames);
    // The duration has slack for the sound, whose last AAC frame of 1024 samples (23 ms) may reach
    // past the pictures.
    EXPECT_NEAR(info.duration, 2.0, 0.03);
    EXPECT_EQ(info.durationTime.seconds(), info.duration);
    EXPECT_GT(info.bitRate, 0);
    EXPECT_EQ(info.rotation, 0);
    EXPECT_EQ(info.transform[0], 1);
    EXPECT_EQ(info.transform[3], 1);
    EXPECT_EQ(info.pixelAspectRatio, 1.0f);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_EQ(info.audioSampleRate, 44100);
    EXPECT_EQ(info.audioChannels, 2);

    MediaInfo missing;
    // A stale value set beforehand shows that a failed probe also resets the result.
    missing.width = 5;
    EXPECT_FALSE(MediaProbe().probe(tempFile("nothing.mp4"), missing));
    EXPECT_FALSE(missing.hasVideo);
    EXPECT_EQ(missing.width, 0);
}

namespace {
// Answers from the path alone without opening a file, so the 10 s result proves that the
// replacement was asked.
class FixedDurations : public MediaInfoProvider {
public:
    bool probe(const std::string& path, MediaInfo& info) override {
        info = MediaInfo();
        info.hasVideo = true;
        info.duration = path == "long.mp4" ? 10.0 : 3.0;
        info.fps = 25;
        return true;
    }
};
}  // namespace

TEST(MediaInfoProvider, ProcessWideProviderCanBeReplaced) {
    EXPECT_NE(dynamic_cast<MediaProbe*>(MediaInfoProvider::shared().get()), nullptr);
    MediaInfoProvider::setShared(std::make_shared<FixedDurations>());
    MediaInfo info;
    EXPECT_TRUE(MediaInfoProvider::shared()->probe("long.mp4", info));
    EXPECT_EQ(info.duration, 10.0);
    // Passing null brings back the MediaProbe default, as the next line checks.
    MediaInfoProvider::setShared(nullptr);
    EXPECT_NE(dynamic_cast<MediaProbe*>(MediaInfoProvider::shared().get()), nullptr);
}
