#include "Audio/AudioTransportSource.h"

#include <algorithm>
#include <cmath>

#include "Audio/ScopedLock.h"

namespace Tolvane {
namespace Audio {

namespace {
// Length of the fade applied to the last block after a stop.
constexpr int kStopFadeSamples = 256;
}  // namespace

AudioTransportSource::~AudioTransportSource() {
    setSource(nullptr);
    releaseResources();
}

void AudioTransportSource::setSource(PositionableAudioSource* newSource, int readAheadSize,
                                     TimeSliceThread* readAheadThread, double sourceSampleRate, int numChannels) {
    if (source_ == newSource) {
        if (newSource == nullptr) return;
        setSource(nullptr);
    }
    readAheadSize_ = readAheadSize;
    fileSampleRate_ = sourceSampleRate;

    BufferingAudioSource* newReadAhead = nullptr;
    ResamplingAudioSource* newResampler = nullptr;
    SonicAudioSource* newSpeedStage = nullptr;
    PositionableAudioSource* newPositionSource = newSource;
    if (newSource != nullptr) {
        if (readAheadSize >= 1) {
            newReadAhead = new BufferingAudioSource(newSource, readAheadThread, false, readAheadSize, numChannels, true);
            newPositionSource = newReadAhead;
        }
        newPositionSource->setNextReadPosition(0);
        AudioSource* speedInput = newPositionSource;
        if (sourceSampleRate > 0) {
            newResampler = new ResamplingAudioSource(newPositionSource, false, numChannels);
            speedInput = newResampler;
        }
        newSpeedStage = new SonicAudioSource(speedInput, false, numChannels);
        newSpeedStage->setSpeed(speed_);
        newSpeedStage->setPitch(pitch_);
        if (prepared_) {
            if (newResampler != nullptr && sampleRate_ > 0)
                newResampler->setResamplingRatio(fileSampleRate_ / sampleRate_);
            newSpeedStage->prepareToPlay(blockSize_, sampleRate_);
        }
    }

    SonicAudioSource* oldSpeedStage;
    BufferingAudioSource* oldReadAhead;
    ResamplingAudioSource* oldResampler;
    {
        ScopedLock lock(lock_);
        oldSpeedStage = speedStage_;
        oldReadAhead = readAhead_;
        oldResampler = resampler_;
        source_ = newSource;
        readAhead_ = newReadAhead;
        resampler_ = newResampler;
        positionSource_ = newPositionSource;
        outputStage_ = speedStage_ = newSpeedStage;
        streamEnded_ = false;
        playing_.store(false, std::memory_order_release);
    }
    if (oldSpeedStage != nullptr) oldSpeedStage->releaseResources();
    delete oldSpeedStage;
    delete oldResampler;
    delete oldReadAhead;
}

void AudioTransportSource::start() {
    if (playing_.load(std::memory_order_acquire) || speedStage_ == nullptr) return;
    ScopedLock lock(lock_);
    playing_.store(true, std::memory_order_release);
    stopped_.store(false, std::memory_order_release);
    streamEnded_ = false;
}

void AudioTransportSource::stop() {
    stopped_.store(true, std::memory_order_release);
    playing_.store(false, std::memory_order_release);
}

void AudioTransportSource::setPosition(double seconds) {
    if (sampleRate_ > 0) setNextReadPosition(std::llround(sampleRate_ * (speed_ * seconds)));
}

double AudioTransportSource::getCurrentPosition() const {
    if (sampleRate_ <= 0) return 0;
    return static_cast<double>(getNextReadPosition()) / sampleRate_ / speed_;
}

double AudioTransportSource::getLengthInSeconds() const {
    if (sampleRate_ <= 0) return 0;
    return static_cast<double>(getTotalLength()) / sampleRate_ / speed_;
}

void AudioTransportSource::resetGain(float gain) {
    ScopedLock lock(lock_);
    gain_.store(gain, std::memory_order_release);
    previousGain_ = gain;
}

void AudioTransportSource::setSpeed(float speed) {
    ScopedLock lock(lock_);
    if (speedStage_ == nullptr) return;
    speed_ = speed;
    speedStage_->setSpeed(speed);
}

void AudioTransportSource::setPitch(float pitch) {
    ScopedLock lock(lock_);
    if (speedStage_ == nullptr) return;
    pitch_ = pitch;
    speedStage_->setPitch(pitch);
}

double AudioTransportSource::outputToSourceRatio() const {
    return sampleRate_ > 0 && fileSampleRate_ > 0 ? sampleRate_ / fileSampleRate_ : 1.0;
}

void AudioTransportSource::setNextReadPosition(int64_t newPosition) {
    if (positionSource_ == nullptr) return;
    if (sampleRate_ > 0 && fileSampleRate_ > 0)
        newPosition = static_cast<int64_t>(fileSampleRate_ * static_cast<double>(newPosition) / sampleRate_);
    positionSource_->setNextReadPosition(newPosition);
    if (resampler_ != nullptr) resampler_->flushBuffers();
    if (speedStage_ != nullptr) speedStage_->flushBuffers();
    streamEnded_ = false;
}

int64_t AudioTransportSource::getNextReadPosition() const {
    if (positionSource_ == nullptr) return 0;
    return static_cast<int64_t>(static_cast<double>(positionSource_->getNextReadPosition()) * outputToSourceRatio());
}

int64_t AudioTransportSource::getTotalLength() const {
    ScopedLock lock(lock_);
    if (positionSource_ == nullptr) return 0;
    return static_cast<int64_t>(static_cast<double>(positionSource_->getTotalLength()) * outputToSourceRatio());
}

bool AudioTransportSource::isLooping() const {
    ScopedLock lock(lock_);
    return positionSource_ != nullptr && positionSource_->isLooping();
}

void AudioTransportSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    ScopedLock lock(lock_);
    sampleRate_ = sampleRate;
    blockSize_ = samplesPerBlockExpected;
    // The ratio is set first so that the stages below are prepared for the file's rate.
    if (resampler_ != nullptr && fileSampleRate_ > 0 && sampleRate_ > 0)
        resampler_->setResamplingRatio(fileSampleRate_ / sampleRate_);
    if (outputStage_ != nullptr) outputStage_->prepareToPlay(samplesPerBlockExpected, sampleRate);
    prepared_ = true;
    streamEnded_ = false;
}

void AudioTransportSource::releaseResources() {
    ScopedLock lock(lock_);
    if (outputStage_ != nullptr) outputStage_->releaseResources();
    prepared_ = false;
}

void AudioTransportSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(lock_);
    if (speedStage_ == nullptr || stopped_.load(std::memory_order_acquire)) {
        info.clearActiveBufferRegion();
        stopped_.store(true, std::memory_order_release);
        previousGain_ = gain_.load(std::memory_order_acquire);
        return;
    }

    outputStage_->getNextAudioBlock(info);

    if (!playing_.load(std::memory_order_acquire) && info.buffer != nullptr && !info.buffer->hasBeenCleared()) {
        // Stopped during the block: fade its start out and silence the rest.
        const int fade = std::min(info.numSamples, kStopFadeSamples);
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->applyGainRamp(c, info.startSample, fade, 1.0f, 0.0f);
        if (info.numSamples > kStopFadeSamples)
            info.buffer->clear(info.startSample + kStopFadeSamples, info.numSamples - kStopFadeSamples);
    }

    if (positionSource_->getNextReadPosition() > positionSource_->getTotalLength() + 1 && !positionSource_->isLooping()) {
        playing_.store(false, std::memory_order_release);
        streamEnded_ = true;
    }
    stopped_.store(!playing_.load(std::memory_order_acquire), std::memory_order_release);

    const float gain = gain_.load(std::memory_order_acquire);
    if (info.buffer != nullptr)
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->applyGainRamp(c, info.startSample, info.numSamples, previousGain_, gain);
    previousGain_ = gain;
}

}  // namespace Audio
}  // namespace Tolvane
