/*
 * Checks the sample arithmetic and storage rules of AudioBuffer, then two free audio functions.
 * Each buffer test fills channels with a constant through fill, applies one operation after
 * another to the same buffer and reads single samples back, so later expectations depend on the
 * earlier steps. The clear flag and the channel pointer table are checked along with the samples,
 * because operations take short cuts on them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioFunctions.h"

using namespace Tolvane::Audio;

namespace {
// Writing through getWritePointer also takes the buffer out of the cleared state, so a gain
// applied afterwards really works on these values.
void fill(AudioBuffer<float>& buffer, float value) {
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i) buffer.getWritePointer(c)[i] = value;
}
}  // namespace

// The gain step is (0 - 1) / 4 = -0.25, so the four gains are 1, 0.75, 0.5 and 0.25. The end gain
// belongs to the sample after the last one, which lets a following block start there without
// repeating a gain.
TEST(AudioBuffer, GainRampStopsOneStepShortOfTheEnd) {
    AudioBuffer<float> buffer(2, 4);
    fill(buffer, 2.0f);
    buffer.applyGainRamp(0, 0, 4, 1.0f, 0.0f);
    const float* left = buffer.getReadPointer(0);
    EXPECT_FLOAT_EQ(left[0], 2.0f);
    EXPECT_FLOAT_EQ(left[1], 1.5f);
    EXPECT_FLOAT_EQ(left[2], 1.0f);
    EXPECT_FLOAT_EQ(left[3], 0.5f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(1)[3], 2.0f);  // other channel untouched

    buffer.applyGainRamp(1, 1, 2, 0.5f, 0.5f);  // equal gains: a plain gain
    EXPECT_FLOAT_EQ(buffer.getReadPointer(1)[1], 1.0f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(1)[3], 2.0f);
}

TEST(AudioBuffer, ClearFlagSkipsWorkAndAddFromCopiesIntoClearBuffer) {
    AudioBuffer<float> buffer(2, 8);
    fill(buffer, 1.0f);
    buffer.clear(0, 8);
    EXPECT_TRUE(buffer.hasBeenCleared());
    buffer.applyGain(0, 0, 8, 3.0f);
    EXPECT_TRUE(buffer.hasBeenCleared());

    AudioBuffer<float> source(2, 8);
    fill(source, 0.25f);
    // Channel 1 of the source goes to samples 2 to 5 of channel 0, as 0.25 x 2 = 0.5. Sample 1
    // must still read as zero, and the second addFrom must add to the 0.5 instead of replacing it.
    buffer.addFrom(0, 2, source, 1, 0, 4, 2.0f);
    EXPECT_FALSE(buffer.hasBeenCleared());
    EXPECT_FLOAT_EQ(buffer.getReadPointer(0)[1], 0.0f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(0)[2], 0.5f);
    buffer.addFrom(0, 2, source, 0, 0, 1);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(0)[2], 0.75f);

    buffer.clear(0, 4);  // part of the buffer: not marked clear
    EXPECT_FALSE(buffer.hasBeenCleared());
    // Sample 5 lies outside the cleared samples 0 to 3 and still holds 0.5 from the first addFrom,
    // so its zero can only come from this gain.
    buffer.applyGain(0, 0, 8, 0.0f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(0)[5], 0.0f);
}

TEST(AudioBuffer, SetSizeReusesAndLaysOutChannels) {
    AudioBuffer<float> buffer(2, 100);
    float* before = buffer.getWritePointer(0);
    buffer.setSize(2, 100);
    EXPECT_EQ(buffer.getWritePointer(0), before);

    buffer.setSize(2, 101);
    EXPECT_EQ(buffer.getNumSamples(), 101);
    EXPECT_EQ(buffer.getWritePointer(1) - buffer.getWritePointer(0), 104);  // rounded up to 4
    EXPECT_EQ(buffer.getArrayOfReadPointers()[2], nullptr);

    for (int i = 0; i < 101; ++i) buffer.getWritePointer(1)[i] = static_cast<float>(i);
    // Growing with both flags set keeps the old 101 samples, of which index 100 is the last, and
    // zeroes the added samples and the added channel.
    buffer.setSize(3, 200, true, true);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(1)[100], 100.0f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(1)[150], 0.0f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(2)[10], 0.0f);

    const void* block = buffer.getArrayOfReadPointers();  // the table opens the allocation
    buffer.setSize(1, 50, false, false, true);            // smaller, avoiding reallocation
    EXPECT_EQ(static_cast<const void*>(buffer.getArrayOfReadPointers()), block);
}

TEST(AudioFunctions, InterleaveAndHash) {
    const std::vector<float> left = {0, 1, 2, 3, 4, 5};
    const std::vector<float> right = {10, 11, 12, 13, 14, 15};
    std::vector<float> out(12, -1.0f);
    InterleaveFloatChannel2(left.data(), right.data(), out.data(),
                            5);  // 5 frames: 4 vector, 1 tail
    // The two trailing -1 values show that nothing is written past frame 5, although the inputs
    // hold a sixth sample.
    EXPECT_EQ(out, (std::vector<float>{0, 10, 1, 11, 2, 12, 3, 13, 4, 14, -1, -1}));
    std::fill(out.begin(), out.end(), -1.0f);
    InterleaveFloatChannel2(left.data(), right.data(), out.data(), 1);  // the tail alone
    EXPECT_EQ(out[1], 10);
    EXPECT_EQ(out[2], -1);

    EXPECT_EQ(HashCode(""), 0);
    // Each step multiplies the hash by 101 and adds the next character: 97 x 101 + 98 = 9895.
    EXPECT_EQ(HashCode("ab"), 97 * 101 + 98);
    EXPECT_EQ(HashCode("\xff"), -1);  // bytes are signed characters
    // Long strings wrap instead of overflowing.
    EXPECT_NE(HashCode(std::string(100, 'z')), 0);
}
