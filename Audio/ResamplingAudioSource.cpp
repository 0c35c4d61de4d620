#include "Audio/ResamplingAudioSource.h"

#include <algorithm>
#include <cmath>

#include "Audio/ScopedLock.h"

namespace Tolvane {
namespace Audio {

namespace {
// Ratios within this distance of 1 are treated as 1: no filtering.
constexpr double kUnityTolerance = 0.0001;
// Input samples needed beyond n × ratio for interpolation, and ring slack.
constexpr int kExtraInput = 3;
constexpr int kRingMargin = 8;
constexpr int kRingGrowth = 32;
}  // namespace

ResamplingAudioSource::ResamplingAudioSource(AudioSource* inputSource, bool deleteInputWhenDeleted, int numChannels)
    : deleteInput_(deleteInputWhenDeleted), input_(inputSource), numChannels_(numChannels) {}

ResamplingAudioSource::~ResamplingAudioSource() {
    if (deleteInput_) delete input_;
}

void ResamplingAudioSource::setResamplingRatio(double samplesInPerOutputSample) {
    if (samplesInPerOutputSample <= 0) return;
    SpinLock::ScopedLockType lock(ratioLock_);
    ratio_ = samplesInPerOutputSample;
}

double ResamplingAudioSource::getResamplingRatio() const {
    SpinLock::ScopedLockType lock(ratioLock_);
    return ratio_;
}

void ResamplingAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    SpinLock::ScopedLockType lock(ratioLock_);
    const int inputBlock = static_cast<int>(ratio_ * samplesPerBlockExpected);
    input_->prepareToPlay(inputBlock, ratio_ * sampleRate);
    inputRing_.setSize(numChannels_, inputBlock + kRingGrowth);
    filterStates_.assign(static_cast<size_t>(std::max(0, numChannels_)), FilterState());
    createLowPass(ratio_);
    filterRatio_ = ratio_;
    flushBuffers();
}

void ResamplingAudioSource::flushBuffers() {
    ScopedLock lock(blockLock_);
    inputRing_.clear();
    readIndex_ = 0;
    heldSamples_ = 0;
    fraction_ = 0;
    for (FilterState& state : filterStates_) state = FilterState();
}

void ResamplingAudioSource::releaseResources() {
    input_->releaseResources();
    inputRing_.setSize(numChannels_, 0);
}

void ResamplingAudioSource::growRing(int newLength) {
    // Unwrap the held samples to the start of the larger ring: kept in place, samples that had
    // wrapped past the old end would no longer follow the ones before them.
    const int oldLength = inputRing_.getNumSamples();
    AudioBuffer<float> grown(numChannels_, newLength);
    grown.clear();
    if (oldLength > 0 && heldSamples_ > 0 && !inputRing_.hasBeenCleared()) {
        const int first = std::min(heldSamples_, oldLength - readIndex_);
        for (int c = 0; c < numChannels_; ++c) {
            grown.copyFrom(c, 0, inputRing_, c, readIndex_, first);
            if (heldSamples_ > first) grown.copyFrom(c, first, inputRing_, c, 0, heldSamples_ - first);
        }
    }
    inputRing_.setSize(numChannels_, newLength, false, true, false);
    for (int c = 0; c < numChannels_; ++c) inputRing_.copyFrom(c, 0, grown, c, 0, newLength);
    readIndex_ = 0;
}

void ResamplingAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(blockLock_);
    double ratio;
    {
        SpinLock::ScopedLockType ratioLock(ratioLock_);
        ratio = ratio_;
    }
    if (ratio != filterRatio_) {
        createLowPass(ratio);
        filterRatio_ = ratio;
    }

    const int numSamples = info.numSamples;
    const int needed = static_cast<int>(numSamples * ratio) + kExtraInput;
    if (inputRing_.getNumSamples() < needed + kRingMargin) growRing(needed + kRingGrowth);
    const int ringLength = inputRing_.getNumSamples();
    if (ringLength <= 0) {
        info.clearActiveBufferRegion();
        return;
    }
    readIndex_ %= ringLength;

    while (heldSamples_ < needed) {
        const int writeIndex = (readIndex_ + heldSamples_) % ringLength;
        const int count = std::min(needed - heldSamples_, ringLength - writeIndex);
        input_->getNextAudioBlock(AudioSourceChannelInfo(&inputRing_, writeIndex, count));
        if (ratio > 1.0 + kUnityTolerance)
            for (int c = 0; c < numChannels_; ++c)
                applyFilter(inputRing_.getWritePointer(c, writeIndex), count, filterStates_[static_cast<size_t>(c)]);
        heldSamples_ += count;
    }

