/*
 * Makes clips for the reversing tool, runs the tool and measures what comes out. Pictures carry
 * their frame number as a three-digit colour code and the sound can carry its time as a rising
 * pitch, so a test can check the order of both after lossy coding. reverse turns the asynchronous
 * export into a blocking call and records what its callbacks did; readFrames and measuredPitch
 * then read the written file. Writers and readers share the colour code and the sweep constants,
 * so those must change together with the values tests expect.
 */
#include "support/ReverseClips.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/MediaTestSupport.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLReverseVideo.h"

using namespace Tolvane::Core;

namespace ReverseTest {

namespace {
// The pitch at t seconds is 300 + 600 t Hz, so 1 s sounds at 900 Hz and a measured pitch tells the
// place in the clip.
constexpr double kStartPitch = 300;
constexpr double kPitchRise = 600;  // Hz per second
constexpr int kLevels[5] = {24, 76, 128, 180, 232};
// Levels lie 52 apart, more than twice the tolerance, so a pixel can match one code at most and
// the first match found is the only one.
constexpr int kCodeTolerance = 20;

// Colour of the centre pixel of a picture.
int centreFrameNumber(const PixelBuffer& picture) {
    if (picture.empty()) return -1;
    // This resolves to this namespace's frameNumberOf, with its three-digit code, not to the one
    // in MediaTest.
    return frameNumberOf(picture.row(picture.height() / 2) + (picture.width() / 2) * 4);
}
}  // namespace

void frameColour(int k, uint8_t bgr[3]) {
    // The second addition and remainder bring negative numbers into range too: -1 becomes the last
    // code.
    const int code = ((k % kCodedFrames) + kCodedFrames) % kCodedFrames;
    // The code is written in base 5, with the highest digit in B, the middle one in R and the
    // lowest in G. Code 38 is 1, 2, 3 and gives B 76, R 128, G 180. Three digits reach 124, so
    // kCodedFrames must not exceed 125 or the index leaves kLevels.
    bgr[0] = uint8_t(kLevels[code / 25]);
    bgr[1] = uint8_t(kLevels[code % 5]);
    bgr[2] = uint8_t(kLevels[code / 5 % 5]);
}

int frameNumberOf(const uint8_t* bgra) {
    for (int k = 0; k < kCodedFrames; ++k) {
        uint8_t c[3];
        frameColour(k, c);
        if (std::abs(bgra[0] - c[0]) <= kCodeTolerance &&
            std::abs(bgra[1] - c[1]) <= kCodeTolerance &&
            std::abs(bgra[2] - c[2]) <= kCodeTolerance) {
            return k;
        }
    }
    return -1;
}

std::vector<int> evenTimes(int frames) {
    std::vector<int> times(frames);
    for (int k = 0; k < frames; ++k) times[k] = k;
    return times;
}

void writeClip(const std::string& path, const std::vector<int>& times30, int end30, bool risingTone,
               int width, int height) {
    MovieWriterSettings settings;
    settings.width = width;
    settings.height = height;
    settings.frameRate = kFps;
    settings.videoBitRate = 400000;
    settings.audio = risingTone;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, settings)) << writer.errorMessage();
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(width, height, PixelFormat::BGRA));
    for (size_t k = 0; k < times30.size(); ++k) {
        uint8_t c[3];
        // The colour follows the index and not the time, so frames at times 0, 1 and 5 still read
        // as 0, 1 and 2.
        frameColour(int(k), c);
        frame.fill(c[0], c[1], c[2], 255);
        ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(times30[k], kFps)));
    }
    if (risingTone) {
        // Phase of a linear sweep: 2 pi (f0 t + rise t^2 / 2).
        const int samples = end30 * 44100 / kFps;
        std::vector<float> tone(size_t(samples) * 2);
        for (int i = 0; i < samples; ++i) {
            const double t = double(i) / 44100;
            // The phase is the integral of the pitch, hence the half. Multiplying the momentary
            // pitch by t instead would make the tone rise twice as fast.
            const float v =
                0.5f * float(std::sin(2 * M_PI * (kStartPitch * t + kPitchRise * t * t / 2)));
            tone[2 * i] = tone[2 * i + 1] = v;
        }
        // The whole tone goes out as one block from time 0, after all the pictures, and lasts
        // until end30.
        ASSERT_TRUE(writer.appendAudio(tone.data(), samples, MediaTime(0, 44100)));
    }
    ASSERT_TRUE(writer.finish(MediaTime(end30, kFps))) << writer.errorMessage();
}

