// The compositor end to end on tiny movies written by the project's writer: trimmed length and
// frames (judged by ffprobe), image and view watermark colours, music levels, GIF input, rotated
// input, the retry, cancellation and failures that must leave no file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <set>

#include "CompositorFixtures.h"
#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositionExporter.h"
#include "RenderPlatforms/Linux/Services/Compositor/CompositorInput.h"
#include "RenderPlatforms/Linux/Services/Compositor/GifTimeline.h"
#include "RenderPlatforms/Linux/Services/Compositor/GifVideoWriter.h"
#include "RenderPlatforms/Linux/Services/Compositor/ReencodeWriter.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "support/HostileMedia.h"
#include "support/ImageSamples.h"
#include "support/MediaTestSupport.h"
#include "tolvane/TLPlayerView.h"
#include "tolvane/TLVideoCompositor.h"

using namespace CompositorTest;
using MediaTest::fileExists;

namespace {

// Runs finish and waits for the handler's answer.
bool finishAndWait(TLVideoCompositor& compositor, int preset = 1) {
    std::promise<bool> answer;
    compositor.finish(preset, [&answer](bool ok) { answer.set_value(ok); });
    const bool ok = answer.get_future().get();
    compositor.waitUntilFinished();
    return ok;
}

std::string streamField(const Tolvane::Core::JsonDocument& doc, const char* type,
                        const char* field) {
    for (const auto& s : doc["streams"].GetArray()) {
        if (std::string(s["codec_type"].GetString()) == type && s.HasMember(field)) {
            const auto& v = s[field];
            return v.IsString() ? v.GetString() : std::to_string(v.GetInt64());
        }
    }
    return "";
}

double formatDuration(const Tolvane::Core::JsonDocument& doc) {
    return std::stod(doc["format"]["duration"].GetString());
}

// Videos in the private temporary folder, but for the given output.
std::set<std::string> videosInTempFolder(const std::string& output) {
    std::set<std::string> names;
    const std::string skip = output.substr(output.rfind('/') + 1);
    for (const std::string& name : MediaTest::folderEntries(Tolvane::Core::TempDirectory::path())) {
        if (name != skip && name.size() > 4 && name.compare(name.size() - 4, 4, ".mp4") == 0)
            names.insert(name);
    }
    return names;
}

class CompositorExport : public ::testing::Test {
protected:
    void SetUp() override {
        input = scratch("in.mp4");
        MediaTest::writeTestMovie(input);  // 2 s, 64 x 48, 30 frames/s, colour-coded, 440 Hz tone
        output = scratch("out.mp4");
    }
    std::string input, output;
};

TEST_F(CompositorExport, TrimsToTheRangeAndShowsTheRightFrames) {
    auto compositor = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(compositor);
    EXPECT_EQ(compositor->frameRate(), 30);
    EXPECT_EQ(compositor->renderSize().width, 64);
    compositor->setOutputRange(TLTimeRange::seconds(0.5, 100));  // cut to the 1.5 s left
    EXPECT_NEAR(compositor->timeRange().duration.toSeconds(), 1.5, 1e-3);
    compositor->setOutputRange(TLTimeRange::seconds(0.5, 1.0));
    compositor->setOutputMetaString("made by the compositor test");
    ASSERT_TRUE(finishAndWait(*compositor));

    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_EQ(streamField(probe, "video", "codec_name"), "h264");
    EXPECT_EQ(streamField(probe, "video", "nb_read_frames"), "30");
    EXPECT_EQ(streamField(probe, "audio", "codec_name"), "aac");
    EXPECT_EQ(streamField(probe, "audio", "sample_rate"), "44100");
    EXPECT_EQ(streamField(probe, "audio", "channels"), "2");
    EXPECT_NEAR(formatDuration(probe), 1.0, 0.05);
    EXPECT_EQ(std::string(probe["format"]["tags"]["description"].GetString()),
              "made by the compositor test");

    // Output frame k shows input frame 15 + k.
    for (int k : {0, 10, 29}) {
        const std::vector<int> p = pixelAt(output, k / 30.0 + 0.001, 32, 24);
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(MediaTest::frameNumberOf(reinterpret_cast<const uint8_t*>(
                      std::vector<uint8_t>(p.begin(), p.end()).data())),
                  15 + k)
            << k;
    }
    // The input's tone comes through at its own level (amplitude 0.5: RMS 0.354).
    EXPECT_NEAR(soundLevel(output, 0.1, 0.9), 0.5 / std::sqrt(2.0), 0.03);
}

TEST_F(CompositorExport, WatermarkShowsOnlyInItsRange) {
    const std::string mark = scratch("mark.png");
    ASSERT_TRUE(writeSolidPng(mark, 16, 12, 255, 0, 255, 255));  // opaque magenta, stretched
    const std::string half = scratch("half.png");
    ASSERT_TRUE(writeSolidPng(half, 64, 48, 0, 0, 255, 128));  // blue at alpha 128
    auto compositor = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(compositor);
    compositor->addWatermark(mark, TLTimeRange::seconds(0.5, 0.5));
    compositor->addWatermark(half, TLTimeRange::seconds(1.5, 0.2));
    ASSERT_TRUE(finishAndWait(*compositor));
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_FALSE(probe["format"].HasMember("tags") &&
                 probe["format"]["tags"].HasMember("description"));

    const auto near = [](const std::vector<int>& p, int b, int g, int r) {
        return p.size() == 4 && std::abs(p[0] - b) <= 8 && std::abs(p[1] - g) <= 8 &&
               std::abs(p[2] - r) <= 8;
    };
    EXPECT_FALSE(near(pixelAt(output, 0.45, 32, 24), 255, 0, 255));
    EXPECT_TRUE(near(pixelAt(output, 0.51, 32, 24), 255, 0, 255));
    EXPECT_TRUE(near(pixelAt(output, 0.99, 32, 24), 255, 0, 255));
    EXPECT_FALSE(near(pixelAt(output, 1.1, 32, 24), 255, 0, 255));
    // Half-transparent blue over input frame 48 (B 60, G 200, R 58):
    // B = 128 + 60 x 127/255 = 158, G = 200 x 127/255 = 100, R = 58 x 127/255 = 29.
    const MediaTest::Bgr f = MediaTest::frameColour(48);
    const int keep = 127;
    EXPECT_TRUE(near(pixelAt(output, 1.6 + 0.001, 32, 24), 128 + f.b * keep / 255, f.g * keep / 255,
                     f.r * keep / 255))
        << pixelAt(output, 1.601, 32, 24)[0];
}

// Without a range a watermark covers the whole output, whatever part of the input that shows.
TEST_F(CompositorExport, AWatermarkWithoutRangeCoversTheWholeOutput) {
    const std::string mark = scratch("whole.png");
    ASSERT_TRUE(writeSolidPng(mark, 16, 12, 255, 0, 255, 255));  // opaque magenta
    auto compositor = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(compositor);
    compositor->setOutputRange(TLTimeRange::seconds(1.0, 1.0));
    compositor->addWatermark(mark);
    ASSERT_TRUE(finishAndWait(*compositor));
    for (double t : {0.01, 0.5, 0.95}) {
        const std::vector<int> p = pixelAt(output, t, 32, 24);
        ASSERT_EQ(p.size(), 4u) << t;
        EXPECT_NEAR(p[0], 255, 8) << t;
        EXPECT_NEAR(p[1], 0, 8) << t;
        EXPECT_NEAR(p[2], 255, 8) << t;
    }
}

// A silent 3 s clip of 64 x 48 at 30 frames/s, mid grey throughout.
void writeGreyClip(const std::string& path) {
    using namespace Tolvane::Core;
    MovieWriterSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.audio = false;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, settings)) << writer.errorMessage();
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(64, 48, PixelFormat::BGRA));
    frame.fill(128, 128, 128, 255);
    for (int k = 0; k < 90; ++k)
        ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(k, 30))) << writer.errorMessage();
    ASSERT_TRUE(writer.finish(MediaTime(90, 30))) << writer.errorMessage();
}

