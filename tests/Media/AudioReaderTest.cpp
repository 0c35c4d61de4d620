/*
 * Decodes the sound of a small generated movie and compares it with the sine expected at each
 * sample's time. The movie is written on first use and shared by the tests that need sound. Each
 * test opens its own reader, then pulls blocks until readNext() returns false; a seek sets where
 * the next block starts.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "RenderPlatforms/Linux/Media/AudioReader.h"

using namespace Tolvane::Core;
using namespace MediaTest;

namespace {

const std::string& movie()
{
    static const std::string path = [] {
        const std::string p = tempFile("audio.mp4");
        writeTestMovie(p);
        return p;
    }();
    return path;
}

double tone(double seconds)
{
    return kToneAmplitude * std::sin(2 * M_PI * kToneHz * seconds);
}

}  // namespace

TEST(AudioReader, DecodesTheTrackInTimeOrder)
{
    AudioReader reader;
    ASSERT_TRUE(reader.open(movie()));
    EXPECT_EQ(reader.info().audioSampleRate, 44100);
    std::vector<float> left;
    SampleBuffer block;
    while (reader.readNext(block)) {
        // left holds one entry per frame received, so its size is the next block's expected start:
        // after 1000 frames, 1000/44100 s.
        ASSERT_EQ(block.pts, MediaTime(int64_t(left.size()), 44100)) << "blocks follow each other without gaps";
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
    // Samples 22050 to 66149 are 0.5 s to 1.5 s, clear of both ends, and number 44100, the divisor
    // of the mean below.
    for (int i = 22050; i < 66150; ++i) {
        worst = std::max(worst, std::fabs(left[i] - tone(i / 44100.0)));
        sumSquares += double(left[i]) * left[i];
    }
    EXPECT_LT(worst, 0.05);
    EXPECT_NEAR(std::sqrt(sumSquares / 44100), kToneAmplitude / std::sqrt(2.0), 0.01);
}

TEST(AudioReader, ResamplesAndSeeksToTheSample)
{
    AudioFormat format;
    format.sampleRate = 22050;
    format.channels = 1;
    format.sampleFormat = AudioSampleFormat::Int16;
    AudioReader reader;
    ASSERT_TRUE(reader.open(movie(), format));
    // Each round reads to the end of the track, so the seeks to 0.25 and 1.5 also prove that a
    // finished reader can go back.
    for (double at : {1.0, 0.25, 1.5}) {
        ASSERT_TRUE(reader.seek(at));
        SampleBuffer block;
        ASSERT_TRUE(reader.readNext(block));
        // 0.25 s is sample 5512.5, which llround takes to 5513; the tone is still computed at the
        // unrounded time, so the tolerance below also covers half a sample of phase.
        EXPECT_EQ(block.pts, MediaTime(std::llround(at * 22050), 22050));
        const int16_t* s = reinterpret_cast<const int16_t*>(block.pcm.data());
        double worst = 0;
        for (int i = 0; i < std::min(block.frameCount, 200); ++i)
            worst = std::max(worst, std::fabs(s[i] / 32768.0 - tone(at + i / 22050.0)));
        EXPECT_LT(worst, 0.06) << "seek to " << at;
        int64_t total = block.frameCount;
        while (reader.readNext(block))
            total += block.frameCount;
        EXPECT_NEAR(double(total), (2.0 - at) * 22050, 600) << "seek to " << at;
    }
}

TEST(AudioReader, FilesWithoutSoundAreRefused)
{
    const std::string silent = tempFile("silent.mp4");
    MovieOptions options;
    options.audio = false;
    options.frames = 2;
    writeTestMovie(silent, options);
    AudioReader reader;
    EXPECT_FALSE(reader.open(silent));
    // The refused open still fills in info(), so a caller can tell a silent movie from an
    // unreadable file.
    EXPECT_TRUE(reader.info().hasVideo);
    SampleBuffer block;
    EXPECT_FALSE(reader.readNext(block));
    EXPECT_FALSE(reader.open(tempFile("none.m4a")));
    AudioFormat bad;
    bad.channels = 0;
    EXPECT_FALSE(reader.open(movie(), bad));
}
