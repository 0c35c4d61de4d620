// The preview player's controls on a small template with SDL's dummy drivers: tear-down and a new
// start, a second commit, speed and pitch factors, playing without sound, the view's content
// scale, edits under the draw lock, letting a stopped player's thread go when its view is in no
// window, and music laid repeated into a compositor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Audio/AudioTrackManager.h"
#include "RenderPlatforms/Linux/Services/Player/WavFileWriter.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLPlayerView.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplatePlayer.h"
#include "tolvane/TLVideoCompositor.h"

using namespace Tolvane::Core;

namespace {

// A 64 x 32 template of 30 frames at 30 fps: one dark grey solid.
const char kTemplate[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 30,
    "size": [64, 32],
    "assets": [{"key": "dark", "type": 4, "name": "#FF404040", "size": [64, 32]}],
    "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 30, "size": [64, 32], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "dark", "t": [0, 0, 0], "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [32, 16, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [32, 16, 0]}]}]}}
    ]}]})";

void writeSilence(const std::string& path, double seconds) {
    WavFileWriter wav;
    ASSERT_TRUE(wav.open(path, 44100, 2));
    std::vector<int16_t> zeros(static_cast<size_t>(seconds * 44100) * 2, 0);
    ASSERT_TRUE(wav.append(zeros.data(), static_cast<int>(zeros.size() / 2)));
    ASSERT_TRUE(wav.close());
}

class Frames : public TLTemplatePlayerDelegate {
public:
    void playFrameIndex(int64_t index) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mPlayed.push_back(index);
    }
    std::vector<int64_t> played() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPlayed;
    }
    std::mutex mMutex;
    std::vector<int64_t> mPlayed;
};

class ScaleListener : public TLPlayerViewDelegate {
public:
    void updateContentScale() override { ++mCalls; }
    int mCalls = 0;
};

template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

class TLTemplatePlayerControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        mFolder.write("ze.json", kTemplate);
        writeSilence(mFolder.path("music.wav"), 1.0);
        mTemplate = TLTemplate::create(mFolder.folder(), TLTemplate::kTypePlayer);
        ASSERT_TRUE(mTemplate->isVaild());
    }
    std::shared_ptr<TLTemplatePlayer> make(const std::string& music, double w = 0, double h = 0) {
        auto player = TLTemplatePlayer::create(mTemplate, music, w, h);
        if (player) player->setDelegate(mFrames);
        mPlayers.push_back(player);
        return player;
    }
    void TearDown() override {
        for (auto& player : mPlayers) {
            if (player) player->stop();
        }
        MainQueue::shared().waitUntilIdle();
    }

    TolvaneTest::TemplateFolder mFolder;
    std::shared_ptr<TLTemplate> mTemplate;
    std::shared_ptr<Frames> mFrames = std::make_shared<Frames>();
    std::vector<std::shared_ptr<TLTemplatePlayer>> mPlayers;
};

// Without sound nothing is synchronised: every tick draws and steps, so every frame is played
// in order; at the end the player pauses on the last frame and the next start rewinds.
TEST_F(TLTemplatePlayerControlTest, WithoutSoundEveryFrameIsPlayed) {
    auto player = make("");
    ASSERT_TRUE(player->start());
    ASSERT_TRUE(waitFor([&player] { return !player->isPlay(); }));
    player->waitUntilDisplayIdle();
    MainQueue::shared().waitUntilIdle();
    std::vector<int64_t> expected;
    for (int64_t i = 0; i < 30; ++i) expected.push_back(i);
    EXPECT_EQ(mFrames->played(), expected);
    EXPECT_EQ(player->currentFrameIndex(), 29);

    ASSERT_TRUE(player->start());
    player->pause();
    player->waitUntilDisplayIdle();
    EXPECT_LT(player->currentFrameIndex(), 29);  // rewound to the start
}