// Presents a 32 x 24 picture: the top rows down to `split` in one colour, the rest in another
// (R, G, B, A each, straight alpha).
void presentSplit(TLPlayerView& view, int split, const uint8_t top[4], const uint8_t bottom[4]) {
    std::vector<uint8_t> rgba(32 * 24 * 4);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x)
            std::copy(y < split ? top : bottom, (y < split ? top : bottom) + 4,
                      rgba.begin() + (y * 32 + x) * 4);
    }
    view.present(rgba.data(), 32, 24, 32 * 4);
}

// B, G, R within H.264's colour tolerance.
bool nearColour(const std::vector<int>& p, int b, int g, int r) {
    return p.size() == 4 && std::abs(p[0] - b) <= 8 && std::abs(p[1] - g) <= 8 &&
           std::abs(p[2] - r) <= 8;
}

// A view's picture is taken when finish() is called, drawn upright and stretched over the frame;
// its transparent part shows the clip.
TEST_F(CompositorExport, ViewWatermarkShowsTheViewsPictureAtFinishInItsRange) {
    const std::string grey = scratch("grey.mp4");
    writeGreyClip(grey);
    auto compositor = TLVideoCompositor::create(grey, output);
    ASSERT_TRUE(compositor);
    const uint8_t blue[4] = {0, 0, 255, 255}, red[4] = {255, 0, 0, 255}, clear[4] = {0, 0, 0, 0};
    auto view = std::make_shared<TLPlayerView>(32, 24);
    presentSplit(*view, 24, blue, blue);  // replaced before finish: not what the output shows
    compositor->addViewWatermark(view, TLTimeRange::seconds(1.0, 1.0));
    EXPECT_EQ(compositor->watermarkCount(), 1u);
    presentSplit(*view, 12, red, clear);  // top half opaque red, bottom half transparent
    ASSERT_TRUE(finishAndWait(*compositor));

    for (double t : {1.02, 1.5, 1.98}) {
        EXPECT_TRUE(nearColour(pixelAt(output, t, 32, 8), 0, 0, 255)) << t;       // red on top
        EXPECT_TRUE(nearColour(pixelAt(output, t, 32, 40), 128, 128, 128)) << t;  // the clip below
    }
    for (double t : {0.1, 0.9, 2.1, 2.9}) {
        EXPECT_TRUE(nearColour(pixelAt(output, t, 32, 8), 128, 128, 128)) << t;
        EXPECT_TRUE(nearColour(pixelAt(output, t, 32, 40), 128, 128, 128)) << t;
    }
}

