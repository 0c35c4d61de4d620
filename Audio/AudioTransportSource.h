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

namespace Tolvane {
namespace Audio {

class AudioTransportSource : public PositionableAudioSource {
public:
    AudioTransportSource() = default;
    ~AudioTransportSource() override;

    AudioTransportSource(const AudioTransportSource&) = delete;
    AudioTransportSource& operator=(const AudioTransportSource&) = delete;

    // Builds a new chain over source (not owned). readAheadSize < 1 means no read-ahead; a
    // sourceSampleRate ≤ 0 means no resampler.
    void setSource(PositionableAudioSource* source, int readAheadSize = 0, TimeSliceThread* readAheadThread = nullptr,
                   double sourceSampleRate = 0.0, int numChannels = 2);

    void start();
    // The next block is silent.
    void stop();
    bool isPlaying() const noexcept { return playing_.load(std::memory_order_acquire); }
    bool isStopped() const noexcept { return stopped_.load(std::memory_order_acquire); }
    // The source ended (not looping); cleared by start, positioning, setSource and prepareToPlay.
    bool hasStreamEnded() const noexcept { return streamEnded_.load(std::memory_order_acquire); }

    // Seconds of track time (the speed is applied here).
    void setPosition(double seconds);
    double getCurrentPosition() const;
    double getLengthInSeconds() const;

    // The gain reached at the end of the next block, ramped from the previous one.
    void setGain(float gain) noexcept { gain_.store(gain, std::memory_order_release); }
    float getGain() const noexcept { return gain_.load(std::memory_order_acquire); }
    // Sets the gain with no ramp: the next block starts at it (after a jump, the previous block's
    // gain means nothing).
    void resetGain(float gain);

    void setSpeed(float speed);
    void setPitch(float pitch);
    float getSpeed() const noexcept { return speed_; }
    float getPitch() const noexcept { return pitch_; }

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    void setNextReadPosition(int64_t newPosition) override;
    int64_t getNextReadPosition() const override;
    int64_t getTotalLength() const override;
    bool isLooping() const override;

private:
    double outputToSourceRatio() const;

    PositionableAudioSource* source_ = nullptr;
    ResamplingAudioSource* resampler_ = nullptr;
    BufferingAudioSource* readAhead_ = nullptr;
    PositionableAudioSource* positionSource_ = nullptr;
    SonicAudioSource* outputStage_ = nullptr;
    SonicAudioSource* speedStage_ = nullptr;
    CriticalSection lock_;
    std::atomic<float> gain_{1.0f};
    float previousGain_ = 1.0f;
    std::atomic<bool> playing_{false};
    std::atomic<bool> stopped_{true};
    double sampleRate_ = 44100.0;
    double fileSampleRate_ = 0;
    int blockSize_ = 128;
    int readAheadSize_ = 0;
    bool prepared_ = false;
    std::atomic<bool> streamEnded_{false};
    float speed_ = 1.0f;
    float pitch_ = 1.0f;
};

}  // namespace Audio
}  // namespace Tolvane