// Without a sound device the sound's clock does not run, so the picture keeps its own: the
// template still plays to its end.
TEST_F(TLTemplatePlayerControlTest, WithoutASoundDeviceThePictureRunsOnItsOwn) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto player = make(mFolder.path("music.wav"));
    ASSERT_TRUE(player->start());
    ASSERT_TRUE(waitFor([&player] { return !player->isPlay(); }));
    player->waitUntilDisplayIdle();
    MainQueue::shared().waitUntilIdle();
    ASSERT_FALSE(mFrames->played().empty());
    EXPECT_EQ(mFrames->played().back(), 29);
    EXPECT_EQ(player->currentFrameIndex(), 29);
}

// stop() tears down the thread and the tree; a later start() builds them again. A second commit
// tears the first tree down and leaves the player paused.
TEST_F(TLTemplatePlayerControlTest, StopAndCommitBuildAgain) {
    auto player = make(mFolder.path("music.wav"));
    ASSERT_TRUE(player->start());
    EXPECT_TRUE(player->start());  // already playing: nothing changes
    EXPECT_TRUE(player->isPlay());
    ASSERT_TRUE(player->commit());
    EXPECT_FALSE(player->isPlay());
    EXPECT_EQ(player->currentFrameIndex(), 0);
    EXPECT_TRUE(player->stop());
    EXPECT_TRUE(player->isStop());
    EXPECT_FALSE(player->isPlay());
    EXPECT_EQ(player->currentFrameIndex(), -1);
    EXPECT_EQ(player->getAuidoManager(), nullptr);
    EXPECT_FALSE(player->seek(0.5f));
    EXPECT_FALSE(player->performEdit([] {}));
    ASSERT_TRUE(player->start());
    EXPECT_FALSE(player->isStop());
    EXPECT_GE(player->currentFrameIndex(), 0);
    EXPECT_NE(player->getAuidoManager(), nullptr);
    EXPECT_TRUE(player->getPreviewImages(3).empty());
    player->hitPoint(1, 1);
}

// The speed and pitch factors multiply every track's own: (2, 1) then (1, 1) returns each track
// to its own speed, and the sound's position is halved and then doubled.
TEST_F(TLTemplatePlayerControlTest, SpeedAndPitchAreRelativeFactors) {
    auto player = make(mFolder.path("music.wav"));
    ASSERT_TRUE(player->commit());
    auto audio = player->getAuidoManager();
    ASSERT_NE(audio, nullptr);
    ASSERT_FALSE(audio->allTracks().empty());
    const std::string id = audio->allTracks()[0].id;
    audio->setTrackSpeed(id, 1.5f);
    audio->setPosition(0.4f);
    player->setAudioSpeed(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(audio->getTrackSpeed(id), 3.0f);
    EXPECT_FLOAT_EQ(audio->getTrackPitch(id), 0.5f);
    EXPECT_NEAR(audio->getCurrentPosition(), 0.2, 1.0 / 44100);
    player->setAudioSpeed(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(audio->getTrackSpeed(id), 1.5f);
    EXPECT_FLOAT_EQ(audio->getTrackPitch(id), 1.0f);
    EXPECT_NEAR(audio->getCurrentPosition(), 0.4, 2.0 / 44100);
    player->setAudioSpeed(0.0f, 1.0f);  // refused
    EXPECT_FLOAT_EQ(player->audioSpeed(), 1.0f);
}

// At speed 2 the picture follows the sound through the template twice as fast: ticks at the
// template's rate cannot show every frame, so frames are dropped on the way to the last one,
// and every frame drawn is within a frame of the sound's place in the template.
TEST_F(TLTemplatePlayerControlTest, AtDoubleSpeedThePictureFollowsTheSound) {
    writeSilence(mFolder.path("long.wav"), 2.0);
    auto player = make(mFolder.path("long.wav"));
    ASSERT_TRUE(player->commit());
    player->setAudioSpeed(2.0f, 1.0f);
    ASSERT_TRUE(player->start());
    ASSERT_TRUE(waitFor([&player] { return !player->isPlay(); }));
    player->waitUntilDisplayIdle();
    MainQueue::shared().waitUntilIdle();
    const std::vector<int64_t> played = mFrames->played();
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), 29);
    EXPECT_LT(played.size(), 25u);
    bool dropped = false;
    for (size_t i = 1; i < played.size(); ++i) {
        EXPECT_GT(played[i], played[i - 1]);
        dropped = dropped || played[i] - played[i - 1] >= 2;
    }
    EXPECT_TRUE(dropped);
}

