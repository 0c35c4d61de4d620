#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "support/MediaTestSupport.h"
#include "support/ReverseClips.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLReverseVideo.h"

using namespace ReverseTest;
using MediaTest::fileExists;
using MediaTest::probeWithFFprobe;
using MediaTest::tempFile;
using Tolvane::Core::TempDirectory;

namespace {

const Tolvane::Core::JsonValue* streamOfType(const Tolvane::Core::JsonDocument& probe,
                                             const char* type) {
    if (!probe.HasMember("streams") || !probe["streams"].IsArray()) return nullptr;
    for (const auto& stream : probe["streams"].GetArray()) {
        if (stream.HasMember("codec_type") &&
            std::string(stream["codec_type"].GetString()) == type) {
            return &stream;
        }
    }
    return nullptr;
}

double numberOf(const Tolvane::Core::JsonValue& object, const char* key) {
    if (!object.HasMember(key)) return -1;
    const auto& v = object[key];
    return v.IsString() ? std::stod(v.GetString()) : (v.IsNumber() ? v.GetDouble() : -1);
}

// The frame of a clip on screen at k/60 s: the last one starting at or before it (frame times
// in 1/30 s).
int shownAt60(const std::vector<int>& times30, int k) {
    int shown = 0;
    for (size_t j = 0; j < times30.size(); ++j) {
        if (2 * times30[j] <= k) shown = static_cast<int>(j);
    }
    return shown;
}

// Output frame m, at m/60 s, shows the clip's picture of the mirrored tick: the clip is sampled
// at k/60 s for k < 2 end30, and the output plays those samples last first.
void expectReversedAt60(const Frames& frames, const std::vector<int>& times30, int end30) {
    const int samples = 2 * end30;
    ASSERT_EQ(static_cast<int>(frames.numbers.size()), samples);
    for (int m = 0; m < samples; ++m) {
        EXPECT_EQ(frames.numbers[m], shownAt60(times30, samples - 1 - m)) << "output frame " << m;
        EXPECT_NEAR(frames.seconds[m], m / 60.0, 1e-3) << "output frame " << m;
    }
}

void expectCleanSuccess(const Outcome& outcome) {
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_FALSE(outcome.completedOnCallingThread);
    EXPECT_EQ(outcome.status, TLReverseVideo::kStatusCompleted);
    EXPECT_FALSE(outcome.error.has_value()) << outcome.error->message();
    EXPECT_TRUE(tempEntries("temp_video").empty()) << "intermediate file left behind";
    EXPECT_TRUE(tempEntries(".temp_video").empty()) << "staging file left behind";
}

// Fifty frames at 30 fps come out at 60 fps, each twice, newest first: output frame m shows
// frame 49 - m / 2 (whole division). A rising tone turns falling; progress goes up to 1.
TEST(TLReverseVideo, FiftyFramesComeOutNewestFirstWithTheirTimesAndAFallingTone) {
    const std::string input = tempFile("fifty.mp4");
    const std::string output = tempFile("fifty-reversed.mp4");
    writeClip(input, evenTimes(50), 50, /*risingTone=*/true);

    const Outcome outcome = reverse(input, output);
    expectCleanSuccess(outcome);

    const Frames frames = readFrames(output);
    ASSERT_EQ(frames.numbers.size(), 100u);
    for (int m = 0; m < 100; ++m) {
        EXPECT_EQ(frames.numbers[m], 49 - m / 2) << "output frame " << m;
        EXPECT_NEAR(frames.seconds[m], m / 60.0, 1e-3) << "output frame " << m;
    }

    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(probeWithFFprobe(output, probe));
    const Tolvane::Core::JsonValue* video = streamOfType(probe, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ((*video)["codec_name"].GetString(), "h264");
    EXPECT_STREQ((*video)["r_frame_rate"].GetString(), "60/1");
    EXPECT_EQ(numberOf(*video, "nb_read_frames"), 100);
    // The same lengths as the input's, by ffprobe's reckoning.
    Tolvane::Core::JsonDocument inputProbe;
    ASSERT_TRUE(probeWithFFprobe(input, inputProbe));
    EXPECT_NEAR(numberOf(*video, "duration"),
                numberOf(*streamOfType(inputProbe, "video"), "duration"), 0.001);
    EXPECT_NEAR(numberOf(probe["format"], "duration"), numberOf(inputProbe["format"], "duration"),
                0.03);
    const Tolvane::Core::JsonValue* audio = streamOfType(probe, "audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ((*audio)["codec_name"].GetString(), "aac");
    EXPECT_NEAR(numberOf(*audio, "duration"), 50 / 30.0, 0.06);

    // The input's pitch rises 300 -> 1300 Hz; the output's falls. 0.3 s into the output
    // lies 1.37 s into the input (1120 Hz); 1.37 s into the output lies 0.3 s in (480 Hz).
    const double early = measuredPitch(output, 0.2, 0.4);
    const double late = measuredPitch(output, 1.27, 1.47);
    EXPECT_NEAR(early, 1120, 60);
    EXPECT_NEAR(late, 480, 60);
    EXPECT_NEAR(measuredPitch(input, 0.2, 0.4), 480, 60);  // the measure itself

    ASSERT_FALSE(outcome.progress.empty());
    for (size_t i = 1; i < outcome.progress.size(); ++i) {
        EXPECT_GE(outcome.progress[i], outcome.progress[i - 1]) << "report " << i;
    }
    EXPECT_FLOAT_EQ(outcome.progress.back(), 1.0f);
    // The first pass reports up to 0.8 x (last frame's time / duration): its last frame is at
    // 99/60 s of 100/60; then the second goes on.
    bool sawFirstPassEnd = false;
    for (float p : outcome.progress) sawFirstPassEnd |= std::fabs(p - 0.8f * 99 / 100) < 1e-3f;
    EXPECT_TRUE(sawFirstPassEnd);
}

TEST(TLReverseVideo, ClipsOfEveryShapeReverse) {
    struct Case {
        const char* name;
        std::vector<int> times30;  // frame times in 1/30 s
        int end30;
        bool sound;
        int width, height;
    };
    const Case cases[] = {
        {"without sound", evenTimes(10), 10, false, 64, 48},
        {"one frame", {0}, 1, true, 64, 48},
        // Variable frame rate: sampled evenly, each frame as often as its length allows.
        {"variable rate", {0, 1, 2, 4, 5, 8, 9, 10, 13, 14}, 15, true, 64, 48},
        // 45 frames: 90 samples, windows of 20 with a short last one.
        {"forty-five frames", evenTimes(45), 45, false, 32, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = tempFile(std::string("shape-") + c.name + ".mp4");
        const std::string output = tempFile(std::string("shape-") + c.name + "-reversed.mp4");
        writeClip(input, c.times30, c.end30, c.sound, c.width, c.height);
        expectCleanSuccess(reverse(input, output));

        expectReversedAt60(readFrames(output), c.times30, c.end30);
        Tolvane::Core::JsonDocument probe;
        ASSERT_TRUE(probeWithFFprobe(output, probe));
        EXPECT_EQ(streamOfType(probe, "audio") != nullptr, c.sound);
        // ffprobe's video length misses the encoder's frame delay (when it uses B-frames).
        EXPECT_NEAR(numberOf(*streamOfType(probe, "video"), "duration"), c.end30 / 30.0, 1 / 30.0);
    }
}

TEST(TLReverseVideo, OddSizesComeOutRoundedDownToEven) {
    const std::string input = tempFile("odd.mp4");
    const std::string output = tempFile("odd-reversed.mp4");
    writeOddSizedClip(input, 33, 25, 12);
    expectCleanSuccess(reverse(input, output));
    const Frames frames = readFrames(output);
    EXPECT_EQ(frames.width, 32);
    EXPECT_EQ(frames.height, 24);
    expectReversedAt60(frames, evenTimes(12), 12);
}

TEST(TLReverseVideo, ARotatedClipIsWrittenUpright) {
    const std::string input = tempFile("rotated.mp4");
    const std::string output = tempFile("rotated-reversed.mp4");
    MediaTest::MovieOptions options;
    options.rotation = 90;
    options.quadrants = true;
    options.frames = 3;
    options.audio = false;
    MediaTest::writeTestMovie(input, options);
    expectCleanSuccess(reverse(input, output));

    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(probeWithFFprobe(output, probe));
    const Tolvane::Core::JsonValue* video = streamOfType(probe, "video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(numberOf(*video, "width"), MediaTest::kHeight);
    EXPECT_EQ(numberOf(*video, "height"), MediaTest::kWidth);
    EXPECT_FALSE(video->HasMember("side_data_list")) << "the output carries no rotation";

    // Stored red, green, blue, white quadrants; a quarter turn clockwise puts blue top left,
    // red top right, white bottom left and green bottom right.
    const std::string raw = MediaTest::runCommand("ffmpeg -v error -i '" + output +
                                                  "' -frames:v 1 -f rawvideo -pix_fmt bgra -");
    const int w = MediaTest::kHeight, h = MediaTest::kWidth;
    ASSERT_EQ(raw.size(), size_t(w) * h * 4);
    auto at = [&](int x, int y) {
        return reinterpret_cast<const uint8_t*>(raw.data()) + (y * w + x) * 4;
    };
    const struct {
        int x, y;
        MediaTest::Bgr colour;
    } corners[] = {{w / 4, h / 4, {255, 0, 0}},
                   {w * 3 / 4, h / 4, {0, 0, 255}},
                   {w / 4, h * 3 / 4, {255, 255, 255}},
                   {w * 3 / 4, h * 3 / 4, {0, 255, 0}}};
    for (const auto& c : corners) {
        const uint8_t* p = at(c.x, c.y);
        EXPECT_NEAR(p[0], c.colour.b, MediaTest::kColourTolerance) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.colour.g, MediaTest::kColourTolerance) << c.x << "," << c.y;
        EXPECT_NEAR(p[2], c.colour.r, MediaTest::kColourTolerance) << c.x << "," << c.y;
    }
}

TEST(TLReverseVideo, InputsThatCannotStartFailAtOnceWithAnError) {
    const std::string wav = tempFile("sound-only.wav");
    writeWav(wav);
    const std::string empty = tempFile("empty.mp4");
    MediaTest::writeFileBytes(empty, nullptr, 0);
    // The same file under another name.
    const std::string kept = tempFile("kept.mp4");
    writeClip(kept, evenTimes(3), 3, false);
    const size_t keptSize = MediaTest::readFileBytes(kept).size();
    const std::string keptAlias = TempDirectory::path() + "/./kept.mp4";
    const struct {
        const char* name;
        std::string input;
        std::string expectedMessage;
        std::string output;  // empty: a fresh name
    } cases[] = {
        {"no video", wav, "no video track in " + wav, ""},
        {"missing", tempFile("missing.mp4"), TLReverseVideo::kOutputNotSetMessage, ""},
        {"empty file", empty, TLReverseVideo::kOutputNotSetMessage, ""},
        {"output is the input", kept, "the output " + keptAlias + " is the input itself",
         keptAlias},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output =
            c.output.empty() ? tempFile(std::string("start-") + c.name + ".mp4") : c.output;
        const Outcome outcome = reverse(c.input, output);
        EXPECT_EQ(outcome.completions, 1);
        EXPECT_TRUE(outcome.completedOnCallingThread);
        EXPECT_EQ(outcome.status, TLReverseVideo::kStatusFailed);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->domain(), "ZEError");
        EXPECT_EQ(outcome.error->code(), 1100);
        EXPECT_EQ(outcome.error->message(), c.expectedMessage);
        EXPECT_TRUE(outcome.progress.empty());
        EXPECT_EQ(fileExists(output), output == keptAlias);
    }
    EXPECT_EQ(MediaTest::readFileBytes(kept).size(), keptSize);  // the input is untouched
}

TEST(TLReverseVideo, CreationNeedsBothPathsAndKeepsAFileAtTheOutputPath) {
    EXPECT_EQ(TLReverseVideo::create("", tempFile("x.mp4")), nullptr);
    EXPECT_EQ(TLReverseVideo::create(tempFile("x.mp4"), ""), nullptr);

    const std::string input = tempFile("clear-in.mp4");
    const std::string output = tempFile("clear-out.mp4");
    writeClip(input, evenTimes(3), 3, false);
    MediaTest::writeFileBytes(output, reinterpret_cast<const uint8_t*>("old"), 3);
    auto tool = TLReverseVideo::create(input, output);
    ASSERT_NE(tool, nullptr);
    // Only a finished export replaces it.
    EXPECT_EQ(MediaTest::readFileBytes(output).size(), 3u);
    EXPECT_EQ(tool->status(), TLReverseVideo::kStatusUnknown);
    EXPECT_NEAR(tool->duration(), 0.1, 1e-3);

    // Without a completion nothing starts; cancelling before an export does nothing.
    tool->cancelExport();
    tool->exportAsynchronously(nullptr, [](float) {});
    EXPECT_EQ(tool->status(), TLReverseVideo::kStatusUnknown);
}

TEST(TLReverseVideo, CancellingLeavesNoFileAndCompletesOnce) {
    const std::string input = tempFile("long.mp4");
    const std::string output = tempFile("long-reversed.mp4");
    writeClip(input, evenTimes(300), 300, /*risingTone=*/true, 160, 120);
    // Cancelled at the first progress report, early in the first pass.
    const Outcome outcome =
        reverse(input, output, [](TLReverseVideo& tool, float) { tool.cancelExport(); });
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, TLReverseVideo::kStatusCancelled);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_FALSE(fileExists(output));
    EXPECT_TRUE(tempEntries("temp_video").empty());
    EXPECT_TRUE(tempEntries(".temp_video").empty());
    EXPECT_TRUE(tempEntries(".long-reversed").empty());
}

// A failure of the second pass (here: the output's folder vanishes during the first pass)
// shows as a failed export, not a completed one.
TEST(TLReverseVideo, AFailedSecondPassReportsFailure) {
    const std::string input = tempFile("vanishing.mp4");
    writeClip(input, evenTimes(300), 300, false, 160, 120);
    const std::string folder = tempFile("vanishing-folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string output = folder + "/out.mp4";
    const Outcome outcome = reverse(input, output, [&](TLReverseVideo&, float p) {
        if (p < 0.8f) rmdir(folder.c_str());
    });
    EXPECT_EQ(outcome.completions, 1);
    EXPECT_EQ(outcome.status, TLReverseVideo::kStatusFailed);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code(), 1100);
    EXPECT_NE(outcome.error->message().find(output), std::string::npos) << outcome.error->message();
    EXPECT_FALSE(fileExists(output));
    EXPECT_TRUE(tempEntries("temp_video").empty());
    ASSERT_FALSE(outcome.progress.empty());
    EXPECT_LT(outcome.progress.back(), 1.0f);
}

TEST(TLReverseVideo, ASecondExportOnTheSameToolCancelsTheFirst) {
    const std::string input = tempFile("twice.mp4");
    const std::string output = tempFile("twice-reversed.mp4");
    writeClip(input, evenTimes(12), 12, true);
    auto tool = TLReverseVideo::create(input, output);
    ASSERT_NE(tool, nullptr);
    std::atomic<int> first{0}, second{0};
    tool->exportAsynchronously([&] { ++first; }, nullptr);
    tool->exportAsynchronously([&] { ++second; }, nullptr);
    tool.reset();  // waits for the running export
    Tolvane::Core::MainQueue::shared().waitUntilIdle();
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(second.load(), 1);
}

// The input's sound on its own: an M4A file of AAC in the temporary folder, as long as the clip,
// handed to the handler on the main queue; a clip without sound gets false and no file.
TEST(TLReverseVideo, TheSoundAloneGoesToAnM4AFile) {
    const struct {
        const char* name;
        bool sound;
    } kCases[] = {{"with sound", true}, {"silent", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string input = tempFile(std::string("sound-") + c.name + ".mp4");
        writeClip(input, evenTimes(30), 30, c.sound);
        auto tool = TLReverseVideo::create(input, tempFile("sound-unused.mp4"));
        ASSERT_NE(tool, nullptr);
        std::promise<std::pair<std::string, bool>> answer;
        tool->accessAudioFromVideo([&answer](const std::string& path, bool ok) {
            EXPECT_TRUE(Tolvane::Core::MainQueue::shared().isCurrentThread());
            answer.set_value({path, ok});
        });
        const auto [path, ok] = answer.get_future().get();
        EXPECT_EQ(ok, c.sound);
        EXPECT_EQ(path.rfind(TempDirectory::path() + "/audio_track", 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".mp4");
        EXPECT_EQ(fileExists(path), c.sound);
        if (!c.sound) continue;
        Tolvane::Core::JsonDocument probe;
        ASSERT_TRUE(probeWithFFprobe(path, probe));
        EXPECT_EQ(streamOfType(probe, "video"), nullptr);
        const Tolvane::Core::JsonValue* audio = streamOfType(probe, "audio");
        ASSERT_NE(audio, nullptr);
        EXPECT_STREQ((*audio)["codec_name"].GetString(), "aac");
        EXPECT_NEAR(numberOf(*audio, "duration"), 1.0, 0.05);
        EXPECT_STREQ(probe["format"]["tags"]["major_brand"].GetString(), "M4A ");
        // The tone as it was: rising, 480 Hz at 0.3 s.
        EXPECT_NEAR(measuredPitch(path, 0.2, 0.4), 480, 60);
    }
}

}  // namespace