// A view watermark is the view as it was when finish() was called: finish() copies its picture,
// and what the view presents once finish() has returned never shows, neither in the export nor
// in a retried one. The range starts half a frame after 1 s, so the frame at 1 s shows the red
// half at opacity 128/255 over grey: 255 x 128/255 + 128 x 127/255 = 192 red, 64 green and blue.
TEST_F(CompositorExport, ViewWatermarkIsTheViewWhenFinishIsCalled) {
    using Tolvane::Core::CompositionExporter;
    using Tolvane::Core::ExportStatus;
    const std::string grey = scratch("grey.mp4");
    writeGreyClip(grey);
    const uint8_t blue[4] = {0, 0, 255, 255}, red[4] = {255, 0, 0, 255}, clear[4] = {0, 0, 0, 0};
    for (bool retried : {false, true}) {
        SCOPED_TRACE(retried ? "retried" : "one pass");
        auto compositor = TLVideoCompositor::create(grey, output);
        ASSERT_TRUE(compositor);
        auto view = std::make_shared<TLPlayerView>(32, 24);
        compositor->addViewWatermark(view, TLTimeRange::seconds(1.0 + 1.0 / 60, 1.0));
        presentSplit(*view, 12, red, clear);  // top half opaque red, bottom half transparent
        compositor->setNeedRetryWhenSomeError(retried);
        if (retried) CompositionExporter::injectFailureForTesting(ExportStatus::FailedRetryable, 1);
        std::promise<bool> answer;
        compositor->finish(1, [&answer](bool ok) { answer.set_value(ok); });
        presentSplit(*view, 24, blue, blue);  // after finish() returned: never shown
        ASSERT_TRUE(answer.get_future().get());
        compositor->waitUntilFinished();

        struct Case {
            double t;
            int y;
            int b, g, r;
        };
        // The fade's middle; red over the range, the clip below its transparent half; the clip
        // before the fade and after the range.
        const Case cases[] = {
            {1.005, 8, 64, 64, 192}, {1.05, 8, 0, 0, 255},     {1.5, 8, 0, 0, 255},
            {1.99, 8, 0, 0, 255},    {1.5, 40, 128, 128, 128}, {0.95, 8, 128, 128, 128},
            {2.1, 8, 128, 128, 128}, {2.1, 40, 128, 128, 128},
        };
        for (const Case& c : cases) {
            const std::vector<int> p = pixelAt(output, c.t, 32, c.y);
            EXPECT_TRUE(nearColour(p, c.b, c.g, c.r)) << c.t << " s, row " << c.y;
        }
    }
}

// Image and view watermarks stack in the order added, each kind taking its own next entry; a view
// that never presented anything adds nothing and the export goes on.
TEST_F(CompositorExport, ImageAndViewWatermarksStackInTheOrderAdded) {
    const std::string grey = scratch("grey.mp4");
    writeGreyClip(grey);
    const std::string green = scratch("green.png"), blue = scratch("blue.png");
    ASSERT_TRUE(writeSolidPng(green, 16, 12, 0, 255, 0, 255));
    ASSERT_TRUE(writeSolidPng(blue, 16, 12, 0, 0, 255, 255));
    auto view = std::make_shared<TLPlayerView>(32, 24);
    const uint8_t red[4] = {255, 0, 0, 255}, clear[4] = {0, 0, 0, 0};
    presentSplit(*view, 12, red, clear);
    auto compositor = TLVideoCompositor::create(grey, output);
    ASSERT_TRUE(compositor);
    compositor->addWatermark(green, TLTimeRange::seconds(0, 1.0));
    compositor->addViewWatermark(view);
    compositor->addWatermark(blue, TLTimeRange::seconds(2.0, 1.0));
    compositor->addViewWatermark(std::make_shared<TLPlayerView>(32, 24));
    compositor->addViewWatermark(nullptr);  // refused
    EXPECT_EQ(compositor->watermarkCount(), 4u);
    ASSERT_TRUE(finishAndWait(*compositor));

    struct Case {
        double t;
        int y;
        int b, g, r;
    };
    const Case cases[] = {
        {0.5, 8, 0, 0, 255}, {0.5, 40, 0, 255, 0},      // the view over the green image
        {1.5, 8, 0, 0, 255}, {1.5, 40, 128, 128, 128},  // the view alone
        {2.5, 8, 255, 0, 0}, {2.5, 40, 255, 0, 0},      // the blue image over the view
    };
    for (const Case& c : cases) {
        const std::vector<int> p = pixelAt(output, c.t, 32, c.y);
        EXPECT_TRUE(nearColour(p, c.b, c.g, c.r)) << c.t << " s, row " << c.y;
    }
}

