/*
 * Builds, swaps and drives the chain that renders one track. setSource assembles the stages aside
 * and exchanges them under the lock, and each block is pulled through the speed stage, which draws
 * on the stages before it. Positions go to the read-ahead when there is one, otherwise to the
 * source, converted between output and file samples. mPlaying holds what was asked for and
 * mStopped what the next block does; getNextAudioBlock brings the two together at the end of a
 * rendered block.
 */
#include "Audio/AudioTransportSource.h"

#include <algorithm>
#include <cmath>

#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

namespace {
// Length of the fade applied to the last block after a stop.
constexpr int kStopFadeSamples = 256;
}  // namespace

// setSource(nullptr) deletes the stages but not the source, which belongs to the caller and must
// still exist here because the read-ahead releases it.
AudioTransportSource::~AudioTransportSource() {
    setSource(nullptr);
    releaseResources();
}

void AudioTransportSource::setSource(PositionableAudioSource* newSource, int readAheadSize,
                                     TimeSliceThread* readAheadThread, double sourceSampleRate,
                                     int numChannels) {
    // Given the same source again, the old chain goes first; otherwise two read-aheads would move
    // the read position of one source while the new chain is prepared.
    if (mSource == newSource) {
        if (newSource == nullptr) return;
        setSource(nullptr);
    }
    mReadAheadSize = readAheadSize;
    mFileSampleRate = sourceSampleRate;

    // The new chain is built and prepared outside the lock, so the consumer goes on rendering the
    // old one while the read-ahead waits for its first fill.
    BufferingAudioSource* newReadAhead = nullptr;
    ResamplingAudioSource* newResampler = nullptr;
    SonicAudioSource* newSpeedStage = nullptr;
    PositionableAudioSource* newPositionSource = newSource;
    if (newSource != nullptr) {
        if (readAheadSize >= 1) {
            newReadAhead = new BufferingAudioSource(newSource, readAheadThread, false,
                                                    readAheadSize, numChannels, true);
            newPositionSource = newReadAhead;
        }
        // Rewinding comes before the preparation below, so that the first fill starts at sample 0.
        newPositionSource->setNextReadPosition(0);
        AudioSource* speedInput = newPositionSource;
        if (sourceSampleRate > 0) {
            newResampler = new ResamplingAudioSource(newPositionSource, false, numChannels);
            speedInput = newResampler;
        }
        newSpeedStage = new SonicAudioSource(speedInput, false, numChannels);
        // Speed and pitch are kept in the transport, so they carry over to each new chain.
        newSpeedStage->setSpeed(mSpeed);
        newSpeedStage->setPitch(mPitch);
        // On a transport already prepared, the new stages have to be prepared here. A 48000 Hz
        // file at 44100 Hz output gets a ratio of about 1.088 file samples per output sample.
        if (mPrepared) {
            if (newResampler != nullptr && mSampleRate > 0)
                newResampler->setResamplingRatio(mFileSampleRate / mSampleRate);
            newSpeedStage->prepareToPlay(mBlockSize, mSampleRate);
        }
    }

    SonicAudioSource* oldSpeedStage;
    BufferingAudioSource* oldReadAhead;
    ResamplingAudioSource* oldResampler;
    {
        // The pointers change together between two blocks, so a block sees either the old chain or
        // the new one, never a mix.
        ScopedLock lock(mLock);
        oldSpeedStage = mSpeedStage;
        oldReadAhead = mReadAhead;
        oldResampler = mResampler;
        mSource = newSource;
        mReadAhead = newReadAhead;
        mResampler = newResampler;
        mPositionSource = newPositionSource;
        mOutputStage = mSpeedStage = newSpeedStage;
        mStreamEnded = false;
        // Playing does not carry over to the new chain; start must be called again.
        mPlaying.store(false, std::memory_order_release);
    }
    // The consumer can no longer reach the old stages. They are deleted from the output end back,
    // since each one reads from the next.
    if (oldSpeedStage != nullptr) oldSpeedStage->releaseResources();
    delete oldSpeedStage;
    delete oldResampler;
    delete oldReadAhead;
}

void AudioTransportSource::start() {
    if (mPlaying.load(std::memory_order_acquire) || mSpeedStage == nullptr) return;
    ScopedLock lock(mLock);
    mPlaying.store(true, std::memory_order_release);
    mStopped.store(false, std::memory_order_release);
    mStreamEnded = false;
}

void AudioTransportSource::stop() {
    // Without the lock this can land inside a block: that block then fades out in
    // getNextAudioBlock, while a stop between blocks makes the next one silent.
    mStopped.store(true, std::memory_order_release);
    mPlaying.store(false, std::memory_order_release);
}

void AudioTransportSource::setPosition(double seconds) {
    // At speed 2, second 3 of track time is 6 seconds into the material: sample 264600 at 44100
    // Hz. getCurrentPosition divides by the speed to undo this.
    if (mSampleRate > 0) setNextReadPosition(std::llround(mSampleRate * (mSpeed * seconds)));
}

double AudioTransportSource::getCurrentPosition() const {
    if (mSampleRate <= 0) return 0;
    return static_cast<double>(getNextReadPosition()) / mSampleRate / mSpeed;
}

double AudioTransportSource::getLengthInSeconds() const {
    if (mSampleRate <= 0) return 0;
    return static_cast<double>(getTotalLength()) / mSampleRate / mSpeed;
}