    const int outChannels = info.buffer != nullptr ? std::min(info.buffer->getNumChannels(), numChannels_) : 0;
    if (info.buffer != nullptr && outChannels < info.buffer->getNumChannels())
        for (int c = outChannels; c < info.buffer->getNumChannels(); ++c) info.buffer->clear(c, info.startSample, numSamples);

    if (ratio == 1.0 && fraction_ == 0.0) {
        // Unity with no fractional offset: interpolation returns the input samples themselves.
        const int firstPart = std::min(numSamples, ringLength - readIndex_);
        for (int c = 0; c < outChannels; ++c) {
            info.buffer->copyFrom(c, info.startSample, inputRing_, c, readIndex_, firstPart);
            if (numSamples > firstPart)
                info.buffer->copyFrom(c, info.startSample + firstPart, inputRing_, c, 0, numSamples - firstPart);
        }
        readIndex_ = (readIndex_ + numSamples) % ringLength;
        heldSamples_ -= numSamples;
        primeFilters(info, outChannels, numSamples);
        return;
    }

    // Every output channel walks the same input positions; the position state advances once.
    const int startIndex = readIndex_;
    const double startFraction = fraction_;
    const int startHeld = heldSamples_;
    for (int c = 0; c < outChannels; ++c) {
        const float* in = inputRing_.getReadPointer(c);
        float* out = info.buffer->getWritePointer(c, info.startSample);
        int index = startIndex;
        double fraction = startFraction;
        for (int i = 0; i < numSamples; ++i) {
            const int next = index + 1 < ringLength ? index + 1 : 0;
            out[i] = static_cast<float>(in[index] + fraction * (in[next] - in[index]));
            fraction += ratio;
            while (fraction >= 1.0) {
                fraction -= 1.0;
                if (++index >= ringLength) index = 0;
            }
        }
    }
    {
        int index = startIndex;
        double fraction = startFraction;
        int held = startHeld;
        for (int i = 0; i < numSamples; ++i) {
            fraction += ratio;
            while (fraction >= 1.0) {
                fraction -= 1.0;
                if (++index >= ringLength) index = 0;
                --held;
            }
        }
        readIndex_ = index;
        fraction_ = fraction;
        heldSamples_ = held;
    }

    if (ratio < 1.0 - kUnityTolerance) {
        for (int c = 0; c < outChannels; ++c)
            applyFilter(info.buffer->getWritePointer(c, info.startSample), numSamples, filterStates_[static_cast<size_t>(c)]);
    } else if (ratio <= 1.0 + kUnityTolerance) {
        primeFilters(info, outChannels, numSamples);
    }
}

void ResamplingAudioSource::primeFilters(const AudioSourceChannelInfo& info, int outChannels, int numSamples) {
    // Keep the filter primed with the block's tail so that a later change of ratio does not click.
    if (numSamples <= 0) return;
    for (int c = 0; c < outChannels; ++c) {
        const float* out = info.buffer->getReadPointer(c, info.startSample);
        FilterState& state = filterStates_[static_cast<size_t>(c)];
        const double last = out[numSamples - 1];
        state.x2 = numSamples > 1 ? out[numSamples - 2] : state.x1;
        state.y2 = numSamples > 1 ? out[numSamples - 2] : state.y1;
        state.x1 = last;
        state.y1 = last;
    }
}

void ResamplingAudioSource::createLowPass(double frequencyRatio) {
    const double proportionalRate = frequencyRatio > 1.0 ? 0.5 / frequencyRatio : 0.5 * frequencyRatio;
    const double n = 1.0 / std::tan(M_PI * std::max(0.001, proportionalRate));
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + std::sqrt(2.0) * n + nSquared);
    setFilterCoefficients(c1, c1 * 2.0, c1, 1.0, c1 * 2.0 * (1.0 - nSquared), c1 * (1.0 - std::sqrt(2.0) * n + nSquared));
}

void ResamplingAudioSource::setFilterCoefficients(double b0, double b1, double b2, double a0, double a1, double a2) {
    const double scale = 1.0 / a0;
    b0_ = b0 * scale;
    b1_ = b1 * scale;
    b2_ = b2 * scale;
    a1_ = a1 * scale;
    a2_ = a2 * scale;
}

void ResamplingAudioSource::applyFilter(float* samples, int numSamples, FilterState& state) {
    for (int i = 0; i < numSamples; ++i) {
        const double x = samples[i];
        const double y = b0_ * x + b1_ * state.x1 + b2_ * state.x2 - a1_ * state.y1 - a2_ * state.y2;
        state.x2 = state.x1;
        state.x1 = x;
        state.y2 = state.y1;
        state.y1 = y;
        samples[i] = static_cast<float>(y);
    }
}

}  // namespace Audio
}  // namespace Tolvane
