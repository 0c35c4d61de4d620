// TLAudioPlayer: plays the mix of an audio track manager on the sound card during a live preview
// (signed 16-bit stereo at the manager's rate, blocks of kBlockFrames frames). It does not move
// the manager's playhead: seeking is the caller's business. A delegate may hear every block of
// float samples sent to the device (a preview recording keeps them).
//
// Without a sound card SDL's "dummy" or "disk" driver (SDL_AUDIODRIVER) runs the same path. When
// no device can be opened the player is invalid: pause() and stop() return false and touch
// nothing, start() tries the device again.
//
// Threads: start, pause and stop from the owner's thread; the manager is pulled and the delegate
// called on the audio thread. The device is closed before the player lets go of the manager, so
// no callback runs once the player is destroyed.
#pragma once

#include <memory>

namespace Tolvane::Audio {
class AudioTrackManager;
}  // namespace Tolvane::Audio

class TLAudioPlayerDelegate {
public:
    virtual ~TLAudioPlayerDelegate() = default;
    // On the audio thread: the interleaved float samples of the block just sent to the device.
    virtual void playCallback(const float* samples, unsigned frames, unsigned channels) {
        (void)samples;
        (void)frames;
        (void)channels;
    }
};

class TLAudioPlayer {
public:
    static constexpr int kBlockFrames = 512;

    // Prepares the manager for blocks at its rate and opens the device (paused). The player is
    // returned even when the device could not be opened (valid() is then false); null only for a
    // null manager.
    static std::unique_ptr<TLAudioPlayer> initWithAudioManager(
        const std::shared_ptr<Tolvane::Audio::AudioTrackManager>& manager);
    ~TLAudioPlayer();
    TLAudioPlayer(const TLAudioPlayer&) = delete;
    TLAudioPlayer& operator=(const TLAudioPlayer&) = delete;

    // Starts the manager (once while playing) and the device; true when the device runs.
    bool start();
    // Stops the manager (its last block fades out), then the device. False when invalid.
    bool pause();
    // Stops the device first, then the manager. False when invalid.
    bool stop();
    bool valid() const;
    bool isPlay() const;

    void setDelegate(const std::weak_ptr<TLAudioPlayerDelegate>& delegate);
    const std::shared_ptr<Tolvane::Audio::AudioTrackManager>& trackManager() const;

    struct State;

private:
    TLAudioPlayer();
    std::unique_ptr<State> mState;
};
