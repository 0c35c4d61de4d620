// The speed stage at speed and pitch 1 passes its input through untouched, in the same input
// block pattern as through the library; at other speeds it is the library's output as before,
// and samples held on either side of a change of speed come out in order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioSourceChannelInfo.h"
#include "Audio/SonicAudioSource.h"
#include "Audio/SonicChannels.h"

using namespace Tolvane::Audio;

namespace {

// A stereo tone (right = -left) with a different value at every index; records the sizes of the
// requests it serves.
class ToneSource : public AudioSource {
public:
    static float sample(int64_t i) {
        return 0.6f * static_cast<float>(std::sin(0.05 * static_cast<double>(i))) +
               0.001f * static_cast<float>(i % 7);
    }
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override {
        requests.push_back(info.numSamples);
        for (int i = 0; i < info.numSamples; ++i) {
            const float v = sample(mPosition + i);
            info.buffer->getWritePointer(0, info.startSample)[i] = v;
            if (info.buffer->getNumChannels() > 1)
                info.buffer->getWritePointer(1, info.startSample)[i] = -v;
        }
        mPosition += info.numSamples;
    }
    std::vector<int> requests;

private:
    int64_t mPosition = 0;
};

std::vector<float> pull(SonicAudioSource& stage, int blockSize, int blocks,
                        std::vector<float>* right = nullptr) {
    std::vector<float> left;
    AudioBuffer<float> buffer(2, blockSize);
    for (int b = 0; b < blocks; ++b) {
        stage.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, blockSize));
        left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        if (right != nullptr)
            right->insert(right->end(), buffer.getReadPointer(1),
                          buffer.getReadPointer(1) + blockSize);
    }
    return left;
}

}  // namespace

TEST(SpeedStagePassThrough, SamplesUntouchedInTheSameInputBlocks) {
    for (int blockSize : {1470, 2048, 300, 1024}) {
        SCOPED_TRACE(blockSize);
        ToneSource input;
        SonicAudioSource stage(&input, false, 2);
        stage.prepareToPlay(blockSize, 44100);
        EXPECT_TRUE(stage.passesThrough());
        std::vector<float> right;
        const std::vector<float> left = pull(stage, blockSize, 12, &right);
        for (size_t i = 0; i < left.size(); ++i) {
            ASSERT_EQ(left[i], ToneSource::sample(static_cast<int64_t>(i))) << i;
            ASSERT_EQ(right[i], -ToneSource::sample(static_cast<int64_t>(i))) << i;
        }
        // Whole input blocks of 1024, pulled only as needed: the pattern of the library path.
        for (int request : input.requests) ASSERT_EQ(request, 1024);
        EXPECT_EQ(static_cast<int64_t>(input.requests.size()),
                  (static_cast<int64_t>(blockSize) * 12 + 1023) / 1024);
    }
}

TEST(SpeedStagePassThrough, OtherSpeedsAreTheLibrarysOutput) {
    for (float speed : {1.5f, 0.75f}) {
        SCOPED_TRACE(speed);
        ToneSource input;
        SonicAudioSource stage(&input, false, 2);
        stage.setSpeed(speed);
        stage.prepareToPlay(1470, 44100);
        EXPECT_FALSE(stage.passesThrough());
        const std::vector<float> left = pull(stage, 1470, 10);

        // The library fed directly with the same 1024-sample blocks, read 1470 at a time.
        sonicStream stream = sonicCreateStream(44100, 2);
        sonicSetSpeed(stream, speed);
        sonicSetPitch(stream, 1.0f);
        std::vector<float> inL(1024), inR(1024), outL(1470), outR(1470), want;
        int64_t position = 0;
        for (int b = 0; b < 10; ++b) {
            while (sonicSamplesAvailable(stream) < 1470) {
                for (int i = 0; i < 1024; ++i) {
                    inL[i] = ToneSource::sample(position + i);
                    inR[i] = -inL[i];
                }
                position += 1024;
                sonicWriteChannelsToStream(stream, inL.data(), inR.data(), 1024);
            }
            ASSERT_EQ(sonicReadChannelsFromStream(stream, outL.data(), outR.data(), 1470), 1470);
            want.insert(want.end(), outL.begin(), outL.end());
        }
        sonicDestroyStream(stream);
        ASSERT_EQ(left, want);
    }
}

TEST(SpeedStagePassThrough, SamplesHeldAcrossASpeedChangeComeOutFirst) {
    ToneSource input;
    SonicAudioSource stage(&input, false, 2);
    stage.prepareToPlay(1470, 44100);
    // 1470 given out of the 2048 pulled: 578 wait.
    pull(stage, 1470, 1);
    stage.setSpeed(2.0f);
    EXPECT_FALSE(stage.passesThrough());
    const std::vector<float> next = pull(stage, 1470, 1);
    for (int i = 0; i < 578; ++i) ASSERT_EQ(next[i], ToneSource::sample(1470 + i)) << i;
    // After that the library's output at speed 2: the pulled input runs ahead of the output.
    pull(stage, 1470, 3);
    EXPECT_GT(static_cast<int64_t>(input.requests.size()) * 1024, 2048 + 4 * 1470);

    // Back to 1: what the library holds is flushed out first, then the input continues untouched
    // from the first sample not yet pulled.
    const int64_t pulled = static_cast<int64_t>(input.requests.size()) * 1024;
    stage.setSpeed(1.0f);
    EXPECT_TRUE(stage.passesThrough());
    const std::vector<float> after = pull(stage, 1470, 8);
    size_t start = 0;
    while (start < after.size() && after[start] != ToneSource::sample(pulled)) ++start;
    ASSERT_LT(start, after.size() - 2048);
    for (size_t i = start; i < after.size(); ++i)
        ASSERT_EQ(after[i], ToneSource::sample(pulled + static_cast<int64_t>(i - start))) << i;
}
