/*
 * Changes the speed of an input by reading it into a ring buffer and interpolating linearly
 * between neighbouring samples. mReadIndex and mFraction give the read position, and mHeldSamples
 * counts the unread samples from there on. A low-pass filter runs on the input when the ratio is
 * above 1 and on the output when it is below 1. prepareToPlay must come before the first block,
 * because it creates the per-channel filter states. A new ratio is picked up at the start of the
 * next block.
 */
#include "Audio/ResamplingAudioSource.h"

#include <algorithm>
#include <cmath>

#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

namespace {
// Ratios within this distance of 1 are treated as 1: no filtering.
constexpr double kUnityTolerance = 0.0001;
// Input samples needed beyond n × ratio for interpolation, and ring slack.
constexpr int kExtraInput = 3;
constexpr int kRingMargin = 8;
constexpr int kRingGrowth = 32;
}  // namespace

ResamplingAudioSource::ResamplingAudioSource(AudioSource* inputSource, bool deleteInputWhenDeleted,
                                             int numChannels)
    : mDeleteInput(deleteInputWhenDeleted), mInput(inputSource), mNumChannels(numChannels) {}

ResamplingAudioSource::~ResamplingAudioSource() {
    if (mDeleteInput) delete mInput;
}

void ResamplingAudioSource::setResamplingRatio(double samplesInPerOutputSample) {
    // Zero and negative ratios are ignored and the previous one stays, since the read position has
    // to move forward.
    if (samplesInPerOutputSample <= 0) return;
    SpinLock::ScopedLockType lock(mRatioLock);
    mRatio = samplesInPerOutputSample;
}

double ResamplingAudioSource::getResamplingRatio() const {
    SpinLock::ScopedLockType lock(mRatioLock);
    return mRatio;
}

void ResamplingAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    SpinLock::ScopedLockType lock(mRatioLock);
    const int inputBlock = static_cast<int>(mRatio * samplesPerBlockExpected);
    // The input runs at the scaled rate: at ratio 2, a block of 512 at 44100 Hz prepares it for
    // 1024 samples at 88200 Hz. A later ratio change does not prepare it again.
    mInput->prepareToPlay(inputBlock, mRatio * sampleRate);
    // The growth allowance exceeds the look-ahead plus the margin, so a block of the expected size
    // at this ratio fits without enlarging the ring.
    mInputRing.setSize(mNumChannels, inputBlock + kRingGrowth);
    mFilterStates.assign(static_cast<size_t>(std::max(0, mNumChannels)), FilterState());
    createLowPass(mRatio);
    mFilterRatio = mRatio;
    flushBuffers();
}

// Drops the held input, the fractional position and the filter history, so that the next block
// starts from fresh input with nothing of the old signal in it.
void ResamplingAudioSource::flushBuffers() {
    ScopedLock lock(mBlockLock);
    mInputRing.clear();
    mReadIndex = 0;
    mHeldSamples = 0;
    mFraction = 0;
    for (FilterState& state : mFilterStates) state = FilterState();
}

void ResamplingAudioSource::releaseResources() {
    mInput->releaseResources();
    mInputRing.setSize(mNumChannels, 0);
}

void ResamplingAudioSource::growRing(int newLength) {
    // Unwrap the held samples to the start of the larger ring: kept in place, samples that had
    // wrapped past the old end would no longer follow the ones before them.
    const int oldLength = mInputRing.getNumSamples();
    AudioBuffer<float> grown(mNumChannels, newLength);
    grown.clear();
    if (oldLength > 0 && mHeldSamples > 0 && !mInputRing.hasBeenCleared()) {
        // With a ring of 40, read index 35 and 12 held samples, 5 are copied from the end and then
        // 7 from the start. The held count stays valid because only the position changes.
        const int first = std::min(mHeldSamples, oldLength - mReadIndex);
        for (int c = 0; c < mNumChannels; ++c) {
            grown.copyFrom(c, 0, mInputRing, c, mReadIndex, first);
            if (mHeldSamples > first)
                grown.copyFrom(c, first, mInputRing, c, 0, mHeldSamples - first);
        }
    }
    mInputRing.setSize(mNumChannels, newLength, false, true, false);
    for (int c = 0; c < mNumChannels; ++c) mInputRing.copyFrom(c, 0, grown, c, 0, newLength);
    mReadIndex = 0;
}

void ResamplingAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    ScopedLock lock(mBlockLock);
    double ratio;
    {
        SpinLock::ScopedLockType ratioLock(mRatioLock);
        ratio = mRatio;
    }
    // The coefficients need a tangent and a square root, so they are computed only when the ratio
    // has changed.
    if (ratio != mFilterRatio) {
        createLowPass(ratio);
        mFilterRatio = ratio;
    }

    const int numSamples = info.numSamples;
    // 512 samples at ratio 2 need 1027. The fraction starts below 1, so a block uses at most one
    // sample more than the truncated product, and the rest is look-ahead for the right-hand
    // neighbour.
    const int needed = static_cast<int>(numSamples * ratio) + kExtraInput;
    // Growth goes beyond the tested margin, so a slightly higher ratio next time does not enlarge
    // the ring again.
    if (mInputRing.getNumSamples() < needed + kRingMargin) growRing(needed + kRingGrowth);
    const int ringLength = mInputRing.getNumSamples();
    if (ringLength <= 0) {
        info.clearActiveBufferRegion();
        return;
    }
    mReadIndex %= ringLength;

    // This shortcut lets the input write straight into the output, so the channel counts must
    // match and every held sample must fit in this block.
    if (ratio == 1.0 && mFraction == 0.0 && mHeldSamples <= numSamples && info.buffer != nullptr &&
        info.buffer->getNumChannels() == mNumChannels) {
        readUnity(info, needed - numSamples);
        return;
    }

    while (mHeldSamples < needed) {
        const int writeIndex = (mReadIndex + mHeldSamples) % ringLength;
        // Each read stops at the ring's end because the input needs a contiguous span; a second
        // pass continues from index 0.
        const int count = std::min(needed - mHeldSamples, ringLength - writeIndex);
        mInput->getNextAudioBlock(AudioSourceChannelInfo(&mInputRing, writeIndex, count));
        // When samples will be skipped, frequencies above the output's range must go first or they
        // would fold back as aliasing. Only the newly read span is filtered, so held samples are
        // not filtered twice.
        if (ratio > 1.0 + kUnityTolerance)
            for (int c = 0; c < mNumChannels; ++c)
                applyFilter(mInputRing.getWritePointer(c, writeIndex), count,
                            mFilterStates[static_cast<size_t>(c)]);
        mHeldSamples += count;
    }

    // Without a buffer no channel is written, yet the input is still read and the position still
    // advances.
    const int outChannels =
        info.buffer != nullptr ? std::min(info.buffer->getNumChannels(), mNumChannels) : 0;
    if (info.buffer != nullptr && outChannels < info.buffer->getNumChannels())
        for (int c = outChannels; c < info.buffer->getNumChannels(); ++c)
            info.buffer->clear(c, info.startSample, numSamples);

    // Reached at unity when the shortcut does not apply, for instance when 3 samples are held and
    // only 2 are asked for.
    if (ratio == 1.0 && mFraction == 0.0) {
        // Unity with no fractional offset: interpolation returns the input samples themselves.
        copyFromRing(info, outChannels, numSamples);
        mReadIndex = (mReadIndex + numSamples) % ringLength;
        mHeldSamples -= numSamples;
        primeFilters(info, outChannels, numSamples);
        return;
    }

    // Every output channel walks the same input positions; the position state advances once.
    const int startIndex = mReadIndex;
    const double startFraction = mFraction;
    const int startHeld = mHeldSamples;
    for (int c = 0; c < outChannels; ++c) {
        const float* in = mInputRing.getReadPointer(c);
        float* out = info.buffer->getWritePointer(c, info.startSample);
        int index = startIndex;
        double fraction = startFraction;
        for (int i = 0; i < numSamples; ++i) {
            const int next = index + 1 < ringLength ? index + 1 : 0;
            // At ratio 1.5 from fraction 0, the outputs sit at input positions 0, 1.5 and 3; the
            // second is the mean of input samples 1 and 2.
            out[i] = static_cast<float>(in[index] + fraction * (in[next] - in[index]));
            fraction += ratio;
            while (fraction >= 1.0) {
                fraction -= 1.0;
                if (++index >= ringLength) index = 0;
            }
        }
    }
    {
        // The same additions are repeated instead of multiplying, so the stored fraction matches
        // the channel loops to the last bit. It also works when there are no output channels.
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
        mReadIndex = index;
        mFraction = fraction;
        mHeldSamples = held;
    }

    // Stretching leaves mirrored frequencies above the input's range, which can be filtered only
    // after interpolation. Close to unity no filter runs, so its history is taken from the output
    // instead.
    if (ratio < 1.0 - kUnityTolerance) {
        for (int c = 0; c < outChannels; ++c)
            applyFilter(info.buffer->getWritePointer(c, info.startSample), numSamples,
                        mFilterStates[static_cast<size_t>(c)]);
    } else if (ratio <= 1.0 + kUnityTolerance) {
        primeFilters(info, outChannels, numSamples);
    }
}

