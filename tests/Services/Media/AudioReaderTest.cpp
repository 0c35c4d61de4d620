/*
 * Writes movies with a known sine tone, decodes them through AudioReader and checks that the sound
 * comes back at the right time, level and phase. Three of the tests share one movie, written when
 * it is first asked for; the gap test writes its own through MovieWriter so that it can place each
 * block. Samples arrive as raw bytes in a SampleBuffer and are read as float or int16_t, according
 * to the format given to open. Sample counts have some slack, because AAC codes sound in frames of
 * 1024 samples.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace MediaTest;

namespace {

// The static is filled on the first call, so the movie is encoded once per process, by whichever
// test runs first. Tests must only read the file.
const std::string& movie() {
    static const std::string path = [] {
        const std::string p = tempFile("audio.mp4");
        writeTestMovie(p);
        return p;
    }();
    return path;
}

double tone(double seconds) { return kToneAmplitude * std::sin(2 * M_PI * kToneHz * seconds); }

}  // namespace

TEST(AudioReader, DecodesTheTrackInTimeOrder) {
    AudioReader reader;
    ASSERT_TRUE(reader.open(movie()));
    EXPECT_EQ(reader.info().audioSampleRate, 44100);
    std::vector<float> left;
    SampleBuffer block;
    while (reader.readNext(block)) {
        // The time of a block must equal the frames collected so far: the first starts at 0, and
        // after 1024 frames the next must start at 1024/44100.
        ASSERT_EQ(block.pts, MediaTime(int64_t(left.size()), 44100))
            << "blocks follow each other without gaps";
        ASSERT_EQ(block.pcm.size(), size_t(block.frameCount) * 2 * sizeof(float));
        const float* s = reinterpret_cast<const float*>(block.pcm.data());
        for (int i = 0; i < block.frameCount; ++i) {
            EXPECT_NEAR(s[2 * i], s[2 * i + 1], 0.01);
            left.push_back(s[2 * i]);
        }
    }
    EXPECT_NEAR(double(left.size()), 2.0 * 44100, 1100);
    // The written tone comes back in phase: compare the middle second sample by sample.
    double worst = 0;
    double sumSquares = 0;
    // Samples 22050 to 66149 cover 0.5 s to 1.5 s, away from both ends of the track. That is 44100
    // samples, the divisor of the mean square below.
    for (int i = 22050; i < 66150; ++i) {
        worst = std::max(worst, std::fabs(left[i] - tone(i / 44100.0)));
        sumSquares += double(left[i]) * left[i];
    }
    EXPECT_LT(worst, 0.05);
    EXPECT_NEAR(std::sqrt(sumSquares / 44100), kToneAmplitude / std::sqrt(2.0), 0.01);
}

TEST(AudioReader, ResamplesAndSeeksToTheSample) {
    AudioFormat format;
    format.sampleRate = 22050;
    format.channels = 1;
    format.sampleFormat = AudioSampleFormat::Int16;
    AudioReader reader;
    ASSERT_TRUE(reader.open(movie(), format));
    // The times go forward, back and forward again on one reader. Each later seek also starts from
    // the end of the track, since the loop body reads until nothing is left.
    for (double at : {1.0, 0.25, 1.5}) {
        ASSERT_TRUE(reader.seek(at));
        SampleBuffer block;
        ASSERT_TRUE(reader.readNext(block));
        // The time is rounded to the nearest sample: 0.25 s is 5512.5 samples, which llround takes
        // to 5513. The tone below is computed from the unrounded time, so the margin of 0.06 also
        // has to absorb that half sample.
        EXPECT_EQ(block.pts, MediaTime(std::llround(at * 22050), 22050));
        const int16_t* s = reinterpret_cast<const int16_t*>(block.pcm.data());
        double worst = 0;
        for (int i = 0; i < std::min(block.frameCount, 200); ++i)
            worst = std::max(worst, std::fabs(s[i] / 32768.0 - tone(at + i / 22050.0)));
        EXPECT_LT(worst, 0.06) << "seek to " << at;
        int64_t total = block.frameCount;
        while (reader.readNext(block)) total += block.frameCount;
        // From 0.25 s on, 1.75 x 22050 = 38587.5 samples are due. One AAC frame of 1024 samples at
        // 44100 Hz becomes 512 here, which the margin of 600 covers.
        EXPECT_NEAR(double(total), (2.0 - at) * 22050, 600) << "seek to " << at;
    }
}

TEST(AudioReader, FilesWithoutSoundAreRefused) {
    const std::string silent = tempFile("silent.mp4");
    MovieOptions options;
    options.audio = false;
    options.frames = 2;
    writeTestMovie(silent, options);
    AudioReader reader;
    EXPECT_FALSE(reader.open(silent));
    // The refusal concerns only the sound: what was learned about the file stays readable in
    // info().
    EXPECT_TRUE(reader.info().hasVideo);
    SampleBuffer block;
    EXPECT_FALSE(reader.readNext(block));
    EXPECT_FALSE(reader.open(tempFile("none.m4a")));
    AudioFormat bad;
    bad.channels = 0;
    EXPECT_FALSE(reader.open(movie(), bad));
}

// Sound blocks are placed by their times: a gap becomes silence, an overlap is dropped.
TEST(AudioReader, WrittenBlocksLandAtTheirTimes) {
    const std::string path = tempFile("gaps.mp4");
    MovieWriterSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.audio = true;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, s));
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight, PixelFormat::BGRA));
    frame.fill(0, 0, 0, 255);
    ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(0, 1)));
    std::vector<float> block(22050 * 2);  // 0.5 s of the tone, as if it started at 0
    for (int i = 0; i < 22050; ++i) block[2 * i] = block[2 * i + 1] = float(tone(i / 44100.0));
    ASSERT_TRUE(writer.appendAudio(block.data(), 22050, MediaTime(0, 44100)));      // 0 .. 0.5
    ASSERT_TRUE(writer.appendAudio(block.data(), 22050, MediaTime(44100, 44100)));  // 1.0 .. 1.5
    ASSERT_TRUE(writer.appendAudio(block.data(), 22050,
                                   MediaTime(55125, 44100)));  // 1.25 .. 1.75, first half dropped
    // The end is given as 7/4 s, where the third block stops: 1.25 + 0.5 = 1.75. The single
    // picture at 0 has to last until then.
    ASSERT_TRUE(writer.finish(MediaTime(7, 4)));

    // With one channel there is one float per frame, so the index in `all` divided by 44100 is the
    // time in seconds.
    AudioFormat mono;
    mono.channels = 1;
    AudioReader reader;
    ASSERT_TRUE(reader.open(path, mono));
    std::vector<float> all;
    SampleBuffer b;
    while (reader.readNext(b)) {
        const float* p = reinterpret_cast<const float*>(b.pcm.data());
        all.insert(all.end(), p, p + b.frameCount);
    }
    EXPECT_NEAR(double(all.size()), 1.75 * 44100, 1100);
    // Root mean square of the samples between two times. The sum is divided by the full window, so
    // a part beyond the end of the track counts as silence. The windows used below stay 0.1 s
    // clear of the block edges, where coding blurs the change between tone and silence.
    auto rms = [&](double from, double to) {
        double sum = 0;
        const int a = int(from * 44100), z = int(to * 44100);
        for (int i = a; i < z && i < int(all.size()); ++i) sum += double(all[i]) * all[i];
        return std::sqrt(sum / std::max(1, z - a));
    };
    const double toneRms = kToneAmplitude / std::sqrt(2.0);
    EXPECT_NEAR(rms(0.1, 0.4), toneRms, 0.02);
    EXPECT_LT(rms(0.6, 0.9), 0.01);
    EXPECT_NEAR(rms(1.1, 1.4), toneRms, 0.02);
    // After the overlap the block continues from its 0.25 s point: still in phase with tone(t - 1).
    double worst = 0;
    // The samples kept from 1.5 s on are tone(t - 1.25). They agree with tone(t - 1) only because
    // the tone has whole cycles in 0.25 s, so kToneHz must stay a multiple of 4.
    for (int i = int(1.5 * 44100); i < int(1.7 * 44100); ++i)
        worst = std::max(worst, std::fabs(all[i] - tone(i / 44100.0 - 1.0)));
    EXPECT_LT(worst, 0.05);
}