TEST_F(CompositorExport, MusicIsMixedWhereItWasPlacedAtItsVolume) {
    const std::string silent = scratch("silent.mp4");
    MediaTest::MovieOptions options;
    options.audio = false;
    MediaTest::writeTestMovie(silent, options);
    const std::string music = scratch("music.wav");
    writeToneWav(music, 3.0, 0.5);

    auto compositor = TLVideoCompositor::create(silent, output);
    ASSERT_TRUE(compositor);
    compositor->addMusic(music, TLMediaTime::seconds(0.5), TLTimeRange::seconds(0, 0.8), 0.6f);
    ASSERT_TRUE(finishAndWait(*compositor));
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_EQ(streamField(probe, "audio", "codec_name"), "aac");
    EXPECT_LT(soundLevel(output, 0.0, 0.45), 0.01);
    EXPECT_NEAR(soundLevel(output, 0.6, 1.2), 0.5 * 0.6 / std::sqrt(2.0), 0.02);
    EXPECT_LT(soundLevel(output, 1.4, 2.0), 0.01);
}

TEST_F(CompositorExport, SourceVolumeScalesOrRemovesTheInputSound) {
    const std::string music = scratch("music.wav");
    writeToneWav(music, 3.0, 0.5, 1000.0);
    for (float volume : {0.5f, 0.0f}) {
        SCOPED_TRACE(volume);
        auto compositor = TLVideoCompositor::create(input, output);
        ASSERT_TRUE(compositor);
        compositor->setSourceVolume(volume);
        EXPECT_EQ(compositor->volumes(), std::vector<float>{volume});
        if (volume == 0.0f)
            compositor->addMusic(music, TLMediaTime::seconds(1.0), TLTimeRange::seconds(0, 5),
                                 0.4f);
        ASSERT_TRUE(finishAndWait(*compositor));
        if (volume > 0) {
            EXPECT_NEAR(soundLevel(output, 0.1, 1.9), 0.5 * volume / std::sqrt(2.0), 0.02);
        } else {
            EXPECT_LT(soundLevel(output, 0.1, 0.95), 0.01);  // no input sound
            EXPECT_NEAR(soundLevel(output, 1.1, 1.9), 0.5 * 0.4 / std::sqrt(2.0),
                        0.02);  // cut at the end
        }
    }
}

// An input with two sound tracks (440 Hz at amplitude 0.3, 1000 Hz at 0.2) comes out with both
// mixed: the two tones are unrelated, so their powers add, RMS sqrt(0.3^2 / 2 + 0.2^2 / 2).
// The pass-through copy keeps both tracks as they are.
TEST_F(CompositorExport, EverySoundTrackOfTheInputIsMixed) {
    const std::string silent = scratch("two-silent.mp4");
    MediaTest::MovieOptions options;
    options.audio = false;
    MediaTest::writeTestMovie(silent, options);
    const std::string low = scratch("two-low.wav");
    const std::string high = scratch("two-high.wav");
    writeToneWav(low, 2.0, 0.3, 440.0);
    writeToneWav(high, 2.0, 0.2, 1000.0);
    const std::string twoTracks = scratch("two-tracks.mp4");
    MediaTest::runCommand("ffmpeg -v error -y -i '" + silent + "' -i '" + low + "' -i '" + high +
                          "' -map 0:v -map 1:a -map 2:a -c:v copy -c:a aac -shortest '" +
                          twoTracks + "'");

    auto compositor = TLVideoCompositor::create(twoTracks, output);
    ASSERT_TRUE(compositor);
    EXPECT_EQ(compositor->volumes(), (std::vector<float>{1.0f, 1.0f}));
    ASSERT_TRUE(finishAndWait(*compositor));
    const double both = std::sqrt(0.3 * 0.3 / 2 + 0.2 * 0.2 / 2);
    EXPECT_NEAR(soundLevel(output, 0.2, 1.8), both, 0.02);

    // At half volume each.
    auto quieter = TLVideoCompositor::create(twoTracks, output);
    ASSERT_TRUE(quieter);
    quieter->setSourceVolume(0.5f);
    ASSERT_TRUE(finishAndWait(*quieter));
    EXPECT_NEAR(soundLevel(output, 0.2, 1.8), both / 2, 0.02);

    auto copied = TLVideoCompositor::create(twoTracks, output);
    ASSERT_TRUE(copied);
    ASSERT_TRUE(finishAndWait(*copied, 3));
    const std::string audioStreams = MediaTest::runCommand(
        "ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 '" + output +
        "'");
    EXPECT_EQ(audioStreams, "1\n2\n");
}