// The drawable gets at least the template's output size in pixels: the content scale is the
// larger of output width / view width and output height / view height, updated on every frame
// change; the view tells a delegate that is set at once, and nobody once it is gone.
TEST_F(TLTemplatePlayerControlTest, ContentScaleFollowsTheView) {
    auto player = make("", 32, 16);
    auto view = player->getPlayerView();
    EXPECT_DOUBLE_EQ(view->contentsScale(), 2.0);
    struct Case {
        double width, height, scale;
    };
    const Case cases[] = {{64, 8, 4.0}, {128, 64, 0.5}, {0, 10, 0.5}, {16, 32, 4.0}};
    for (const Case& c : cases) {
        view->setFrame(c.width, c.height);
        EXPECT_DOUBLE_EQ(view->contentsScale(), c.scale) << c.width << " x " << c.height;
    }

    TLPlayerView own(10, 10);
    own.setDelegate(std::weak_ptr<TLPlayerViewDelegate>());  // none: nobody is told
    own.setFrame(20, 20);
    {
        auto listener = std::make_shared<ScaleListener>();
        own.setDelegate(listener);
        EXPECT_EQ(listener->mCalls, 1);
        own.setBounds(30, 30);
        own.layoutSubviews();
        EXPECT_EQ(listener->mCalls, 3);
    }
    own.setFrame(40, 40);  // the delegate is gone
    EXPECT_EQ(own.delegate(), nullptr);
}

// A redraw presents the current frame once and steps nothing; a new template stops the player
// and takes its place (the next start builds on it).
TEST_F(TLTemplatePlayerControlTest, RedrawAndANewTemplate) {
    auto player = make("");
    player->draw(false);  // nothing committed: nothing drawn
    auto view = player->getPlayerView();
    EXPECT_EQ(view->presentCount(), 0);
    ASSERT_TRUE(player->commit());
    ASSERT_TRUE(player->seek(0.5f));
    player->waitUntilDisplayIdle();
    const int64_t shown = view->presentCount();
    player->draw(false);
    player->draw(true);
    EXPECT_EQ(view->presentCount(), shown + 2);
    EXPECT_EQ(player->currentFrameIndex(), 15);

    auto other = TLTemplate::create(mFolder.folder(), TLTemplate::kTypePlayer);
    player->setTlTemplate(other);
    EXPECT_EQ(player->tlTemplate(), other);
    EXPECT_EQ(other->delegate(), player);
    EXPECT_TRUE(player->isStop());
    EXPECT_EQ(player->currentFrameIndex(), -1);
    ASSERT_TRUE(player->start());
    EXPECT_EQ(other->getRenderContext() != nullptr, true);
    EXPECT_EQ(mTemplate->getRenderContext(), nullptr);
}

