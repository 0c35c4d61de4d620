#include "Audio/SonicAudioSource.h"

#include <algorithm>

#include "Audio/ScopedLock.h"
#include "Audio/SonicChannels.h"

namespace Tolvane::Audio {

namespace {
constexpr int kInputBlockSize = 1024;
constexpr int kMaxChannels = 2;
constexpr int kDrainChunk = 512;
// Input blocks pulled for one output block before giving up. Covers speeds far beyond any the
// engine sets (about 500 at 2048-sample blocks); only a stream that stops producing output
// (a failed allocation inside the library) reaches it, and that block is then cut short.
constexpr int kMaxInputBlocksPerBlock = 1024;
}  // namespace

SonicAudioSource::SonicAudioSource(AudioSource* input, bool deleteInputWhenDeleted, int numChannels)
    : mDeleteInput(deleteInputWhenDeleted),
      mInput(input),
      mNumChannels(std::clamp(numChannels, 1, kMaxChannels)) {}

SonicAudioSource::~SonicAudioSource() {
    if (mStream != nullptr) sonicDestroyStream(mStream);
    if (mDeleteInput) delete mInput;
}

void SonicAudioSource::setSpeed(float speed) {
    ScopedLock lock(mLock);
    if (mPrepared && mStream != nullptr && speed != mSpeed) sonicSetSpeed(mStream, speed);
    mSpeed = speed;
    updatePassThrough();
}

void SonicAudioSource::setPitch(float pitch) {
    ScopedLock lock(mLock);
    if (mPrepared && mStream != nullptr && pitch != mPitch) sonicSetPitch(mStream, pitch);
    mPitch = pitch;
    updatePassThrough();
}

void SonicAudioSource::updatePassThrough() {
    const bool passThrough = mSpeed == 1.0f && mPitch == 1.0f;
    // Back to 1: what the library still holds is processed now and given out first.
    if (passThrough && !mPassThrough && mStream != nullptr) sonicFlushStream(mStream);
    mPassThrough = passThrough;
}

void SonicAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    mInput->prepareToPlay(samplesPerBlockExpected, sampleRate);
    ScopedLock lock(mLock);
    mScratch.setSize(mNumChannels, kInputBlockSize);
    const int rate = static_cast<int>(sampleRate);
    if (mStream == nullptr)
        mStream = sonicCreateStream(rate, mNumChannels);
    else if (sonicGetSampleRate(mStream) != rate)
        sonicSetSampleRate(mStream, rate);
    if (mStream != nullptr) {
        sonicSetSpeed(mStream, mSpeed);
        sonicSetPitch(mStream, mPitch);
    }
    mPulledRead = mPulledCount = 0;
    mPrepared = true;
}

void SonicAudioSource::releaseResources() {
    mInput->releaseResources();
    ScopedLock lock(mLock);
    if (mStream != nullptr) sonicDestroyStream(mStream);
    mStream = nullptr;
    mPrepared = false;
}

void SonicAudioSource::flushBuffers() {
    ScopedLock lock(mLock);
    mPulledRead = mPulledCount = 0;
    if (mStream == nullptr) return;
    sonicFlushStream(mStream);
    float left[kDrainChunk];
    float right[kDrainChunk];
    while (sonicReadChannelsFromStream(mStream, left, right, kDrainChunk) > 0) {
    }
}

int SonicAudioSource::copyPulled(const AudioSourceChannelInfo& info, int done, int count) {
    const int n = std::min(count, mPulledCount - mPulledRead);
    if (n <= 0) return 0;
    const int channels = std::min(2, info.buffer->getNumChannels());
    for (int c = 0; c < channels; ++c) {
        const float* from = mScratch.getReadPointer(std::min(c, mNumChannels - 1), mPulledRead);
        std::copy(from, from + n, info.buffer->getWritePointer(c, info.startSample + done));
    }
    mPulledRead += n;
    return n;
}

void SonicAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    const int numSamples = info.numSamples;
    if (numSamples <= 0) return;
    if (mStream == nullptr || info.buffer == nullptr || info.buffer->getNumChannels() == 0) {
        info.clearActiveBufferRegion();
        return;
    }

    float* left = info.buffer->getWritePointer(0, info.startSample);
    float* right = info.buffer->getNumChannels() > 1
                       ? info.buffer->getWritePointer(1, info.startSample)
                       : nullptr;
    const AudioSourceChannelInfo inputRequest(&mScratch, 0, kInputBlockSize);
    // A block pulled while passing through and not given out yet comes first.
    int done = copyPulled(info, 0, numSamples);

    if (mPassThrough) {
        // Then what the library produced before the speed returned to 1.
        if (done < numSamples && sonicSamplesAvailable(mStream) > 0) {
            done += std::max(0, sonicReadChannelsFromStream(
                                    mStream, left + done, right != nullptr ? right + done : nullptr,
                                    numSamples - done));
        }
        // Whole input blocks that fit go straight into the output (same blocks, no copy) when
        // the output has the stage's channels; the rest through the scratch block.
        const bool direct = info.buffer->getNumChannels() == mNumChannels;
        while (done < numSamples) {
            if (direct && numSamples - done >= kInputBlockSize) {
                mInput->getNextAudioBlock(
                    AudioSourceChannelInfo(info.buffer, info.startSample + done, kInputBlockSize));
                done += kInputBlockSize;
                continue;
            }
            mInput->getNextAudioBlock(inputRequest);
            mPulledRead = 0;
            mPulledCount = kInputBlockSize;
            done += copyPulled(info, done, numSamples - done);
        }
        return;
    }

    // The stream's channel count decides how input is written; the request's only how much of
    // the output is copied out.
    const int wanted = numSamples - done;
    for (int pulls = 0; sonicSamplesAvailable(mStream) < wanted && pulls < kMaxInputBlocksPerBlock;
         ++pulls) {
        mInput->getNextAudioBlock(inputRequest);
        if (mNumChannels == kMaxChannels)
            sonicWriteChannelsToStream(mStream, mScratch.getReadPointer(0),
                                       mScratch.getReadPointer(1), kInputBlockSize);
        else
            sonicWriteFloatToStream(mStream, const_cast<float*>(mScratch.getReadPointer(0)),
                                    kInputBlockSize);
    }

    const int got = sonicReadChannelsFromStream(mStream, left + done,
                                                right != nullptr ? right + done : nullptr, wanted);
    if (got < wanted) {
        for (int c = 0; c < std::min(2, info.buffer->getNumChannels()); ++c)
            info.buffer->clear(c, info.startSample + done + std::max(0, got),
                               wanted - std::max(0, got));
    }
}

}  // namespace Tolvane::Audio