TEST_F(CompositorExport, GifInputIsConvertedWithItsFrameTimes) {
    const std::string gif = scratch("in.gif");
    ASSERT_TRUE(writeSolidGif(gif, 32, 16, {{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, 30}}));
    const auto before = videosInTempFolder(output);
    auto compositor = TLVideoCompositor::create(gif, output);
    ASSERT_TRUE(compositor);
    EXPECT_TRUE(compositor->isGif());
    EXPECT_EQ(compositor->gifSize().width, 32);
    EXPECT_EQ(compositor->timeRange().duration.value, 600000);
    EXPECT_EQ(compositor->timeRange().duration.timescale, 1000000);
    ASSERT_TRUE(finishAndWait(*compositor));
    EXPECT_EQ(videosInTempFolder(output), before);  // the converted video is gone

    // Delays of 0.1, 0.2 and 0.3 s: 10 frames per second give every frame a start of its own,
    // 6 frames in all, and the video ends with the last delay.
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_NEAR(formatDuration(probe), 0.6, 1e-3);
    EXPECT_EQ(streamField(probe, "video", "nb_read_frames"), "6");
    EXPECT_EQ(streamField(probe, "video", "r_frame_rate"), "10/1");
    const auto red = pixelAt(output, 0.05, 16, 8), green = pixelAt(output, 0.15, 16, 8),
               blue = pixelAt(output, 0.45, 16, 8);
    ASSERT_EQ(red.size(), 4u);
    ASSERT_EQ(green.size(), 4u);
    ASSERT_EQ(blue.size(), 4u);
    EXPECT_GT(red[2], 200);
    EXPECT_GT(green[1], 200);
    EXPECT_GT(blue[0], 200);
    EXPECT_LT(green[2], 60);
}

// Frame k starts at the sum of the delays before it and the video lasts the sum of them all; a
// frame without a control block is a frame too, repeating the delay read last.
TEST(GifVideoWriter, WritesEachFrameAtTheSumOfTheDelaysBeforeIt) {
    const struct {
        const char* name;
        std::vector<GifFrame> frames;
        const char* packets;
        double seconds;
    } kCases[] = {
        {"0.1, 0.2 and 0.3 s",
         {{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, 30}},
         "0.000000\n0.100000\n0.300000\n",
         0.6},
        {"0.1, 0.2 s and no control block",
         {{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, -1}},
         "0.000000\n0.100000\n0.300000\n",
         0.5},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string gif = scratch("timing.gif");
        ASSERT_TRUE(writeSolidGif(gif, 16, 16, c.frames));
        const std::string video = scratch("timing.m4v");
        ASSERT_TRUE(Tolvane::Core::GifVideoWriter::write(gif, video));
        const std::string times = MediaTest::runCommand(
            "ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" +
            video + "' | sort -n");
        EXPECT_EQ(times, c.packets);
        Tolvane::Core::JsonDocument probe;
        ASSERT_TRUE(MediaTest::probeWithFFprobe(video, probe));
        EXPECT_NEAR(std::stod(streamField(probe, "video", "duration")), c.seconds, 1e-3);
        EXPECT_NEAR(formatDuration(probe), c.seconds, 1e-3);
        // The last frame shows to the end.
        const auto last = pixelAt(video, c.seconds - 0.05, 8, 8);
        ASSERT_EQ(last.size(), 4u);
        EXPECT_GT(last[0], 200);
        EXPECT_LT(last[2], 60);
    }
    EXPECT_EQ(Tolvane::Core::GifVideoWriter::bitRate(480, 270), 486000);
}

TEST(GifTimeline, FramesWithoutDelayRepeatTheLastOne) {
    const std::string gif = scratch("nodelay.gif");
    // The third frame has no control block: it repeats 0.2 s, so the GIF lasts 0.5 s.
    ASSERT_TRUE(writeSolidGif(gif, 4, 4, {{255, 0, 0, 10}, {0, 255, 0, 20}, {0, 0, 255, -1}}));
    Tolvane::Core::GifTimeline timeline;
    ASSERT_TRUE(timeline.read(gif));
    EXPECT_EQ(timeline.frameCount(), 3);
    EXPECT_FLOAT_EQ(timeline.delay(2), 0.2f);
    EXPECT_EQ(static_cast<int64_t>(timeline.totalDuration() * 1000000.0f), 500000);
    EXPECT_EQ(timeline.frameRate(), 10);
    const std::string first = scratch("firstnodelay.gif");
    ASSERT_TRUE(writeSolidGif(first, 4, 4, {{255, 0, 0, -1}, {0, 255, 0, 5}}));
    ASSERT_TRUE(timeline.read(first));
    EXPECT_FLOAT_EQ(timeline.delay(0), Tolvane::Core::GifTimeline::kDefaultDelay);
    // Delays of 0.1 and 0.05 s: 20 frames per second.
    EXPECT_EQ(timeline.frameRate(), 20);
    EXPECT_FALSE(timeline.read(scratch("missing.gif")));
}

