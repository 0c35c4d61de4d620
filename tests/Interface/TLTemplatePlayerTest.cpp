// The preview player on small templates drawn for real, with SDL's dummy video and audio drivers:
// playing to the end on the sound's clock, seeking while paused, picking colours, and recording
// what is shown and played.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioTrackManager.h"
#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/TempDirectory.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "ThrowingTestEffects.h"
#include "support/ScratchFolder.h"
#include "support/TemplateFolder.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplatePlayer.h"
#include "tolvane/TLTemplateRender.h"

using namespace Tolvane::Core;

namespace {

// A 64 x 32 template of 90 frames at 30 fps: its top half light grey (C0), its bottom half dark
// grey (40), and a white 8 x 8 square whose left edge moves one pixel per frame along the bottom
// half from x 0 at frame 0 to x 60 at frame 60, where it stays.
const char kTemplate[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 90,
    "size": [64, 32],
    "assets": [
        {"key": "dark", "type": 4, "name": "#FF404040", "size": [64, 32]},
        {"key": "light", "type": 4, "name": "#FFC0C0C0", "size": [64, 16]},
        {"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [8, 8]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 90, "size": [64, 32], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "dark", "t": [0, 0, 0], "r": [0, 0, 3],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [32, 16, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [32, 16, 0]}]}]}},
        {"l": 0, "f": 1, "a": 2, "s": "light", "t": [0, 0, 0], "r": [0, 0, 3],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [32, 8, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [32, 8, 0]}]}]}},
        {"l": 0, "f": 1, "a": 3, "s": "white", "t": [0, 0, 0], "r": [0, 0, 3],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "k": [
                 {"t": 0, "i": 1, "v": [0, 20, 0]},
                 {"t": 2, "i": 1, "v": [60, 20, 0]}]}]}]}}
    ]}]})";

// kTemplate with an effect on its square (flag 4 of the layer switches its effects on).
std::string withEffect(const std::string& matchName) {
    std::string text = kTemplate;
    const std::string square = R"("f": 1, "a": 3,)";
    const size_t layer = text.find(square);
    if (layer != std::string::npos) text.replace(layer, square.size(), R"("f": 5, "a": 3,)");
    const std::string squareEnd = R"({"t": 2, "i": 1, "v": [60, 20, 0]}]}]})";
    const size_t at = text.find(squareEnd);
    if (at == std::string::npos) return text;
    text.insert(at + squareEnd.size(), R"(, {"m": "ADBE Effect Parade", "g": 2, "gs": [{"m": ")" +
                                           matchName +
                                           R"(", "g": 1, "i": 0, "s": [8, 8], "gs": []}]})");
    return text;
}

// A WAV file of `seconds` of a 440 Hz stereo tone at half scale.
void writeTone(const std::string& path, double seconds) {
    const int rate = 44100;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::vector<int16_t> samples(frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(16383 * std::sin(2 * M_PI * 440 * i / rate));
        samples[2 * i] = samples[2 * i + 1] = v;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    auto put = [file](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
    };
    const uint32_t data = frames * 4;
    std::fputs("RIFF", file);
    put(36 + data, 4);
    std::fputs("WAVEfmt ", file);
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    std::fputs("data", file);
    put(data, 4);
    std::fwrite(samples.data(), 2, samples.size(), file);
    std::fclose(file);
}

class Listener : public TLTemplatePlayerDelegate {
public:
    void playFrameSync(int64_t index, double offset) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mPlayed.push_back(index);
        mOffsets.push_back(offset);
    }
    void recordSuccess(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back("success");
        mPath = path;
    }
    void recordFailed(const ZEError& error) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back("failed: " + error.message());
    }
    void recordCancelled() override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back("cancelled");
    }

    std::mutex mMutex;
    std::vector<int64_t> mPlayed;
    std::vector<double> mOffsets;
    std::vector<std::string> mEvents;
    std::string mPath;
};

// Waits (polling) until the condition holds; false after a generous bound, so a broken player
// fails the test instead of hanging it.
template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

