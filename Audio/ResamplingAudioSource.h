// Converts an input from its rate to the output rate by linear interpolation. ratio = input rate /
// output rate. A second-order Butterworth low-pass guards against aliasing: applied to the input
// before downsampling (ratio > 1) and to the output after upsampling (ratio < 1); at ratio 1 the
// samples pass unchanged.
//
// Input samples are kept in a ring between blocks. The ratio may be changed from any thread
// (ratioLock is a spin lock); a block holds blockLock.
#pragma once

#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioSource.h"
#include "Audio/CriticalSection.h"
#include "Audio/SpinLock.h"

namespace Tolvane::Audio {

class ResamplingAudioSource : public AudioSource {
public:
    ResamplingAudioSource(AudioSource* inputSource, bool deleteInputWhenDeleted,
                          int numChannels = 2);
    ~ResamplingAudioSource() override;

    ResamplingAudioSource(const ResamplingAudioSource&) = delete;
    ResamplingAudioSource& operator=(const ResamplingAudioSource&) = delete;

    // Ignored unless greater than 0.
    void setResamplingRatio(double samplesInPerOutputSample);
    double getResamplingRatio() const;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;
    void flushBuffers();

private:
    struct FilterState {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    void createLowPass(double frequencyRatio);
    void setFilterCoefficients(double b0, double b1, double b2, double a0, double a1, double a2);
    void applyFilter(float* samples, int numSamples, FilterState& state);
    void growRing(int newLength);
    void primeFilters(const AudioSourceChannelInfo& info, int outChannels, int numSamples);
    // Copies count samples of the first channels from the ring's read index (wrapping) to the
    // start of the block; the index does not move.
    void copyFromRing(const AudioSourceChannelInfo& info, int channels, int count);
    // Unity ratio with no fractional offset and no more held than the block: the input read
    // straight into the output, then lookAhead samples held in the ring.
    void readUnity(const AudioSourceChannelInfo& info, int lookAhead);

    const bool mDeleteInput;
    AudioSource* mInput;
    double mRatio = 1.0;
    double mFilterRatio = 1.0;
    AudioBuffer<float> mInputRing;
    SpinLock mRatioLock;
    int mReadIndex = 0;
    int mHeldSamples = 0;
    double mFraction = 0;
    CriticalSection mBlockLock;
    const int mNumChannels;
    double mB0 = 1, mB1 = 0, mB2 = 0, mA1 = 0, mA2 = 0;
    std::vector<FilterState> mFilterStates;
};

}  // namespace Tolvane::Audio