void writeOddSizedClip(const std::string& path, int width, int height, int frames) {
    // All frames are held in memory at once, 4 bytes a pixel, so this suits small, short clips.
    std::vector<uint8_t> raw(size_t(width) * height * 4 * frames);
    for (int k = 0; k < frames; ++k) {
        uint8_t c[3];
        frameColour(k, c);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            uint8_t* p = raw.data() + (size_t(k) * width * height + i) * 4;
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    }
    const std::string rawPath = path + ".bgra";
    MediaTest::writeFileBytes(rawPath, raw.data(), raw.size());
    // 4:4:4 keeps a chroma sample for every pixel, which odd sizes need because 4:2:0 halves both
    // sides. A quantiser of 0 makes the H.264 coding itself lossless.
    MediaTest::runCommand("ffmpeg -v error -y -f rawvideo -pix_fmt bgra -s " +
                          std::to_string(width) + "x" + std::to_string(height) + " -r 30 -i '" +
                          rawPath + "' -c:v libx264 -pix_fmt yuv444p -qp 0 '" + path + "'");
    // Removed before the check, so that the raw file also goes when ffmpeg fails.
    std::remove(rawPath.c_str());
    ASSERT_TRUE(MediaTest::fileExists(path)) << "ffmpeg could not write " << path;
}

void writeWav(const std::string& path) {
    const uint32_t rate = 44100, frames = 44100;
    const uint16_t channels = 2, bits = 16;
    std::vector<uint8_t> bytes(44 + frames * channels * 2);
    // Values are copied in the host's byte order, which is the order WAV requires only on a
    // little-endian machine.
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
    std::memcpy(&bytes[0], "RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 44 + 176400 bytes in all give 176436 here.
    put32(4, uint32_t(bytes.size() - 8));
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, channels);
    put32(24, rate);
    put32(28, rate * channels * 2);
    put16(32, channels * 2);
    put16(34, bits);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, frames * channels * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = int16_t(8000 * std::sin(2 * M_PI * 440 * i / rate));
        // A stereo frame takes 4 bytes, left at 44 + 4i and right 2 bytes later, both with the
        // same value.
        put16(44 + i * 4, uint16_t(v));
        put16(46 + i * 4, uint16_t(v));
    }
    MediaTest::writeFileBytes(path, bytes.data(), bytes.size());
}

Frames readFrames(const std::string& path) {
    Frames frames;
    VideoReader reader;
    if (!reader.open(path)) return frames;
    frames.width = reader.outputWidth();
    frames.height = reader.outputHeight();
    SampleBuffer frame;
    while (reader.readNextFrame(frame)) {
        // Numbers and seconds grow together, so equal indices mean the same frame; a picture with
        // no known colour still gets an entry, -1.
        frames.numbers.push_back(centreFrameNumber(frame.pixels));
        frames.seconds.push_back(frame.pts.seconds());
    }
    return frames;
}

double measuredPitch(const std::string& path, double from, double to) {
    AudioReader reader;
    if (!reader.open(path) || !reader.seek(from)) return 0;
    SampleBuffer block;
    const int64_t wanted = int64_t((to - from) * 44100);
    int64_t seen = 0;
    int crossings = 0;
    float previous = 0;
    while (seen < wanted && reader.readNext(block)) {
        const auto* samples = reinterpret_cast<const float*>(block.pcm.data());
        for (int i = 0; i < block.frameCount && seen < wanted; ++i, ++seen) {
            const float v = samples[2 * i];
            // previous outlives the block, so a sign change between two blocks counts as well. The
            // very first sample has nothing before it and is skipped.
            if (seen > 0 && ((previous < 0) != (v < 0))) ++crossings;
            previous = v;
        }
    }
    // A cycle crosses zero twice. On the rising tone, 1.0 to 1.5 s averages 1050 Hz, which makes
    // about 1050 crossings, and 1050 / 2 / 0.5 s gives 1050 again. Dividing by the samples really
    // seen keeps the result right when the file ends early.
    return seen > 0 ? crossings / 2.0 / (double(seen) / 44100) : 0;
}

Outcome reverse(const std::string& input, const std::string& output,
                const ProgressAction& onProgress) {
    Outcome outcome;
    auto tool = TLReverseVideo::create(input, output);
    if (!tool) {
        ADD_FAILURE() << "no tool made";
        return outcome;
    }
    std::mutex mutex;
    std::condition_variable changed;
    const std::thread::id caller = std::this_thread::get_id();
    tool->exportAsynchronously(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            // Counted rather than flagged, so that a completion delivered twice shows up in the
            // outcome.
            ++outcome.completions;
            if (std::this_thread::get_id() == caller) outcome.completedOnCallingThread = true;
            changed.notify_all();
        },
        [&](float value) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                outcome.progress.push_back(value);
            }
            // Called with the mutex released: the action may use the tool, and a completion it set
            // off on this same thread would otherwise block on the lock.
            if (onProgress) onProgress(*tool, value);
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A bound only against a hung export, far above any run's length.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::minutes(5),
                                     [&] { return outcome.completions > 0; }));
    }
    MainQueue::shared().waitUntilIdle();  // a second completion would have run by now
    outcome.status = tool->status();
    outcome.error = tool->error();
    return outcome;
}

std::vector<std::string> tempEntries(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& name : MediaTest::folderEntries(TempDirectory::path())) {
        // A name shorter than the prefix compares unequal, and an empty prefix matches every
        // entry.
        if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
    }
    return found;
}

}  // namespace ReverseTest