// Copies in up to two pieces around the ring's end and leaves the read position alone, so callers
// must advance it themselves. The count must not exceed the held samples.
void ResamplingAudioSource::copyFromRing(const AudioSourceChannelInfo& info, int channels,
                                         int count) {
    const int firstPart = std::min(count, mInputRing.getNumSamples() - mReadIndex);
    for (int c = 0; c < channels; ++c) {
        info.buffer->copyFrom(c, info.startSample, mInputRing, c, mReadIndex, firstPart);
        if (count > firstPart)
            info.buffer->copyFrom(c, info.startSample + firstPart, mInputRing, c, 0,
                                  count - firstPart);
    }
}

void ResamplingAudioSource::readUnity(const AudioSourceChannelInfo& info, int lookAhead) {
    // Interpolation at unity returns the input samples themselves, so the held samples are
    // copied out and the rest is read straight into the output; then the same look-ahead as the
    // interpolating path is read into the ring, so the input ends where it would have.
    const int numSamples = info.numSamples;
    const int held = mHeldSamples;
    if (held > 0) copyFromRing(info, mNumChannels, held);
    if (numSamples > held)
        mInput->getNextAudioBlock(
            AudioSourceChannelInfo(info.buffer, info.startSample + held, numSamples - held));
    // The ring is now used up, so the look-ahead can restart at index 0 without wrapping. With 3
    // held and 512 wanted, 509 samples are read directly and 3 more as look-ahead, 512 in total.
    mReadIndex = 0;
    mHeldSamples = 0;
    if (lookAhead > 0) {
        mInput->getNextAudioBlock(AudioSourceChannelInfo(&mInputRing, 0, lookAhead));
        mHeldSamples = lookAhead;
    }
    primeFilters(info, mNumChannels, numSamples);
}

void ResamplingAudioSource::primeFilters(const AudioSourceChannelInfo& info, int outChannels,
                                         int numSamples) {
    // Keep the filter primed with the block's tail so that a later change of ratio does not click.
    if (numSamples <= 0) return;
    for (int c = 0; c < outChannels; ++c) {
        const float* out = info.buffer->getReadPointer(c, info.startSample);
        FilterState& state = mFilterStates[static_cast<size_t>(c)];
        const double last = out[numSamples - 1];
        // For a one-sample block the older history is the previous x1, so this must run before x1
        // is overwritten.
        state.x2 = numSamples > 1 ? out[numSamples - 2] : state.x1;
        state.y2 = numSamples > 1 ? out[numSamples - 2] : state.y1;
        state.x1 = last;
        // Outputs are set equal to inputs, as if the filter had been passing the signal unchanged;
        // a steady level then continues without a jump.
        state.y1 = last;
    }
}

// Designs a second-order Butterworth low-pass with its cutoff at half the lower of the two sample
// rates, as a fraction of the higher. Ratios 2 and 0.5 both give 0.25, hence n = 1 and c1 of about
// 0.293. The floor of 0.001 keeps the tangent away from zero for extreme ratios.
void ResamplingAudioSource::createLowPass(double frequencyRatio) {
    const double proportionalRate =
        frequencyRatio > 1.0 ? 0.5 / frequencyRatio : 0.5 * frequencyRatio;
    const double n = 1.0 / std::tan(M_PI * std::max(0.001, proportionalRate));
    const double nSquared = n * n;
    const double c1 = 1.0 / (1.0 + std::sqrt(2.0) * n + nSquared);
    setFilterCoefficients(c1, c1 * 2.0, c1, 1.0, c1 * 2.0 * (1.0 - nSquared),
                          c1 * (1.0 - std::sqrt(2.0) * n + nSquared));
}

void ResamplingAudioSource::setFilterCoefficients(double b0, double b1, double b2, double a0,
                                                  double a1, double a2) {
    // Dividing by a0 once here saves applyFilter a division per sample.
    const double scale = 1.0 / a0;
    mB0 = b0 * scale;
    mB1 = b1 * scale;
    mB2 = b2 * scale;
    mA1 = a1 * scale;
    mA2 = a2 * scale;
}

// Filters in place and carries the last two inputs and outputs in state, so consecutive spans of a
// channel join seamlessly. Each channel needs its own state.
void ResamplingAudioSource::applyFilter(float* samples, int numSamples, FilterState& state) {
    for (int i = 0; i < numSamples; ++i) {
        const double x = samples[i];
        const double y =
            mB0 * x + mB1 * state.x1 + mB2 * state.x2 - mA1 * state.y1 - mA2 * state.y2;
        // The older values are shifted before the newer ones are replaced; the other order would
        // lose a sample of history.
        state.x2 = state.x1;
        state.x1 = x;
        state.y2 = state.y1;
        state.y1 = y;
        samples[i] = static_cast<float>(y);
    }
}

}  // namespace Tolvane::Audio
