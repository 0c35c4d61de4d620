// Speed and pitch change with the sonic library. Input is pulled in fixed blocks of 1024 samples
// whatever the output block size, so the stages below always see the same request size.
//
// While speed and pitch are both 1 the stage passes its input through untouched: the pulled
// block is copied out as it is, with no trip through the library's 16-bit samples. Samples held
// on either side of a change come out first: a pulled block not yet given out when the speed
// leaves 1, and what the library still holds (flushed) when it returns to 1.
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
    // Speed and pitch are 1: samples bypass the library.
    bool passesThrough() const noexcept { return mPassThrough; }

private:
    void updatePassThrough();
    // Copies up to count samples of the pulled block not yet given out to the output at offset
    // done; returns how many.
    int copyPulled(const AudioSourceChannelInfo& info, int done, int count);

    const bool mDeleteInput;
    AudioSource* mInput;
    const int mNumChannels;
    float mSpeed = 1.0f;
    float mPitch = 1.0f;
    AudioBuffer<float> mScratch;
    CriticalSection mLock;
    bool mPrepared = false;
    bool mPassThrough = true;
    // The part of mScratch not yet given out (pass-through only).
    int mPulledRead = 0;
    int mPulledCount = 0;
    sonicStream mStream = nullptr;
};

}  // namespace Tolvane::Audio
