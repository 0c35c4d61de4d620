// Device output through SDL's dummy and disk drivers: the bytes the device receives are the
// track manager's mix as 16-bit integers, a player without a device is inert, and no block is
// pulled once the player is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioFunctions.h"
#include "Audio/AudioSourceChannelInfo.h"
#include "Audio/AudioTrackManager.h"
#include "RenderPlatforms/Linux/Services/Player/AudioOutputDevice.h"
#include "RenderPlatforms/Linux/Services/Player/WavFileWriter.h"
#include "support/ScratchFolder.h"
#include "tolvane/TLAudioPlayer.h"

using Tolvane::Audio::AudioTrackManager;
using Tolvane::Core::AudioOutputDevice;

namespace {

// `seconds` of a 440 Hz stereo tone at half scale.
std::string writeTone(const std::string& path, double seconds) {
    Tolvane::Core::WavFileWriter wav;
    EXPECT_TRUE(wav.open(path, 44100, 2));
    const int frames = static_cast<int>(seconds * 44100);
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<int16_t>(16383 * std::sin(2 * M_PI * 440 * i / 44100.0));
    }
    EXPECT_TRUE(wav.append(samples.data(), frames));
    EXPECT_TRUE(wav.close());
    return path;
}

class CountingManager : public AudioTrackManager {
public:
    void getNextAudioBlock(const Tolvane::Audio::AudioSourceChannelInfo& info) override {
        ++mBlocks;
        AudioTrackManager::getNextAudioBlock(info);
    }
    std::atomic<int> mBlocks{0};
};

template <typename Condition>
bool waitFor(Condition condition) {
    for (int i = 0; i < 600; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// The mix of one manager pulled offline in the device's block size, as the device's integers.
std::vector<int16_t> offlineMix(const std::string& tone) {
    AudioTrackManager manager;
    manager.addTrack(tone, 0.0f);
    const int block = TLAudioPlayer::kBlockFrames;
    manager.prepareToPlay(block, manager.getSampleRate());
    manager.start();
    Tolvane::Audio::AudioBuffer<float> buffer(2, block);
    std::vector<float> interleaved(static_cast<size_t>(block) * 2);
    std::vector<int16_t> out;
    while (!manager.hasEnded()) {
        buffer.clear();
        Tolvane::Audio::AudioSourceChannelInfo info(&buffer, 0, block);
        manager.getNextAudioBlock(info);
        Tolvane::Audio::InterleaveFloatChannel2(buffer.getReadPointer(0), buffer.getReadPointer(1),
                                                interleaved.data(), block);
        const size_t at = out.size();
        out.resize(at + interleaved.size());
        AudioOutputDevice::convertToInt16(interleaved.data(), out.data() + at,
                                          static_cast<int>(interleaved.size()));
    }
    return out;
}

size_t firstSound(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) ++i;
    return i;
}

TEST(AudioOutputDeviceTest, ConvertsFloatsToRoundedClampedIntegers) {
    const float in[] = {0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -2.0f, NAN, 1.0f / 32767.0f * 0.4f};
    const int16_t expected[] = {0, 32767, -32767, 16384, -16384, 32767, -32768, 0, 0};
    int16_t out[9];
    AudioOutputDevice::convertToInt16(in, out, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << "sample " << i;
}

// The disk driver writes what the device received: the offline mix of the same track, sample
// for sample (after the silence the driver wrote while the device was paused).
TEST(TLAudioPlayerTest, DiskDriverReceivesTheOfflineMix) {
    TolvaneTest::ScratchFolder scratch("audio-player");
    const std::string tone = writeTone(scratch.path() + "/tone.wav", 0.5);
    const std::string raw = scratch.path() + "/device.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

    auto manager = std::make_shared<AudioTrackManager>();
    manager->addTrack(tone, 0.0f);
    {
        auto player = TLAudioPlayer::initWithAudioManager(manager);
        ASSERT_TRUE(player);
        ASSERT_TRUE(player->valid());
        ASSERT_TRUE(player->start());
        EXPECT_TRUE(player->isPlay());
        ASSERT_TRUE(waitFor([&manager] { return manager->hasEnded(); }));
        EXPECT_TRUE(player->pause());
    }  // the device is closed and its file complete

    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> device;
    int16_t sample;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) device.push_back(sample);
    const std::vector<int16_t> offline = offlineMix(tone);
    const size_t deviceStart = firstSound(device), offlineStart = firstSound(offline);
    ASSERT_LT(offlineStart, offline.size());
    const size_t count = offline.size() - offlineStart;
    ASSERT_GE(device.size() - deviceStart, count);
    int worst = 0;
    for (size_t i = 0; i < count; ++i) {
        worst = std::max(worst, std::abs(device[deviceStart + i] - offline[offlineStart + i]));
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(count, size_t(0.45 * 44100 * 2));
}

// Without an audio driver the player is invalid: pause and stop refuse without touching the
// device or the manager.
TEST(TLAudioPlayerTest, WithoutADeviceThePlayerIsInert) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto manager = std::make_shared<CountingManager>();
    auto player = TLAudioPlayer::initWithAudioManager(manager);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->valid());
    EXPECT_FALSE(player->pause());
    EXPECT_FALSE(player->stop());
    EXPECT_FALSE(player->start());
    EXPECT_FALSE(player->isPlay());
    EXPECT_EQ(manager->mBlocks.load(), 0);
    EXPECT_EQ(TLAudioPlayer::initWithAudioManager(nullptr), nullptr);
}

// Destroying a playing player closes the device first: no block is pulled afterwards.
TEST(TLAudioPlayerTest, NoBlockIsPulledOnceThePlayerIsGone) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto manager = std::make_shared<CountingManager>();
    auto player = TLAudioPlayer::initWithAudioManager(manager);
    ASSERT_TRUE(player && player->valid());
    ASSERT_TRUE(player->start());
    ASSERT_TRUE(waitFor([&manager] { return manager->mBlocks.load() >= 3; }));
    player.reset();
    const int pulled = manager->mBlocks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(manager->mBlocks.load(), pulled);
}

}  // namespace
