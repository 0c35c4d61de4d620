// Plays one track: the chain reader source → read-ahead → resampler (file rate to output rate) →
// speed stage → gain ramp. The transport is started, stopped, positioned and given speed, pitch
// and gain; positions and lengths are in output samples at speed 1.
//
// Threads: getNextAudioBlock runs on the consumer's thread under the transport's lock. stop and
// setGain take no lock (atomics). Lock order: transport, speed stage, resampler, read-ahead.
#pragma once

#include <atomic>
#include <cstdint>

#include "Audio/BufferingAudioSource.h"
#include "Audio/CriticalSection.h"
#include "Audio/PositionableAudioSource.h"
#include "Audio/ResamplingAudioSource.h"
#include "Audio/SonicAudioSource.h"
#include "Audio/TimeSliceThread.h"

namespace Tolvane::Audio {

class AudioTransportSource : public PositionableAudioSource {
public:
    AudioTransportSource() = default;
    ~AudioTransportSource() override;

    AudioTransportSource(const AudioTransportSource&) = delete;
    AudioTransportSource& operator=(const AudioTransportSource&) = delete;

    // Builds a new chain over source (not owned). readAheadSize < 1 means no read-ahead; a
    // sourceSampleRate ≤ 0 means no resampler.
    void setSource(PositionableAudioSource* source, int readAheadSize = 0,
                   TimeSliceThread* readAheadThread = nullptr, double sourceSampleRate = 0.0,
                   int numChannels = 2);

    void start();
    // The next block is silent.
    void stop();
    bool isPlaying() const noexcept { return mPlaying.load(std::memory_order_acquire); }
    bool isStopped() const noexcept { return mStopped.load(std::memory_order_acquire); }
    // The source ended (not looping); cleared by start, positioning, setSource and prepareToPlay.
    bool hasStreamEnded() const noexcept { return mStreamEnded.load(std::memory_order_acquire); }

    // Seconds of track time (the speed is applied here).
    void setPosition(double seconds);
    double getCurrentPosition() const;
    double getLengthInSeconds() const;

    // The gain reached at the end of the next block, ramped from the previous one.
    void setGain(float gain) noexcept { mGain.store(gain, std::memory_order_release); }
    float getGain() const noexcept { return mGain.load(std::memory_order_acquire); }
    // Sets the gain with no ramp: the next block starts at it (after a jump, the previous block's
    // gain means nothing).
    void resetGain(float gain);

    void setSpeed(float speed);
    void setPitch(float pitch);
    float getSpeed() const noexcept { return mSpeed; }
    float getPitch() const noexcept { return mPitch; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    void setNextReadPosition(int64_t newPosition) override;
    int64_t getNextReadPosition() const override;
    int64_t getTotalLength() const override;
    bool isLooping() const override;

private:
    double outputToSourceRatio() const;

    PositionableAudioSource* mSource = nullptr;
    ResamplingAudioSource* mResampler = nullptr;
    BufferingAudioSource* mReadAhead = nullptr;
    PositionableAudioSource* mPositionSource = nullptr;
    SonicAudioSource* mOutputStage = nullptr;
    SonicAudioSource* mSpeedStage = nullptr;
    CriticalSection mLock;
    std::atomic<float> mGain{1.0f};
    float mPreviousGain = 1.0f;
    std::atomic<bool> mPlaying{false};
    std::atomic<bool> mStopped{true};
    double mSampleRate = 44100.0;
    double mFileSampleRate = 0;
    int mBlockSize = 128;
    int mReadAheadSize = 0;
    bool mPrepared = false;
    std::atomic<bool> mStreamEnded{false};
    float mSpeed = 1.0f;
    float mPitch = 1.0f;
};

}  // namespace Tolvane::Audio