// R, G, B of the view's latest picture at (x, y) from the top left.
std::vector<int> pixelAt(const TLImage& image, int x, int y) {
    const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
    return {p[0], p[1], p[2]};
}

class TLTemplatePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        load(kTemplate, 3.0);
    }
    // A new player of the template `json` with `toneSeconds` of music, in place of the one there.
    void load(const std::string& json, double toneSeconds) {
        if (mPlayer) mPlayer->stop();
        mFolder.write("ze.json", json);
        writeTone(mFolder.path("music.wav"), toneSeconds);
        mTemplate = TLTemplate::create(mFolder.folder(), TLTemplate::kTypePlayer);
        ASSERT_TRUE(mTemplate->isVaild());
        mPlayer = TLTemplatePlayer::create(mTemplate, mFolder.path("music.wav"));
        ASSERT_TRUE(mPlayer);
        mPlayer->setDelegate(mListener);
    }
    void TearDown() override {
        if (mPlayer) mPlayer->stop();
        MainQueue::shared().waitUntilIdle();
    }

    TolvaneTest::TemplateFolder mFolder;
    std::shared_ptr<TLTemplate> mTemplate;
    std::shared_ptr<TLTemplatePlayer> mPlayer;
    std::shared_ptr<Listener> mListener = std::make_shared<Listener>();
};

TEST_F(TLTemplatePlayerTest, RefusesTemplatesMadeForExport) {
    auto forExport = TLTemplate::create(mFolder.folder(), TLTemplate::kTypeRender);
    EXPECT_EQ(TLTemplatePlayer::create(forExport, ""), nullptr);
    EXPECT_EQ(TLTemplatePlayer::create(nullptr, ""), nullptr);
}

// Three seconds played on the sound's clock: the frames reported rise, every frame drawn was
// within one frame of the sound, and the player ends paused on the last frame, showing it.
TEST_F(TLTemplatePlayerTest, PlaysToTheEndOnTheSoundsClock) {
    ASSERT_TRUE(mPlayer->start());
    EXPECT_TRUE(mPlayer->isPlay());
    EXPECT_FALSE(mPlayer->isStop());
    ASSERT_TRUE(waitFor([this] { return !mPlayer->isPlay(); }));
    mPlayer->waitUntilDisplayIdle();
    MainQueue::shared().waitUntilIdle();

    EXPECT_EQ(mPlayer->currentFrameIndex(), 89);
    std::lock_guard<std::mutex> lock(mListener->mMutex);
    ASSERT_FALSE(mListener->mPlayed.empty());
    EXPECT_EQ(mListener->mPlayed.back(), 89);
    for (size_t i = 1; i < mListener->mPlayed.size(); ++i)
        EXPECT_GT(mListener->mPlayed[i], mListener->mPlayed[i - 1]) << "at report " << i;
    // The last frame cannot follow the sound past the template's end.
    for (size_t i = 0; i < mListener->mOffsets.size(); ++i) {
        if (mListener->mPlayed[i] == 89) continue;
        EXPECT_LE(std::fabs(mListener->mOffsets[i]), 1.0 / 30 + 1e-9)
            << "frame " << mListener->mPlayed[i];
    }

    TLImage last;
    ASSERT_TRUE(mPlayer->getPlayerView()->copyLastFrame(last));
    ASSERT_EQ(last.width, 64);
    ASSERT_EQ(last.height, 32);
    EXPECT_EQ(pixelAt(last, 62, 22), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(pixelAt(last, 10, 22), (std::vector<int>{0x40, 0x40, 0x40}));
    EXPECT_EQ(pixelAt(last, 10, 4), (std::vector<int>{0xC0, 0xC0, 0xC0}));
}

// A seek while paused draws the new frame once and stays paused; a time outside the template is
// refused, draws nothing and leaves the tree at its first or last frame.
TEST_F(TLTemplatePlayerTest, SeekWhilePausedRedrawsOnce) {
    struct Case {
        float seconds;
        bool accepted;
        int64_t frame;
        int squareX;  // the square's left edge in the drawn frame; -1: nothing drawn
    };
    const Case cases[] = {
        {1.0f, true, 30, 30},
        {0.5f, true, 15, 15},
        {-1.0f, false, 0, -1},
        {4.0f, false, 89, -1},
    };
    ASSERT_TRUE(mPlayer->commit());
    auto view = mPlayer->getPlayerView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const int64_t before = view->presentCount();
        EXPECT_EQ(mPlayer->seek(c.seconds), c.accepted);
        mPlayer->waitUntilDisplayIdle();
        EXPECT_FALSE(mPlayer->isPlay());
        EXPECT_EQ(mPlayer->currentFrameIndex(), c.frame);
        EXPECT_EQ(view->presentCount(), before + (c.accepted ? 1 : 0));
        if (c.squareX < 0) continue;
        TLImage frame;
        ASSERT_TRUE(view->copyLastFrame(frame));
        EXPECT_EQ(pixelAt(frame, c.squareX + 1, 23), (std::vector<int>{255, 255, 255}));
        EXPECT_EQ(pixelAt(frame, c.squareX - 1, 23), (std::vector<int>{0x40, 0x40, 0x40}));
    }
}

