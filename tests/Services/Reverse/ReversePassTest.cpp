/*
 * Drives the two reversing passes and the sound writer one at a time on small generated clips. The
 * first pass turns a clip into an intermediate file and fills a ReverseIntermediate, which the
 * second pass takes with a ReversedSound to write the output. The passes watch a cancel flag owned
 * by the test, so a progress callback can stop a run midway. Results are checked through decoded
 * frame numbers, ffprobe output and the files left on disk.
 */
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

// Frames at 0, 1, 3 and 4 thirtieths of a second, the clip 6/30 s long: sampled every 1/60 s,
// ticks 0..11 show frames 0 0 1 1 1 1 2 2 3 3 3 3.
TEST(ReverseFirstPass, WritesAnAllKeyFrameCopyAt60FramesPerSecond) {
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
    ASSERT_EQ(clip.frameCount(), 12u);
    EXPECT_EQ(clip.frameRate, 60);
    ASSERT_GT(clip.timescale, 0);
    const double ts = clip.timescale;
    // The tolerance leaves no room for rounding to the clock: whole ticks at a timescale of 1000
    // would put frame 1 at 0.017 s instead of 0.016667 s and fail.
    for (size_t k = 0; k < 12; ++k) EXPECT_NEAR(clip.frameTimes[k] / ts, k / 60.0, 1e-9) << k;
    EXPECT_NEAR(clip.end / ts, 6 / 30.0, 1e-9);
    // The last picture is also kept in memory. At 4 bytes a pixel this reads column 32 of row 24,
    // and tick 11 shows clip frame 3.
    EXPECT_EQ(frameNumberOf(clip.lastFrame.pixels.row(24) + 32 * 4), 3);
    ASSERT_EQ(reports.size(), 12u);
    // Reports carry the time of the frame, not the share done, so the last is 11/60 s and not the
    // clip's end at 12/60 s.
    EXPECT_NEAR(reports.back(), 11 / 60.0, 1e-9);

    // What each frame of the file shows, and that every frame is a key frame.
    const int shown[12] = {0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 3};
    const Frames frames = readFrames(intermediate);
    ASSERT_EQ(frames.numbers.size(), 12u);
    for (int k = 0; k < 12; ++k) EXPECT_EQ(frames.numbers[k], shown[k]) << "frame " << k;
    // ffprobe prints one line per packet, with K marking a key frame. Comparing the whole text
    // also catches a missing or extra packet.
    const std::string keyFlags = MediaTest::runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" +
        intermediate + "'");
    std::string allKeys;
    for (int k = 0; k < 12; ++k) allKeys += "K_\n";
    EXPECT_EQ(keyFlags, allKeys);
}

// The clip's video track metadata goes to the intermediate file's track.
TEST(ReverseFirstPass, CarriesTheVideoTrackMetadata) {
    const std::string plain = tempFile("tagged-plain.mp4");
    const std::string input = tempFile("tagged-in.mp4");
    const std::string intermediate = tempFile("tagged-intermediate.mp4");
    writeClip(plain, evenTimes(3), 3, false);
    // Stream copy adds the tags without encoding again. It needs a second file name because ffmpeg
    // cannot write over the file it is reading.
    MediaTest::runCommand("ffmpeg -v error -y -i '" + plain +
                          "' -c copy -metadata:s:v:0 language=fra -metadata:s:v:0 "
                          "handler_name=Picture '" +
                          input + "'");
    std::atomic<bool> cancelled{false};
    ReverseFirstPass pass(cancelled);
    ReverseIntermediate clip;
    ASSERT_EQ(pass.run(input, intermediate, nullptr, clip), ReversePassOutcome::Done)
        << pass.error();
    const std::string tags = MediaTest::runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream_tags=language,handler_name "
        "-of csv=p=0 '" +
        intermediate + "'");
    EXPECT_NE(tags.find("fra"), std::string::npos) << tags;
    EXPECT_NE(tags.find("Picture"), std::string::npos) << tags;
}

// The flag goes up inside the first progress report, when the pass is already under way. Neither
// the final name nor a dot-prefixed staging file may remain.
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
    // This must run while the flag is still down: it fills the clip that both second-pass runs
    // below use.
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
    // One report means the pass noticed the flag before it got to a second frame.
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(fileExists(output));

    // The passes share this flag, so leaving it up would end the next run as Cancelled instead of
    // Failed.
    cancelled = false;
    // Only the path changes; the frame times stay valid, so the failure comes from opening the
    // file.
    clip.path = tempFile("no-such-intermediate.mp4");
    ReverseSecondPass failingPass(cancelled);
    EXPECT_EQ(failingPass.run(clip, silence, output, nullptr), ReversePassOutcome::Failed);
    EXPECT_NE(failingPass.error().find("cannot read the intermediate file"), std::string::npos);
    EXPECT_FALSE(fileExists(output));
    EXPECT_TRUE(tempEntries(".second-out").empty());
}

TEST(ReversedSoundWriter, WritesWholeBlocksLastFirstUpToTheVideoTime) {
    ReversedSound sound;
    // Two floats per frame, enough for the largest block; the shorter blocks use just the front of
    // it.
    std::vector<float> samples(2 * 2000, 0.25f);
    sound.appendBlock(samples.data(), 1000);
    sound.appendBlock(samples.data(), 500);
    sound.appendBlock(samples.data(), 2000);
    ASSERT_EQ(sound.blockCount(), 3u);
    EXPECT_EQ(sound.totalFrames(), 3500);
    // Offsets count frames, not floats: block 1 starts after the 1000 frames of block 0.
    EXPECT_EQ(sound.block(1).offset, 1000u);

    MovieWriterSettings settings;
    settings.width = 16;
    settings.height = 16;
    settings.audio = true;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(tempFile("sound-writer.mp4"), settings));
    ReversedSoundWriter soundWriter(sound, writer);
    // Blocks go out as 2000, 500, then 1000 frames. A block is written whole once the time passes
    // what is already written: until 1 writes all 2000, until 2000 adds nothing, and until 2001
    // adds the 500.
    const struct {
        int64_t until;  // 44100 Hz samples
        int64_t written;
    } steps[] = {{0, 0}, {1, 2000}, {2000, 2000}, {2001, 2500}, {2500, 2500}, {100000, 3500}};
    // The steps share one writer and the counts are running totals, so their order matters.
    for (const auto& step : steps) {
        EXPECT_TRUE(soundWriter.writeUntil(MediaTime(step.until, 44100)));
        EXPECT_EQ(soundWriter.framesWritten(), step.written) << "until " << step.until;
    }
    EXPECT_TRUE(soundWriter.done());
    // With no blocks left, this still reports success.
    EXPECT_TRUE(soundWriter.writeRest());
    // Only the counts matter here, so the movie is dropped rather than finished.
    writer.cancel();
}

}  // namespace
