/*
 * Plays an audio track manager's mix through an output device. The device pulls blocks by calling
 * renderAudio on its own thread, where the mix is interleaved and then shown to the delegate. The
 * control methods keep manager and device in step and record the outcome in two flags. The manager
 * is set before the device is opened and not replaced afterwards, so the audio thread reads it
 * without a lock.
 */
#include "tolvane/TLAudioPlayer.h"

#include <mutex>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioFunctions.h"
#include "Audio/AudioSourceChannelInfo.h"
#include "Audio/AudioTrackManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Player/AudioOutputDevice.h"

using Tolvane::Audio::AudioTrackManager;
using Tolvane::Core::AudioOutputDevice;

struct TLAudioPlayer::State : public Tolvane::Core::AudioOutputSource {
    // Audio thread: one block of the manager's mix, interleaved, offered to the delegate.
    void renderAudio(float* interleaved, int frames, int channels) override {
        // A block larger than the buffer, or one that is not stereo, is filled with silence,
        // because the output must be written in any case; the delegate is not called for it.
        if (frames > buffer.getNumSamples() || channels != 2) {
            std::fill(interleaved, interleaved + static_cast<size_t>(frames) * channels, 0.0f);
            return;
        }
        buffer.clear();
        Tolvane::Audio::AudioSourceChannelInfo info(&buffer, 0, frames);
        manager->getNextAudioBlock(info);
        Tolvane::Audio::InterleaveFloatChannel2(buffer.getReadPointer(0), buffer.getReadPointer(1),
                                                interleaved, frames);
        // The delegate is called with the mutex released, so it may call setDelegate from its
        // callback. The strong reference keeps it alive until the callback returns.
        std::shared_ptr<TLAudioPlayerDelegate> listener;
        {
            std::lock_guard<std::mutex> lock(delegateMutex);
            listener = delegate.lock();
        }
        if (listener) {
            listener->playCallback(interleaved, static_cast<unsigned>(frames),
                                   static_cast<unsigned>(channels));
        }
    }

    bool openDevice() {
        return device.open(this, static_cast<int>(manager->getSampleRate()),
                           manager->getChannelCount(), kBlockFrames);
    }

    std::shared_ptr<AudioTrackManager> manager;
    Tolvane::Audio::AudioBuffer<float> buffer;
    std::mutex delegateMutex;
    std::weak_ptr<TLAudioPlayerDelegate> delegate;
    AudioOutputDevice device;
    bool valid = false;
    bool playing = false;
};

TLAudioPlayer::TLAudioPlayer() : mState(std::make_unique<State>()) {}

std::unique_ptr<TLAudioPlayer> TLAudioPlayer::initWithAudioManager(
    const std::shared_ptr<AudioTrackManager>& manager) {
    if (!manager) {
        ZELogError("TLAudioPlayer: no audio track manager");
        return nullptr;
    }
    std::unique_ptr<TLAudioPlayer> player(new TLAudioPlayer());
    State& s = *player->mState;
    s.manager = manager;
    // Blocks of up to the device's largest request are pulled in one piece.
    s.buffer.setSize(2, 65536);
    manager->prepareToPlay(kBlockFrames, manager->getSampleRate());
    if (manager->getChannelCount() != 2)
        ZELogError("TLAudioPlayer: the device plays two channels, the manager has %d",
                   manager->getChannelCount());
    // A device that fails to open still yields a player: valid() reports false, and start() tries
    // to open it again.
    s.valid = s.openDevice();
    if (s.valid) ZELogInfo("TLAudioPlayer: device ready");
    return player;
}

TLAudioPlayer::~TLAudioPlayer() {
    // No callback may reach the manager (or this state) once the device is closed.
    mState->device.close();
    // The manager is stopped only if this player left it started.
    if (mState->playing) mState->manager->stop();
}

// The manager is started before the device so that the first block pulled already finds it
// running. Calling this while playing does not start the manager a second time.
bool TLAudioPlayer::start() {
    State& s = *mState;
    // An invalid player tries the device again.
    if (!s.device.isOpen() && !s.openDevice()) {
        s.valid = s.playing = false;
        return false;
    }
    if (!s.playing) s.manager->start();
    s.playing = s.valid = s.device.start();
    return s.playing;
}

// Stops the manager first and the device second; stop() does it the other way round. Both leave
// the device open, so start() can resume without opening it again.
bool TLAudioPlayer::pause() {
    State& s = *mState;
    if (!s.valid) return false;
    s.manager->stop();
    const bool ok = s.device.pause();
    s.playing = false;
    return ok;
}

bool TLAudioPlayer::stop() {
    State& s = *mState;
    if (!s.valid) return false;
    const bool ok = s.device.pause();
    s.manager->stop();
    s.playing = false;
    return ok;
}

bool TLAudioPlayer::valid() const { return mState->valid; }
bool TLAudioPlayer::isPlay() const { return mState->playing; }

// Takes the same mutex as the audio thread, which reads the weak pointer for every block it
// delivers.
void TLAudioPlayer::setDelegate(const std::weak_ptr<TLAudioPlayerDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(mState->delegateMutex);
    mState->delegate = delegate;
}

const std::shared_ptr<AudioTrackManager>& TLAudioPlayer::trackManager() const {
    return mState->manager;
}
