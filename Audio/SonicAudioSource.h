// Speed and pitch change with the sonic library. Input is pulled in fixed blocks of 1024 samples
// whatever the output block size, so the stages below always see the same request size.
//
// The block path takes no lock of its own (the owning transport's lock covers it); the stage's
// lock orders speed and pitch changes against flushing.
#pragma once

#include <sonic.h>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioSource.h"
#include "Audio/CriticalSection.h"

namespace Tolvane {
namespace Audio {

class SonicAudioSource : public AudioSource {
public:
    // At most two channels are processed.
    SonicAudioSource(AudioSource* input, bool deleteInputWhenDeleted, int numChannels);
    ~SonicAudioSource() override;

    SonicAudioSource(const SonicAudioSource&) = delete;
    SonicAudioSource& operator=(const SonicAudioSource&) = delete;

    void setSpeed(float speed);
    void setPitch(float pitch);
    float getSpeed() const noexcept { return speed_; }
    float getPitch() const noexcept { return pitch_; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;
    // Empties the stream (after a seek).
    void flushBuffers();

private:
    const bool deleteInput_;
    AudioSource* input_;
    const int numChannels_;
    float speed_ = 1.0f;
    float pitch_ = 1.0f;
    AudioBuffer<float> scratch_;
    CriticalSection lock_;
    bool prepared_ = false;
    sonicStream stream_ = nullptr;
};

}  // namespace Audio
}  // namespace Tolvane