TEST_F(CompositorExport, RotatedInputComesOutUpright) {
    const std::string rotated = scratch("rotated.mp4");
    MediaTest::MovieOptions options;
    options.quadrants = true;
    options.rotation = 90;
    options.audio = false;
    MediaTest::writeTestMovie(rotated, options);
    auto compositor = TLVideoCompositor::create(rotated, output);
    ASSERT_TRUE(compositor);
    EXPECT_EQ(compositor->renderSize().width, 48);
    EXPECT_EQ(compositor->renderSize().height, 64);
    ASSERT_TRUE(finishAndWait(*compositor));
    int w = 0, h = 0;
    ASSERT_TRUE(pictureSize(output, w, h));
    EXPECT_EQ(w, 48);
    EXPECT_EQ(h, 64);
    // Turned a quarter clockwise: stored bottom-left (blue) is now top-left, stored top-left
    // (red) top-right, stored bottom-right (white) bottom-left.
    const auto tl = pixelAt(output, 0.1, 6, 6), tr = pixelAt(output, 0.1, 41, 6),
               bl = pixelAt(output, 0.1, 6, 57);
    ASSERT_EQ(tl.size(), 4u);
    EXPECT_GT(tl[0], 200);
    EXPECT_LT(tl[2], 60);
    EXPECT_GT(tr[2], 200);
    EXPECT_LT(tr[0], 60);
    EXPECT_GT(bl[0], 200);
    EXPECT_GT(bl[2], 200);
}

TEST_F(CompositorExport, RetryReencodesAndKeepsMusicWatermarksAndInputSound) {
    using Tolvane::Core::CompositionExporter;
    using Tolvane::Core::ExportStatus;
    const std::string mark = scratch("mark.png");
    ASSERT_TRUE(writeSolidPng(mark, 64, 48, 255, 0, 255, 255));
    const std::string music = scratch("music.wav");
    writeToneWav(music, 3.0, 0.5, 1000.0);
    const auto before = videosInTempFolder(output);

    auto compositor = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(compositor);
    compositor->setOutputRange(TLTimeRange::seconds(1.0, 1.0));
    compositor->setSourceVolume(0.3f);
    compositor->addWatermark(mark, TLTimeRange::seconds(0.5, 0.2));
    compositor->addMusic(music, TLMediaTime::seconds(0), TLTimeRange::seconds(0, 0.4), 0.6f);
    compositor->setNeedRetryWhenSomeError(true);
    CompositionExporter::injectFailureForTesting(ExportStatus::FailedRetryable, 1);
    ASSERT_TRUE(finishAndWait(*compositor));
    EXPECT_FALSE(compositor->retry());
    EXPECT_EQ(videosInTempFolder(output), before);  // the re-encoded video is removed

    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_NEAR(formatDuration(probe), 1.0, 0.05);
    // The picture is the range's: output frame 0 shows input frame 30.
    const auto first = pixelAt(output, 0.001, 32, 24);
    ASSERT_EQ(first.size(), 4u);
    const std::vector<uint8_t> bytes(first.begin(), first.end());
    // Encoded twice at the re-encoding's low rate, colours may drift by about a frame's step.
    EXPECT_NEAR(MediaTest::frameNumberOf(bytes.data()), 30, 1);
    const auto marked = pixelAt(output, 0.6, 32, 24);
    EXPECT_GT(marked[0], 240);
    EXPECT_LT(marked[1], 15);
    // Music (0.6 x 0.5) and input sound (0.3 x 0.5) at different frequencies add up in power.
    const double both =
        std::sqrt(std::pow(0.3 / std::sqrt(2.0), 2) + std::pow(0.15 / std::sqrt(2.0), 2));
    EXPECT_NEAR(soundLevel(output, 0.05, 0.35), both, 0.03);
    EXPECT_NEAR(soundLevel(output, 0.5, 0.95), 0.15 / std::sqrt(2.0), 0.02);
}

TEST_F(CompositorExport, GifInputCanStillBeRetriedAfterItsConversion) {
    using Tolvane::Core::CompositionExporter;
    using Tolvane::Core::ExportStatus;
    const std::string gif = scratch("retry.gif");
    ASSERT_TRUE(writeSolidGif(gif, 32, 16, {{255, 0, 0, 20}, {0, 0, 255, 20}}));
    const auto before = videosInTempFolder(output);
    auto compositor = TLVideoCompositor::create(gif, output);
    ASSERT_TRUE(compositor);
    compositor->setNeedRetryWhenSomeError(true);
    CompositionExporter::injectFailureForTesting(ExportStatus::FailedRetryable, 1);
    ASSERT_TRUE(finishAndWait(*compositor));
    EXPECT_EQ(videosInTempFolder(output), before);  // converted and re-encoded videos removed
    const auto red = pixelAt(output, 0.1, 16, 8), blue = pixelAt(output, 0.3, 16, 8);
    ASSERT_EQ(red.size(), 4u);
    ASSERT_EQ(blue.size(), 4u);
    EXPECT_GT(red[2], 180);
    EXPECT_GT(blue[0], 180);
}