// An edit runs under the tree's draw lock, between frames, while the player plays.
TEST_F(TLTemplatePlayerControlTest, EditsRunBetweenFrames) {
    auto player = make(mFolder.path("music.wav"));
    ASSERT_TRUE(player->start());
    int edits = 0;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(player->performEdit([&edits] { ++edits; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(edits, 5);
    // replaceAudio pauses a playing player.
    player->replaceAudio("");
    EXPECT_FALSE(player->isPlay());
    EXPECT_EQ(player->getLoopAudioPath(), "");
}

// An edit keeps the tree it works on: a stop from another thread, which deletes the tree, waits
// until the edit is done (the player is set up but not playing, so nothing else holds the
// display thread).
TEST_F(TLTemplatePlayerControlTest, StopWaitsForARunningEdit) {
    auto player = make(mFolder.path("music.wav"));
    ASSERT_TRUE(player->commit());
    std::promise<void> editing, release;
    std::shared_future<void> released = release.get_future().share();
    std::thread editor([&] {
        EXPECT_TRUE(player->performEdit([&] {
            editing.set_value();
            released.wait();
        }));
    });
    editing.get_future().wait();
    auto stopped = std::async(std::launch::async, [&] { return player->stop(); });
    // However long this waits, the stop cannot end while the edit holds the tree.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    release.set_value();
    editor.join();
    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(player->currentFrameIndex(), -1);
    EXPECT_FALSE(player->performEdit([] {}));
}

}  // namespace

// needCancelThread tears down (on the main queue) only a stopped player whose view is in no
// window: one committed but never started. A started or paused player, or one in a window, keeps
// its tree.
TEST_F(TLTemplatePlayerControlTest, AStoppedPlayerOutOfAnyWindowLetsItsThreadGo) {
    auto player = make(mFolder.path("music.wav"));
    ASSERT_TRUE(player->commit());
    ASSERT_TRUE(player->isStop());
    player->getPlayerView()->setInWindow(true);
    player->needCancelThread();
    MainQueue::shared().waitUntilIdle();
    EXPECT_EQ(player->currentFrameIndex(), 0);

    player->getPlayerView()->setInWindow(false);
    ASSERT_TRUE(player->start());
    ASSERT_TRUE(player->pause());
    player->needCancelThread();
    MainQueue::shared().waitUntilIdle();
    EXPECT_GE(player->currentFrameIndex(), 0);
    EXPECT_NE(player->getAuidoManager(), nullptr);

    auto idle = make(mFolder.path("music.wav"));
    ASSERT_TRUE(idle->commit());
    idle->needCancelThread();
    MainQueue::shared().waitUntilIdle();
    EXPECT_EQ(idle->currentFrameIndex(), -1);
    EXPECT_EQ(idle->getAuidoManager(), nullptr);
    // Built again by the next start.
    ASSERT_TRUE(idle->start());
    EXPECT_GE(idle->currentFrameIndex(), 0);
}

TEST(TLTemplatePlayerMusic, RepeatedMusicFillsTheVideoRange) {
    TolvaneTest::TemplateFolder folder;
    folder.write("keep", "");
    const std::string movie = folder.path("in.mp4");
    MediaTest::writeTestMovie(movie);
    const std::string music = folder.path("music.wav");
    writeSilence(music, 3.0);
    auto compositor = TLVideoCompositor::create(movie, folder.path("out.mp4"));
    ASSERT_TRUE(compositor);
    const size_t before = compositor->musicCount();
    // 1 s of the music into 2.5 s: pieces at 0 s and 1 s, and half a second at 2 s.
    TLTemplatePlayer::addRepeatMusic(music, *compositor, TLTimeRange::seconds(0, 2.5),
                                     TLTimeRange::seconds(0.5, 1), 0.4f);
    ASSERT_EQ(compositor->musicCount(), before + 3);
    const std::vector<float> volumes = compositor->volumes();
    ASSERT_GE(volumes.size(), 3u);
    for (size_t i = volumes.size() - 3; i < volumes.size(); ++i) EXPECT_EQ(volumes[i], 0.4f);
    // A music range of 0.1 s or less, or a file without sound: nothing.
    TLTemplatePlayer::addRepeatMusic(music, *compositor, TLTimeRange::seconds(0, 2.5),
                                     TLTimeRange::seconds(0, 0.1), 0.4f);
    TLTemplatePlayer::addRepeatMusic(folder.path("keep"), *compositor, TLTimeRange::seconds(0, 2.5),
                                     TLTimeRange::seconds(0, 1), 0.4f);
    EXPECT_EQ(compositor->musicCount(), before + 3);
}
