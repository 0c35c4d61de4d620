#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseFirstPass.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReverseSecondPass.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSound.h"
#include "RenderPlatforms/Linux/Services/Reverse/ReversedSoundWriter.h"
#include "support/MediaTestSupport.h"
#include "support/ReverseClips.h"

using namespace Tolvane::Core;
using namespace ReverseTest;
using MediaTest::fileExists;
using MediaTest::tempFile;

namespace {

TEST(ReverseFirstPass, WritesAnAllKeyFrameCopyAndKeepsTheLastFrame) {
    const std::string input = tempFile("first-in.mp4");
    const std::string intermediate = tempFile("first-intermediate.mp4");
    writeClip(input, {0, 1, 3, 4}, 6, false);
    std::atomic<bool> cancelled{false};
    ReverseFirstPass pass(cancelled);
    ReverseIntermediate clip;
    std::vector<double> reports;
    ASSERT_EQ(pass.run(
                  input, intermediate, [&](double s) { reports.push_back(s); }, clip),
              ReversePassOutcome::Done)
        << pass.error();
    ASSERT_EQ(clip.frameCount(), 4u);
    ASSERT_GT(clip.timescale, 0);
    const double ts = clip.timescale;
    EXPECT_NEAR(clip.frameTimes[2] / ts, 3 / 30.0, 1e-4);
    EXPECT_NEAR(clip.end / ts, 6 / 30.0, 1e-4);
    EXPECT_EQ(frameNumberOf(clip.lastFrame.pixels.row(24) + 32 * 4), 3);
    EXPECT_EQ(reports.size(), 4u);

    // Every frame of the intermediate file is a key frame.
    const std::string keyFlags = MediaTest::runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" +
        intermediate + "'");
    EXPECT_EQ(keyFlags, "K_\nK_\nK_\nK_\n");
}

TEST(ReverseFirstPass, CancellingLeavesNoIntermediateFile) {
    const std::string input = tempFile("first-cancel-in.mp4");
    const std::string intermediate = tempFile("first-cancel.mp4");
    writeClip(input, evenTimes(10), 10, false);
    std::atomic<bool> cancelled{false};
    ReverseFirstPass pass(cancelled);
    ReverseIntermediate clip;
    EXPECT_EQ(pass.run(
                  input, intermediate, [&](double) { cancelled = true; }, clip),
              ReversePassOutcome::Cancelled);
    EXPECT_FALSE(fileExists(intermediate));
    EXPECT_TRUE(tempEntries(".first-cancel").empty());
}

TEST(ReverseSecondPass, CancellingOrAMissingIntermediateLeavesNoOutput) {
    const std::string input = tempFile("second-in.mp4");
    const std::string intermediate = tempFile("second-intermediate.mp4");
    writeClip(input, evenTimes(8), 8, false);
    std::atomic<bool> cancelled{false};
    ReverseIntermediate clip;
    ReverseFirstPass first(cancelled);
    ASSERT_EQ(first.run(input, intermediate, nullptr, clip), ReversePassOutcome::Done);
    const ReversedSound silence;

    const std::string output = tempFile("second-out.mp4");
    ReverseSecondPass cancelledPass(cancelled);
    int written = 0;
    EXPECT_EQ(cancelledPass.run(clip, silence, output,
                                [&](double) {
                                    ++written;
                                    cancelled = true;
                                }),
              ReversePassOutcome::Cancelled);
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(fileExists(output));

    cancelled = false;
    clip.path = tempFile("no-such-intermediate.mp4");
    ReverseSecondPass failingPass(cancelled);
    EXPECT_EQ(failingPass.run(clip, silence, output, nullptr), ReversePassOutcome::Failed);
    EXPECT_NE(failingPass.error().find("cannot read the intermediate file"), std::string::npos);
    EXPECT_FALSE(fileExists(output));
    EXPECT_TRUE(tempEntries(".second-out").empty());
}

TEST(ReversedSoundWriter, WritesWholeBlocksLastFirstUpToTheVideoTime) {
    ReversedSound sound;
    std::vector<float> samples(2 * 2000, 0.25f);
    sound.appendBlock(samples.data(), 1000);
    sound.appendBlock(samples.data(), 500);
    sound.appendBlock(samples.data(), 2000);
    ASSERT_EQ(sound.blockCount(), 3u);
    EXPECT_EQ(sound.totalFrames(), 3500);
    EXPECT_EQ(sound.block(1).offset, 1000u);

    MovieWriterSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.audio = true;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(tempFile("sound-writer.mp4"), settings));
    ReversedSoundWriter soundWriter(sound, writer);
    const struct {
        int64_t until;  // 44100 Hz samples
        int64_t written;
    } steps[] = {{0, 0}, {1, 2000}, {2000, 2000}, {2001, 2500}, {2500, 2500}, {100000, 3500}};
    for (const auto& step : steps) {
        EXPECT_TRUE(soundWriter.writeUntil(MediaTime(step.until, 44100)));
        EXPECT_EQ(soundWriter.framesWritten(), step.written) << "until " << step.until;
    }
    EXPECT_TRUE(soundWriter.done());
    EXPECT_TRUE(soundWriter.writeRest());
    writer.cancel();
}

}  // namespace