// The colour at a point of the output picture, at frame 0 (the square at x 0..7, y 20..27).
TEST_F(TLTemplatePlayerTest, PicksTheColourAtAPoint) {
    EXPECT_EQ(mPlayer->getPositionColor(10, 5).components,
              (std::vector<float>{0, 0, 0, 1}));  // no tree yet: black
    ASSERT_TRUE(mPlayer->commit());
    struct Case {
        double x, y;
        int grey;  // the expected R = G = B
    };
    const Case cases[] = {
        {10, 5, 0xC0}, {10, 25, 0x40}, {3, 23, 0xFF}, {63, 31, 0x40}, {64, 5, 0}, {-1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // The switch stays on: each later pick redraws to read its own point.
        mPlayer->setNeedGetPostionColor(false);
        const TLColor color = mPlayer->getPositionColor(c.x, c.y);
        ASSERT_EQ(color.components.size(), 4u);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(color.components[i], c.grey / 255.0f);
        EXPECT_FLOAT_EQ(color.components[3], 1.0f);
        EXPECT_TRUE(mPlayer->needGetPostionColor());
    }
}

// Two seconds recorded while playing: an MP4 with an AAC track whose first frame is the
// template's frame drawn upright at time 0, then one frame per picture shown (about 60 at
// 30 fps), each stamped with the sound's clock; nothing is left at the path when a recording is
// cancelled. The recording begins before playback, so all of the first two seconds are in it.
TEST_F(TLTemplatePlayerTest, RecordsWhatIsShownAndPlayed) {
    TolvaneTest::ScratchFolder out("player-record");
    const std::string path = out.path() + "/recording.mp4";
    mPlayer->setRecordOutputPath(path);
    auto view = mPlayer->getPlayerView();
    ASSERT_TRUE(mPlayer->startRecord(false));
    EXPECT_FALSE(mPlayer->startRecord(false));  // already recording
    const int64_t presentsBefore = view->presentCount();
    ASSERT_TRUE(mPlayer->start());
    // Two seconds of sound played since the recording began, and a picture shown.
    ASSERT_TRUE(waitFor([&] {
        return mPlayer->recordDuration() >= 2.0f && view->presentCount() > presentsBefore;
    }));
    mPlayer->pause();
    const float recorded = mPlayer->recordDuration();
    mPlayer->stopRecord();
    const int64_t presents = view->presentCount() - presentsBefore;
    MainQueue::shared().waitUntilIdle();
    {
        std::lock_guard<std::mutex> lock(mListener->mMutex);
        ASSERT_EQ(mListener->mEvents, (std::vector<std::string>{"success"}));
        EXPECT_EQ(mListener->mPath, path);
    }

    VideoReader video;
    ASSERT_TRUE(video.open(path));
    SampleBuffer sample;
    int frames = 0;
    double lastTime = -1;
    while (video.readNextFrame(sample)) {
        if (frames == 0) {
            EXPECT_DOUBLE_EQ(sample.pts.seconds(), 0.0);
            ASSERT_EQ(sample.pixels.width(), 64);
            // BGRA: the light top half above the dark bottom half (away from the square).
            EXPECT_NEAR(sample.pixels.row(2)[2 * 4], 0xC0, 6);
            EXPECT_NEAR(sample.pixels.row(30)[40 * 4], 0x40, 6);
        }
        EXPECT_GT(sample.pts.seconds(), lastTime);
        EXPECT_LE(sample.pts.seconds(), recorded + 1e-3);
        lastTime = sample.pts.seconds();
        ++frames;
    }
    // A picture shown is written unless no sound was played since the last one: about 60 when
    // the machine draws every tick.
    EXPECT_LE(frames, presents + 1);
    EXPECT_GE(frames, std::min<int64_t>(presents, 60) * 3 / 4);
    EXPECT_LE(frames, 64);
    AudioReader audio;
    EXPECT_TRUE(audio.open(path));

    // A cancelled recording reports it and writes nothing.
    const std::string second = out.path() + "/cancelled.mp4";
    mPlayer->setRecordOutputPath(second);
    ASSERT_TRUE(mPlayer->seek(0.0f));
    ASSERT_TRUE(mPlayer->startRecord(false));
    ASSERT_TRUE(mPlayer->start());
    ASSERT_TRUE(waitFor([this] { return mPlayer->recordDuration() > 0.2f; }));
    mPlayer->cancelRecord();
    EXPECT_FALSE(mPlayer->isRecord());
    MainQueue::shared().waitUntilIdle();
    std::lock_guard<std::mutex> lock(mListener->mMutex);
    EXPECT_EQ(mListener->mEvents.back(), "cancelled");
    EXPECT_FALSE(std::ifstream(second).good());
}

// A frame that runs out of memory while it is drawn stops the play there, as the end does,
// instead of failing again on every tick with nobody told: the player pauses on that frame and
// says why, and the recording that runs fails with the reason and leaves nothing at its path.
TEST_F(TLTemplatePlayerTest, AFrameThatRunsOutOfMemoryStopsThePlayAndFailsTheRecording) {
    ASSERT_NO_FATAL_FAILURE(load(withEffect(TolvaneTest::OutOfMemoryTestEffect::kMatchName), 3.0));
    TolvaneTest::ThrowingTestEffect::sFromFrame = 30;
    TolvaneTest::ScratchFolder out("player-record");
    const std::string path = out.path() + "/recording.mp4";
    mPlayer->setRecordOutputPath(path);
    ASSERT_TRUE(mPlayer->startRecord(false));
    ASSERT_TRUE(mPlayer->start());
    ASSERT_TRUE(waitFor([this] { return !mPlayer->isPlay(); }));
    mPlayer->waitUntilDisplayIdle();
    MainQueue::shared().waitUntilIdle();
    TolvaneTest::ThrowingTestEffect::sFromFrame = INT64_MAX;

    const int64_t at = mPlayer->currentFrameIndex();
    EXPECT_GE(at, 30);
    EXPECT_LT(at, 89);
    const std::string why = "cannot draw frame " + std::to_string(at) + ": out of memory";
    EXPECT_EQ(mPlayer->drawFailure(), why);
    EXPECT_FALSE(mPlayer->isRecord());
    EXPECT_FALSE(std::ifstream(path).good());
    std::lock_guard<std::mutex> lock(mListener->mMutex);
    EXPECT_EQ(mListener->mEvents, (std::vector<std::string>{"failed: " + why}));
    ASSERT_FALSE(mListener->mPlayed.empty());
    EXPECT_LT(mListener->mPlayed.back(), 30);
}

// With the microphone (SDL's dummy capture: silence) the movie is mixed with the captured sound
// and lands at the path; the scratch movie and the microphone's file are removed.
TEST_F(TLTemplatePlayerTest, RecordsWithTheMicrophone) {
    TolvaneTest::ScratchFolder out("player-record");
    const std::string path = out.path() + "/with-microphone.mp4";
    mPlayer->setRecordOutputPath(path);
    auto view = mPlayer->getPlayerView();
    ASSERT_TRUE(mPlayer->startRecord(true));
    const int64_t presentsBefore = view->presentCount();
    ASSERT_TRUE(mPlayer->start());
    ASSERT_TRUE(waitFor([&] {
        return mPlayer->recordDuration() >= 0.5f && view->presentCount() >= presentsBefore + 3;
    }));
    mPlayer->stopRecord();
    EXPECT_FALSE(mPlayer->isRecord());
    ASSERT_TRUE(waitFor([this] {
        MainQueue::shared().waitUntilIdle();
        std::lock_guard<std::mutex> lock(mListener->mMutex);
        return !mListener->mEvents.empty();
    }));
    {
        std::lock_guard<std::mutex> lock(mListener->mMutex);
        ASSERT_EQ(mListener->mEvents, (std::vector<std::string>{"success"}));
        EXPECT_EQ(mListener->mPath, path);
    }
    VideoReader video;
    ASSERT_TRUE(video.open(path));
    AudioReader audio;
    EXPECT_TRUE(audio.open(path));
    EXPECT_FALSE(std::ifstream(TempDirectory::filePath("temp_video.mp4")).good());
    EXPECT_FALSE(std::ifstream(TempDirectory::filePath("tempAudioRecord.wav")).good());
    EXPECT_FALSE(std::ifstream(TempDirectory::filePath("temp_video_with_audio.mp4")).good());
}

// A play whose picture waits for a sound clock that runs but does not reach it shows no new
// frame: two seconds after the last one it ends, paused, with the reason. Here a 20 s template
// plays from 10 s and its sound is put back to 0 s: the sound would take ten seconds to catch up.
TEST_F(TLTemplatePlayerTest, APlayThatShowsNoNewFrameForTwoSecondsEndsWithItsReason) {
    std::string text = kTemplate;
    for (size_t at = text.find(R"("duration": 90)"); at != std::string::npos;
         at = text.find(R"("duration": 90)", at))
        text.replace(at, 14, R"("duration": 600)");
    ASSERT_NO_FATAL_FAILURE(load(text, 20.0));
    ASSERT_TRUE(mPlayer->commit());
    ASSERT_TRUE(mPlayer->seek(10.0f));
    mPlayer->waitUntilDisplayIdle();
    ASSERT_TRUE(mPlayer->start());
    ASSERT_TRUE(waitFor([this] {
        MainQueue::shared().waitUntilIdle();
        std::lock_guard<std::mutex> lock(mListener->mMutex);
        return mListener->mPlayed.size() >= 3;
    }));
    const auto sound = mPlayer->getAuidoManager();
    ASSERT_TRUE(sound);
    sound->setPosition(0.0f);
    const auto putBack = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([this] { return !mPlayer->isPlay(); }));
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - putBack).count();
    mPlayer->waitUntilDisplayIdle();

    // Counted from the last frame shown, a tick or so before the sound was put back.
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 8.0);
    const int64_t at = mPlayer->currentFrameIndex();
    EXPECT_GE(at, 300);
    EXPECT_LT(at, 599);
    const std::string why = mPlayer->drawFailure();
    const std::string expected = "no new frame for 2 s: the picture waits at frame " +
                                 std::to_string(at) + " for the sound, which is at ";
    EXPECT_EQ(why.substr(0, expected.size()), expected) << why;
}

// Stopping a recording without a delegate abandons it: nothing is written.
TEST_F(TLTemplatePlayerTest, StoppingWithoutADelegateWritesNothing) {
    TolvaneTest::ScratchFolder out("player-record");
    const std::string path = out.path() + "/nobody.mp4";
    mPlayer->setRecordOutputPath(path);
    mPlayer->setDelegate(std::weak_ptr<TLTemplatePlayerDelegate>());
    ASSERT_TRUE(mPlayer->startRecord(false));
    ASSERT_TRUE(mPlayer->start());
    ASSERT_TRUE(waitFor([this] { return mPlayer->recordDuration() > 0.2f; }));
    mPlayer->stopRecord();
    EXPECT_FALSE(mPlayer->isRecord());
    EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
