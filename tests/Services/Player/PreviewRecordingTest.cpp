// A preview recording's clock: the first picture at 0, later pictures only when sound has been
// played since the last one, each stamped with the sound's clock; the file appears only when
// finished.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "RenderPlatforms/Linux/Services/Player/PreviewRecording.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;

namespace {

// At 44100 Hz and 30 pictures a second, one picture lasts 1470 sample frames, the block size used
// below.
PreviewRecordingSettings smallSettings() {
    PreviewRecordingSettings settings;
    settings.width = 32;
    settings.height = 16;
    settings.frameRate = 30;
    settings.sampleRate = 44100;
    settings.channels = 2;
    return settings;
}

TEST(PreviewRecordingTest, PicturesFollowTheSoundClock) {
    TolvaneTest::ScratchFolder scratch("preview-recording");
    const std::string path = scratch.path() + "/out.mp4";
    PreviewRecording recording;
    ASSERT_TRUE(recording.begin(path, smallSettings()));
    PixelBuffer picture;
    ASSERT_TRUE(picture.allocate(32, 16, PixelFormat::RGBA));
    picture.fill(200, 100, 50, 255);
    // Both channels are interleaved, so the block holds 2940 floats, while appendSound is given
    // the count per channel, 1470.
    const std::vector<float> block(1470 * 2, 0.0f);  // 1/30 s of silence

    // (sound blocks before the picture, expected outcome)
    struct Step {
        int blocks;
        PreviewRecording::Append outcome;
    };
    // Blocks add up from row to row: the sound stands at 0, 0, 1470, 4410 and 4410 frames when
    // each picture arrives. The fourth is therefore stamped 4410 / 44100 = 0.1 s, and no picture
    // is made up for the 2/30 s it skipped over.
    const Step steps[] = {
        {0, PreviewRecording::Append::Written},  // the first picture, at 0
        {0, PreviewRecording::Append::Skipped},  // no sound since: nothing
        {1, PreviewRecording::Append::Written},  // at 1/30 s
        {2, PreviewRecording::Append::Written},  // at 3/30 s
        {0, PreviewRecording::Append::Skipped},
    };
    for (const Step& step : steps) {
        for (int i = 0; i < step.blocks; ++i) {
            // Sound goes in before its picture, since the picture takes its time from the sound
            // already appended.
            EXPECT_EQ(recording.appendSound(block.data(), 1470), PreviewRecording::Append::Written);
        }
        EXPECT_EQ(recording.appendPicture(picture), step.outcome);
    }
    // Skipped pictures are not counted: three of the five calls wrote one.
    EXPECT_EQ(recording.picturesWritten(), 3);
    EXPECT_FALSE(std::ifstream(path).good());  // nothing at the path before the finish
    ASSERT_TRUE(recording.finish());
    EXPECT_FALSE(recording.active());

    // Reading the finished file back checks the times stored in it, not just what the recorder
    // reported.
    VideoReader reader;
    ASSERT_TRUE(reader.open(path));
    SampleBuffer sample;
    std::vector<double> times;
    while (reader.readNextFrame(sample)) times.push_back(sample.pts.seconds());
    ASSERT_EQ(times.size(), 3u);
    // One millisecond leaves room for rounding to the file's time units, yet is far below the 33
    // ms between pictures, so a picture one step off still fails.
    EXPECT_NEAR(times[0], 0.0, 1e-3);
    EXPECT_NEAR(times[1], 1.0 / 30, 1e-3);
    EXPECT_NEAR(times[2], 3.0 / 30, 1e-3);
}

TEST(PreviewRecordingTest, CancelledOrUnusableRecordingsLeaveNoFile) {
    TolvaneTest::ScratchFolder scratch("preview-recording");
    const std::string path = scratch.path() + "/out.mp4";
    PreviewRecording recording;
    ASSERT_TRUE(recording.begin(path, smallSettings()));
    PixelBuffer picture;
    ASSERT_TRUE(picture.allocate(32, 16, PixelFormat::RGBA));
    picture.fill(0, 0, 0, 255);
    // A picture is written first so that cancelling has something to discard.
    EXPECT_EQ(recording.appendPicture(picture), PreviewRecording::Append::Written);
    recording.cancel();
    // After a cancel, a late picture is skipped and finishing fails, so a caller that goes on a
    // little longer does not bring the file back.
    EXPECT_EQ(recording.appendPicture(picture), PreviewRecording::Append::Skipped);
    EXPECT_FALSE(recording.finish());
    EXPECT_FALSE(std::ifstream(path).good());

    // The same recorder is used again after its cancel. A refused begin must leave a message
    // saying why.
    PreviewRecordingSettings unusable = smallSettings();
    unusable.width = 0;
    EXPECT_FALSE(recording.begin(path, unusable));
    EXPECT_FALSE(recording.errorMessage().empty());
    // A missing folder is a refusal; it is not created.
    EXPECT_FALSE(recording.begin(scratch.path() + "/no-such-folder/out.mp4", smallSettings()));
}

}  // namespace
