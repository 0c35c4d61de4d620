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

namespace Tolvane::Audio {

class SonicAudioSource : public AudioSource {
public:
    // At most two channels are processed.
    SonicAudioSource(AudioSource* input, bool deleteInputWhenDeleted, int numChannels);
    ~SonicAudioSource() override;

    SonicAudioSource(const SonicAudioSource&) = delete;
    SonicAudioSource& operator=(const SonicAudioSource&) = delete;

    void setSpeed(float speed);
    void setPitch(float pitch);
    float getSpeed() const noexcept { return mSpeed; }
    float getPitch() const noexcept { return mPitch; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;
    // Empties the stream (after a seek).
    void flushBuffers();

private:
    const bool mDeleteInput;
    AudioSource* mInput;
    const int mNumChannels;
    float mSpeed = 1.0f;
    float mPitch = 1.0f;
    AudioBuffer<float> mScratch;
    CriticalSection mLock;
    bool mPrepared = false;
    sonicStream mStream = nullptr;
};

}  // namespace Tolvane::Audio