TEST(ReencodeWriter, EndsWithFailureWhenTheReaderGivesUp) {
    const std::string damaged = scratch("damaged.mp4");
    MediaTest::MovieOptions options;
    options.audio = false;
    options.frames = 200;
    MediaTest::writeTestMovie(damaged, options);
    std::vector<uint8_t> bytes = MediaTest::readFileBytes(damaged);
    // Every byte of the media data after its first tenth (the index sits in front of it) set
    // to 0xFF: every NAL unit length is then impossible, so the decoder refuses packet after
    // packet.
    const char kMdat[] = "mdat";
    const auto mdat = std::search(bytes.begin(), bytes.end(), kMdat, kMdat + 4);
    ASSERT_TRUE(mdat != bytes.end());
    const size_t media = size_t(mdat - bytes.begin()) + 4;
    ASSERT_GT(bytes.size(), media + 2000);
    for (size_t i = media + (bytes.size() - media) / 10; i < bytes.size(); ++i) bytes[i] = 0xFF;
    MediaTest::writeFileBytes(damaged, bytes.data(), bytes.size());
    Tolvane::Core::CompositorSettings settings;
    ASSERT_TRUE(Tolvane::Core::CompositorInput::openVideo(settings, damaged));
    const std::string out = scratch("damaged-out.m4v");
    EXPECT_FALSE(Tolvane::Core::ReencodeWriter::write(settings, out));
    EXPECT_FALSE(fileExists(out));
}

// A failed or cancelled export writes nothing at the output: a file already there is kept
// byte for byte (and no staging file is left beside it); a finished export replaces it.
TEST_F(CompositorExport, FailuresAndCancellationKeepAnOlderFile) {
    using Tolvane::Core::CompositionExporter;
    using Tolvane::Core::ExportStatus;
    const std::string old = "old";
    const auto writeOld = [&] {
        MediaTest::writeFileBytes(output, reinterpret_cast<const uint8_t*>(old.data()), old.size());
    };
    const auto keptOld = [&] {
        return MediaTest::readFileBytes(output) == std::vector<uint8_t>(old.begin(), old.end());
    };
    struct Case {
        ExportStatus injected;
        int count;
        bool retry;
    } cases[] = {
        {ExportStatus::Failed, 1, true},            // not retryable
        {ExportStatus::FailedRetryable, 1, false},  // retry not asked for
        {ExportStatus::FailedRetryable, 2, true},   // the second pass fails too: no third
    };
    for (const Case& c : cases) {
        writeOld();
        auto compositor = TLVideoCompositor::create(input, output);
        ASSERT_TRUE(compositor);
        EXPECT_TRUE(keptOld());  // untouched when the compositor is made
        compositor->setNeedRetryWhenSomeError(c.retry);
        CompositionExporter::injectFailureForTesting(c.injected, c.count);
        EXPECT_FALSE(finishAndWait(*compositor));
        EXPECT_TRUE(keptOld());
        CompositionExporter::injectFailureForTesting(ExportStatus::Failed, 0);
    }

    // Cancelled as soon as the first progress arrives.
    writeOld();
    auto compositor = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(compositor);
    TLVideoCompositor* raw = compositor.get();
    compositor->setProgressHandler([raw](double) { raw->cancel(); });
    EXPECT_FALSE(finishAndWait(*compositor));
    EXPECT_TRUE(keptOld());
    const std::string dir = output.substr(0, output.rfind('/'));
    for (const std::string& name : MediaTest::folderEntries(dir))
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;

    // A finished export (after a retried first pass) replaces the older file with the movie.
    writeOld();
    auto finished = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(finished);
    finished->setOutputRange(TLTimeRange::seconds(0, 1));
    finished->setNeedRetryWhenSomeError(true);
    CompositionExporter::injectFailureForTesting(ExportStatus::FailedRetryable, 1);
    EXPECT_TRUE(finishAndWait(*finished));
    CompositionExporter::injectFailureForTesting(ExportStatus::Failed, 0);
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_EQ(streamField(probe, "video", "nb_read_frames"), "30");
}

TEST_F(CompositorExport, PassthroughCopiesStreamsOnlyWhenNothingChanges) {
    auto same = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(same);
    ASSERT_TRUE(finishAndWait(*same, 3));
    const auto packets = [](const std::string& path) {
        return MediaTest::runCommand(
            "ffprobe -v error -show_entries packet=codec_type,size -of csv=p=0 '" + path +
            "' | sort");
    };
    EXPECT_FALSE(packets(output).empty());
    EXPECT_EQ(packets(output), packets(input));

    auto trimmed = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(trimmed);
    trimmed->setOutputRange(TLTimeRange::seconds(0, 1));
    ASSERT_TRUE(finishAndWait(*trimmed, 3));
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(output, probe));
    EXPECT_EQ(streamField(probe, "video", "nb_read_frames"), "30");
}

