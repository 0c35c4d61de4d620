#include "Audio/SonicAudioSource.h"

#include <algorithm>

#include "Audio/ScopedLock.h"
#include "Audio/SonicChannels.h"

namespace Tolvane {
namespace Audio {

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
    : deleteInput_(deleteInputWhenDeleted), input_(input), numChannels_(std::clamp(numChannels, 1, kMaxChannels)) {}

SonicAudioSource::~SonicAudioSource() {
    if (stream_ != nullptr) sonicDestroyStream(stream_);
    if (deleteInput_) delete input_;
}

void SonicAudioSource::setSpeed(float speed) {
    ScopedLock lock(lock_);
    if (prepared_ && stream_ != nullptr && speed != speed_) sonicSetSpeed(stream_, speed);
    speed_ = speed;
}

void SonicAudioSource::setPitch(float pitch) {
    ScopedLock lock(lock_);
    if (prepared_ && stream_ != nullptr && pitch != pitch_) sonicSetPitch(stream_, pitch);
    pitch_ = pitch;
}

void SonicAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    input_->prepareToPlay(samplesPerBlockExpected, sampleRate);
    ScopedLock lock(lock_);
    scratch_.setSize(numChannels_, kInputBlockSize);
    const int rate = static_cast<int>(sampleRate);
    if (stream_ == nullptr)
        stream_ = sonicCreateStream(rate, numChannels_);
    else if (sonicGetSampleRate(stream_) != rate)
        sonicSetSampleRate(stream_, rate);
    if (stream_ != nullptr) {
        sonicSetSpeed(stream_, speed_);
        sonicSetPitch(stream_, pitch_);
    }
    prepared_ = true;
}

void SonicAudioSource::releaseResources() {
    input_->releaseResources();
    ScopedLock lock(lock_);
    if (stream_ != nullptr) sonicDestroyStream(stream_);
    stream_ = nullptr;
    prepared_ = false;
}

void SonicAudioSource::flushBuffers() {
    ScopedLock lock(lock_);
    if (stream_ == nullptr) return;
    sonicFlushStream(stream_);
    float left[kDrainChunk];
    float right[kDrainChunk];
    while (sonicReadChannelsFromStream(stream_, left, right, kDrainChunk) > 0) {
    }
}

void SonicAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    const int numSamples = info.numSamples;
    if (numSamples <= 0) return;
    if (stream_ == nullptr || info.buffer == nullptr || info.buffer->getNumChannels() == 0) {
        info.clearActiveBufferRegion();
        return;
    }

    // The stream's channel count decides how input is written; the request's only how much of
    // the output is copied out.
    const AudioSourceChannelInfo inputRequest(&scratch_, 0, kInputBlockSize);
    for (int pulls = 0; sonicSamplesAvailable(stream_) < numSamples && pulls < kMaxInputBlocksPerBlock; ++pulls) {
        input_->getNextAudioBlock(inputRequest);
        if (numChannels_ == kMaxChannels)
            sonicWriteChannelsToStream(stream_, scratch_.getReadPointer(0), scratch_.getReadPointer(1), kInputBlockSize);
        else
            sonicWriteFloatToStream(stream_, const_cast<float*>(scratch_.getReadPointer(0)), kInputBlockSize);
    }

    float* left = info.buffer->getWritePointer(0, info.startSample);
    float* right = info.buffer->getNumChannels() > 1 ? info.buffer->getWritePointer(1, info.startSample) : nullptr;
    const int got = sonicReadChannelsFromStream(stream_, left, right, numSamples);
    if (got < numSamples) {
        for (int c = 0; c < std::min(2, info.buffer->getNumChannels()); ++c)
            info.buffer->clear(c, info.startSample + std::max(0, got), numSamples - std::max(0, got));
    }
}

}  // namespace Audio
}  // namespace Tolvane