void AudioTransportSource::resetGain(float gain) {
    // mPreviousGain belongs to the rendering block, so it is changed only under the lock.
    ScopedLock lock(mLock);
    mGain.store(gain, std::memory_order_release);
    mPreviousGain = gain;
}

void AudioTransportSource::setSpeed(float speed) {
    ScopedLock lock(mLock);
    // Without a chain the value is dropped, not stored for a later source.
    if (mSpeedStage == nullptr) return;
    mSpeed = speed;
    mSpeedStage->setSpeed(speed);
}

void AudioTransportSource::setPitch(float pitch) {
    ScopedLock lock(mLock);
    if (mSpeedStage == nullptr) return;
    mPitch = pitch;
    mSpeedStage->setPitch(pitch);
}

double AudioTransportSource::outputToSourceRatio() const {
    return mSampleRate > 0 && mFileSampleRate > 0 ? mSampleRate / mFileSampleRate : 1.0;
}

void AudioTransportSource::setNextReadPosition(int64_t newPosition) {
    if (mPositionSource == nullptr) return;
    // From output to file samples: 44100 at 44100 Hz output becomes 48000 in a 48000 Hz file. With
    // no file rate the number passes through unchanged.
    if (mSampleRate > 0 && mFileSampleRate > 0)
        newPosition =
            static_cast<int64_t>(mFileSampleRate * static_cast<double>(newPosition) / mSampleRate);
    mPositionSource->setNextReadPosition(newPosition);
    // Both stages may hold samples from before the jump, which would be heard at the new position
    // if kept.
    if (mResampler != nullptr) mResampler->flushBuffers();
    if (mSpeedStage != nullptr) mSpeedStage->flushBuffers();
    mStreamEnded = false;
}

int64_t AudioTransportSource::getNextReadPosition() const {
    if (mPositionSource == nullptr) return 0;
    return static_cast<int64_t>(static_cast<double>(mPositionSource->getNextReadPosition()) *
                                outputToSourceRatio());
}

int64_t AudioTransportSource::getTotalLength() const {
    ScopedLock lock(mLock);
    if (mPositionSource == nullptr) return 0;
    return static_cast<int64_t>(static_cast<double>(mPositionSource->getTotalLength()) *
                                outputToSourceRatio());
}

bool AudioTransportSource::isLooping() const {
    ScopedLock lock(mLock);
    return mPositionSource != nullptr && mPositionSource->isLooping();
}

void AudioTransportSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    ScopedLock lock(mLock);
    mSampleRate = sampleRate;
    mBlockSize = samplesPerBlockExpected;
    // The ratio is set first so that the stages below are prepared for the file's rate.
    if (mResampler != nullptr && mFileSampleRate > 0 && mSampleRate > 0)
        mResampler->setResamplingRatio(mFileSampleRate / mSampleRate);
    if (mOutputStage != nullptr) mOutputStage->prepareToPlay(samplesPerBlockExpected, sampleRate);
    // From here on setSource prepares the chains it builds.
    mPrepared = true;
    mStreamEnded = false;
}

void AudioTransportSource::releaseResources() {
    ScopedLock lock(mLock);
    if (mOutputStage != nullptr) mOutputStage->releaseResources();
    mPrepared = false;
}

void AudioTransportSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(mLock);
    // The speed stage, output stage and position source are set together, so this one null check
    // covers all three.
    if (mSpeedStage == nullptr || mStopped.load(std::memory_order_acquire)) {
        info.clearActiveBufferRegion();
        mStopped.store(true, std::memory_order_release);
        // Following the gain while silent lets playback resume at the current gain instead of
        // ramping from an old one.
        mPreviousGain = mGain.load(std::memory_order_acquire);
        return;
    }

    mOutputStage->getNextAudioBlock(info);

    if (!mPlaying.load(std::memory_order_acquire) && info.buffer != nullptr &&
        !info.buffer->hasBeenCleared()) {
        // Stopped during the block: fade its start out and silence the rest.
        const int fade = std::min(info.numSamples, kStopFadeSamples);
        // A block of 1024 samples ramps over 256 and clears 768; one of 200 ramps over all 200.
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            info.buffer->applyGainRamp(c, info.startSample, fade, 1.0f, 0.0f);
        if (info.numSamples > kStopFadeSamples)
            info.buffer->clear(info.startSample + kStopFadeSamples,
                               info.numSamples - kStopFadeSamples);
    }

    // The read position runs on past the end of the source. With a length of 1000 the stream ends
    // once the position reaches 1002.
    if (mPositionSource->getNextReadPosition() > mPositionSource->getTotalLength() + 1 &&
        !mPositionSource->isLooping()) {
        mPlaying.store(false, std::memory_order_release);
        mStreamEnded = true;
    }
    // After a stop or the end of the stream, this sends the next block down the silent path above.
    mStopped.store(!mPlaying.load(std::memory_order_acquire), std::memory_order_release);

    const float gain = mGain.load(std::memory_order_acquire);
    // Ramping from the last block's gain spreads a change over the block, avoiding an audible
    // step.
    if (info.buffer != nullptr)
        info.buffer->applyGainRamp(info.startSample, info.numSamples, mPreviousGain, gain);
    mPreviousGain = gain;
}

}  // namespace Tolvane::Audio