// Every watermark and music added must be used: an image that does not decode within the limits
// of decoded pictures, or a music whose sound does not open for decoding, fails the finish before
// anything is written, although its header reads.
TEST_F(CompositorExport, WatermarksAndMusicThatDoNotDecodeFailTheFinish) {
    const std::string cut = scratch("cut.png"), huge = scratch("huge.png");
    const std::string big = scratch("big.png"), many = scratch("many.wav");
    const auto write = [](const std::string& path, const std::string& bytes) {
        MediaTest::writeFileBytes(path, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    };
    write(cut, HostileMedia::pngCutShort());
    write(huge, ImageSamples::pngHeaderOnly(100000, 100000));
    write(big, ImageSamples::pngHeaderOnly(9000, 9000));
    write(many, HostileMedia::wavClaimingChannels(65535));
    for (const std::string& image : {cut, huge, big}) {
        SCOPED_TRACE(image);
        EXPECT_FALSE(TLVideoCompositor::isReadableImage(image));
        auto compositor = TLVideoCompositor::create(input, output);
        ASSERT_TRUE(compositor);
        compositor->addWatermark(image, TLTimeRange::seconds(0.5, 0.5));
        EXPECT_FALSE(finishAndWait(*compositor));
        EXPECT_FALSE(fileExists(output));
    }
    EXPECT_FALSE(TLVideoCompositor::isReadableSound(many));
    auto compositor = TLVideoCompositor::create(input, output);
    ASSERT_TRUE(compositor);
    compositor->addMusic(many, TLMediaTime::seconds(0.5), TLTimeRange::seconds(0, 1), 1.0f);
    ASSERT_EQ(compositor->musicCount(), 1u);
    EXPECT_FALSE(finishAndWait(*compositor));
    EXPECT_FALSE(fileExists(output));
}

// Volumes are finite and at most kMaxVolume (a gain past the float range would turn silence into
// NaN): the source volume keeps its value and a music form adds nothing. A source volume of 0 or
// less is taken: it leaves the input's sound out.
TEST(TLVideoCompositor, VolumesPastTheirRangeAreRefused) {
    const std::string in = scratch("volume.mp4");
    MediaTest::writeTestMovie(in);  // one sound track
    const std::string music = scratch("volume.wav");
    writeToneWav(music, 1.0, 0.5);
    auto compositor = TLVideoCompositor::create(in, scratch("volume-out.mp4"));
    ASSERT_TRUE(compositor);
    const float infinite = std::numeric_limits<float>::infinity();  // 1e39 as a float
    const float refused[] = {infinite, -infinite, std::nanf(""), 100.5f};
    compositor->setSourceVolume(0.5f);
    for (float v : refused) {
        compositor->setSourceVolume(v);
        EXPECT_EQ(compositor->volumes(), std::vector<float>{0.5f}) << v;
        compositor->addMusic(music, TLMediaTime::seconds(0), TLTimeRange::seconds(0, 0.5), v);
        compositor->addRepeatMusic(music, v);
        compositor->addRepeatMusic(music, TLTimeRange::seconds(0, 0.5), v);
        compositor->addMusic(music, TLTimeRange::seconds(0, 1), TLTimeRange::seconds(0, 0.5), v,
                             true);
        EXPECT_EQ(compositor->musicCount(), 0u) << v;
    }
    compositor->setSourceVolume(TLVideoCompositor::kMaxVolume);
    EXPECT_EQ(compositor->volumes(), std::vector<float>{100.0f});
    compositor->setSourceVolume(-1.0f);
    EXPECT_EQ(compositor->volumes(), std::vector<float>{-1.0f});
    compositor->addMusic(music, TLMediaTime::seconds(0), TLTimeRange::seconds(0, 0.5), 100.0f);
    EXPECT_EQ(compositor->volumes(), (std::vector<float>{-1.0f, 100.0f}));
}

TEST(TLVideoCompositor, RefusesInputsWithoutPicture) {
    const std::string sound = scratch("sound.wav");
    writeToneWav(sound, 0.5, 0.5);
    EXPECT_FALSE(TLVideoCompositor::create(sound, scratch("x.mp4")));
    EXPECT_FALSE(TLVideoCompositor::create(scratch("missing.mp4"), scratch("y.mp4")));
    EXPECT_EQ(TLVideoCompositor::getPreset(-1), "MediumQuality");
    EXPECT_EQ(TLVideoCompositor::getPreset(3), "Passthrough");
}

TEST(TLVideoCompositor, OutputRateOnlyGoesDown) {
    const std::string in = scratch("rate.mp4");
    MediaTest::writeTestMovie(in);
    auto compositor = TLVideoCompositor::create(in, scratch("rate-out.mp4"));
    ASSERT_TRUE(compositor);
    for (const auto& [asked, result] :
         std::vector<std::pair<int, int>>{{60, 30}, {0, 30}, {-5, 30}, {15, 15}}) {
        compositor->setOutputFrameRate(asked);
        EXPECT_EQ(compositor->frameRate(), result) << asked;
    }
}

}  // namespace
