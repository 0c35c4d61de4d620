/*
 * Pulls blocks of samples by hand through the audio source classes and compares the output with
 * values worked out in advance. The inputs are synthetic: a sample depends on its index alone or
 * is a constant, so a lost, repeated or shifted sample shows up as a wrong number. Tests build a
 * chain, prepare it with a block size and rate, then request blocks on the test's own thread. Two
 * of them also run a read-ahead thread beside it. Exact comparison is used where samples should
 * pass through unchanged, and tolerances where 16-bit conversion, resampling or a speed change
 * comes in between.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

#include "Audio/AudioTransportSource.h"
#include "Audio/BufferingAudioSource.h"
#include "Audio/MixerAudioSource.h"
#include "Audio/ResamplingAudioSource.h"
#include "Audio/SonicChannels.h"
#include "Audio/TimeSliceThread.h"

using namespace Tolvane::Audio;

namespace {

// A positionable source computing its samples from their index; silence past the length unless
// looping. Records the positions it is given.
class FunctionSource : public PositionableAudioSource {
public:
    FunctionSource(int64_t length, std::function<float(int64_t)> sample)
        : mLength(length), mSample(std::move(sample)) {}
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    // Writes the same value to each channel of the buffer, so a test may check whichever channel
    // it likes.
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override {
        for (int i = 0; i < info.numSamples; ++i) {
            int64_t index = mPosition + i;
            // Wraps a local index and leaves mPosition running on past the length. The length
            // check avoids a modulo by zero.
            if (mLooping && mLength > 0) index %= mLength;
            // The range test comes first, so mSample is never called with an index outside 0 to
            // mLength - 1. Negative positions give silence, even when looping, because % keeps the
            // sign.
            const float value = index >= 0 && index < mLength ? mSample(index) : 0.0f;
            for (int c = 0; c < info.buffer->getNumChannels(); ++c)
                info.buffer->getWritePointer(c, info.startSample)[i] = value;
        }
        mPosition += info.numSamples;
    }
    void setNextReadPosition(int64_t position) override {
        mPosition = position;
        lastPositionSet = position;
    }
    int64_t getNextReadPosition() const override { return mPosition; }
    int64_t getTotalLength() const override { return mLength; }
    bool isLooping() const override { return mLooping; }
    void setLooping(bool looping) override { mLooping = looping; }
    // Changes on explicit positioning only, not as blocks are read; -1 means no position has been
    // set yet.
    int64_t lastPositionSet = -1;

private:
    int64_t mLength;
    std::function<float(int64_t)> mSample;
    int64_t mPosition = 0;
    std::atomic<bool> mLooping{false};  // set by the test while the read-ahead thread reads
};

// Emits one level regardless of position, so sums of several inputs can be predicted exactly.
class ConstantSource : public AudioSource {
public:
    explicit ConstantSource(float value) : mValue(value) {}
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override {
        for (int c = 0; c < info.buffer->getNumChannels(); ++c)
            std::fill_n(info.buffer->getWritePointer(c, info.startSample), info.numSamples, mValue);
    }

private:
    float mValue;
};

// Returns blockSize × blocks consecutive samples of one channel. The source is asked for two
// channels each time, and the buffer is reused between blocks, so a sample the source fails to
// write would show up as an old value.
std::vector<float> pull(AudioSource& source, int blockSize, int blocks, int channel = 0) {
    std::vector<float> out;
    AudioBuffer<float> buffer(2, blockSize);
    for (int b = 0; b < blocks; ++b) {
        source.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, blockSize));
        out.insert(out.end(), buffer.getReadPointer(channel),
                   buffer.getReadPointer(channel) + blockSize);
    }
    return out;
}

// Frequency from upward zero crossings over [from, to), interpolated between samples.
double frequencyOf(const std::vector<float>& samples, size_t from, size_t to, double rate) {
    // Crossing positions are never negative, so -1 can stand for "none found yet".
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            // Straight-line estimate of where the signal hits zero: for samples -0.25 and 0.75 the
            // fraction is -0.25 / -1.0 = 0.25, a quarter of the way from i - 1 to i.
            const double at =
                static_cast<double>(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    // n crossings enclose n - 1 periods. Eleven crossings spread over 441 samples at 44100 Hz give
    // 10 × 44100 / 441 = 1000 Hz. Fewer than two crossings enclose no period, so the result is 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0;
}

double peakOf(const std::vector<float>& samples, size_t from, size_t to) {
    double peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, static_cast<double>(std::fabs(samples[i])));
    return peak;
}

// Captures its arguments by value, so the returned function stays valid after this call. The phase
// is computed in double, which keeps it accurate at large indices.
std::function<float(int64_t)> sine(double frequency, double rate, float amplitude = 0.5f) {
    return [=](int64_t i) {
        return amplitude * static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
    };
}

}  // namespace

TEST(SpeedStage, SixteenBitConversionOfBothChannels) {
    struct Case {
        float in;
        short stored;
    };
    // Scaling is by 32768, so 0.5 gives 16384, while 1.0 would give 32768 and has to saturate at
    // 32767. The fifth input is exactly 32767/32768, the largest value that needs no clamping. The
    // last two lie far outside the range and must clamp rather than wrap round.
    const Case cases[] = {{-1.0f, -32768},
                          {0.0f, 0},
                          {0.5f, 16384},
                          {1.0f, 32767},
                          {65535.0f / 32768.0f - 1.0f, 32767},
                          {2.0f, 32767},
                          {-3.0f, -32768}};
    for (const Case& c : cases) EXPECT_EQ(sonicSampleFromFloat(c.in), c.stored) << c.in;

    // Through a stream at speed 1: every value comes back as stored / 32767.
    sonicStream stream = sonicCreateStream(44100, 2);
    std::vector<float> left(1000), right(1000);
    for (int i = 0; i < 1000; ++i) {
        // Cycles through the first four cases. The right channel is the negated left, so swapped
        // or mixed channels would be noticed.
        left[i] = cases[i % 4].in;
        right[i] = -cases[i % 4].in;
    }
    ASSERT_NE(sonicWriteChannelsToStream(stream, left.data(), right.data(), 1000), 0);
    std::vector<float> outLeft(1000), outRight(1000);
    ASSERT_EQ(sonicReadChannelsFromStream(stream, outLeft.data(), outRight.data(), 1000), 1000);
    for (int i = 0; i < 1000; ++i) {
        // Writing scales by 32768 but reading divides by 32767, so 0.5 returns as 16384 / 32767,
        // about 0.500015, and -1.0 comes back slightly below -1.
        ASSERT_EQ(outLeft[i], static_cast<float>(cases[i % 4].stored / 32767.0)) << i;
        ASSERT_EQ(outRight[i], static_cast<float>(sonicSampleFromFloat(-cases[i % 4].in) / 32767.0))
            << i;
    }
    // The read above took all 1000 samples, so nothing is left. This call also passes no
    // right-channel buffer.
    EXPECT_EQ(sonicReadChannelsFromStream(stream, outLeft.data(), nullptr, 10), 0);
    sonicDestroyStream(stream);
}

TEST(SpeedStage, OneChannelRequestFromATwoChannelStage) {
    ConstantSource input(0.5f);
    SonicAudioSource stage(&input, false, 2);
    stage.prepareToPlay(512, 44100);
    // One channel where the stage was built for two, and four times the prepared block of 512.
    AudioBuffer<float> mono(1, 2048);
    // At speed 1 the samples pass through untouched.
    stage.getNextAudioBlock(AudioSourceChannelInfo(&mono, 0, 2048));
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(mono.getReadPointer(0)[i], 0.5f) << i;
    // Through the library (pitch changed), a constant stays constant in 16-bit steps.
    stage.setPitch(1.5f);
    // Each call overwrites the buffer, so the checks below see the fourth block, after the pitch
    // change has had three blocks to settle.
    for (int b = 0; b < 4; ++b) stage.getNextAudioBlock(AudioSourceChannelInfo(&mono, 0, 2048));
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR(mono.getReadPointer(0)[i], 0.5f, 2.0f / 32767.0f) << i;
    stage.releaseResources();
}

TEST(ReadAhead, PrefillsAndDeliversFromAnyPosition) {
    // Declared before the source and the buffering stage, so it is destroyed after both.
    TimeSliceThread thread("audio buffer");
    thread.startThread();
    FunctionSource source(100000, [](int64_t i) { return static_cast<float>(i % 1000) / 1000.0f; });
    BufferingAudioSource buffering(&source, &thread, false, 32768, 2, true);
    buffering.prepareToPlay(2048, 44100);
    EXPECT_EQ(buffering.getBufferSize(), 32768);
    // 11025 samples are a quarter of a second at 44100 Hz, expected to be in the ring as soon as
    // prepareToPlay returns.
    EXPECT_GE(buffering.numSamplesBuffered(), 11025);

    // Goes forward, then back, then to 70000, which is further ahead of the previous reads than a
    // ring of 32768 can reach.
    for (int64_t start : {5000, 0, 70000}) {
        buffering.setNextReadPosition(start);
        const std::vector<float> block = pull(buffering, 700, 3, 1);
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_EQ(block[i],
                      static_cast<float>((start + static_cast<int64_t>(i)) % 1000) / 1000.0f)
                << start + i;
        EXPECT_EQ(buffering.getNextReadPosition(), start + 2100);
    }

    // A block starting before sample 0: silence for the part that can never be read, then sample 0
    // on.
    buffering.setNextReadPosition(-300);
    // The block covers indices -300 to 211, so output sample 300 is source sample 0.
    const std::vector<float> early = pull(buffering, 512, 1);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(early[i], 0.0f);
    for (int i = 300; i < 512; ++i) ASSERT_EQ(early[i], static_cast<float>(i - 300) / 1000.0f);

    // A consumer much faster than real time (export) drains the ring many times over and is
    // never handed silence.
    buffering.setNextReadPosition(0);
    // 2048 × 48 = 98304 samples, three times the ring size and still inside the 100000 of the
    // source, so no silence is due at the end.
    const std::vector<float> fast = pull(buffering, 2048, 48);
    for (size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], static_cast<float>(i % 1000) / 1000.0f) << i;

    source.setLooping(true);
    // With looping on, the reported position is folded into the source length: 250000 % 100000 =
    // 50000.
    buffering.setNextReadPosition(250000);
    EXPECT_EQ(buffering.getNextReadPosition(), 50000);
    buffering.releaseResources();
}

TEST(ReadAhead, CallerReadsWhatTheRingDoesNotHold) {
    // The read-ahead thread is never started: every block is read by the caller itself, at once,
    // from wherever it was positioned, including across the end of a looping source.
    TimeSliceThread thread("audio buffer");
    FunctionSource source(10000, [](int64_t i) { return static_cast<float>(i % 1000) / 1000.0f; });
    BufferingAudioSource buffering(&source, &thread, false, 4096, 2, false);
    buffering.prepareToPlay(1470, 44100);
    struct Case {
        int64_t start;
        bool looping;
    };
    // Each case reads 1470 × 6 = 8820 samples, more than twice the ring of 4096. Starting at 0
    // stays inside the source, 9000 and 3333 run past its end into silence, and 9500 with looping
    // returns to sample 0 after 500 samples.
    for (const Case& c : {Case{0, false}, Case{9000, false}, Case{3333, false}, Case{9500, true}}) {
        source.setLooping(c.looping);
        buffering.setNextReadPosition(c.start);
        const std::vector<float> block = pull(buffering, 1470, 6, 1);
        for (size_t i = 0; i < block.size(); ++i) {
            int64_t index = c.start + static_cast<int64_t>(i);
            if (c.looping) index %= 10000;
            const float want = index < 10000 ? static_cast<float>(index % 1000) / 1000.0f : 0.0f;
            ASSERT_EQ(block[i], want) << "from " << c.start << " sample " << i;
        }
    }
    buffering.releaseResources();
}

TEST(Resampler, UnityCopiesAndOtherRatiosKeepTheFrequency) {
    // The period of 777 does not divide the block size of 1470, so a repeated or skipped block
    // cannot match by chance.
    FunctionSource ramp(1 << 20, [](int64_t i) { return static_cast<float>(i % 777) / 777.0f; });
    ResamplingAudioSource unity(&ramp, false, 2);
    unity.prepareToPlay(1470, 44100);
    const std::vector<float> copied = pull(unity, 1470, 4);
    for (size_t i = 0; i < copied.size(); ++i)
        ASSERT_EQ(copied[i], static_cast<float>(i % 777) / 777.0f);

    // A larger block than prepared grows the ring while its held samples wrap past the old end
    // (after 97 blocks of 250 in a ring of 282 they sit at 280, 281, 0): they must stay in order.
    FunctionSource counting(1 << 20,
                            [](int64_t i) { return static_cast<float>(i % 5000) / 5000.0f; });
    ResamplingAudioSource growing(&counting, false, 2);
    growing.prepareToPlay(250, 44100);
    std::vector<float> out = pull(growing, 250, 97);
    const std::vector<float> large = pull(growing, 1000, 1);
    out.insert(out.end(), large.begin(), large.end());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<float>(i % 5000) / 5000.0f) << i;

    for (double inputRate : {48000.0, 22050.0}) {
        FunctionSource tone(1 << 20, sine(1000, inputRate));
        ResamplingAudioSource resampler(&tone, false, 2);
        // The ratio is input rate over output rate: about 1.088 for 48000 and 0.5 for 22050. If it
        // were ignored, the 1000 Hz tone would come out at 918.75 Hz or 2000 Hz.
        resampler.setResamplingRatio(inputRate / 44100.0);
        resampler.prepareToPlay(1470, 44100);
        const std::vector<float> out = pull(resampler, 1470, 30);  // one second
        // The first 4410 samples, a tenth of a second, are left out so that start-up does not
        // affect the measurement.
        EXPECT_NEAR(frequencyOf(out, 4410, 44100, 44100), 1000.0, 0.5) << inputRate;
        EXPECT_NEAR(peakOf(out, 4410, 44100), 0.5, 0.02) << inputRate;
    }
}

TEST(Mixer, SumsInputsAndMarksSilenceClear) {
    MixerAudioSource mixer;
    AudioBuffer<float> buffer(2, 64);
    mixer.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, 64));
    EXPECT_TRUE(buffer.hasBeenCleared());

    mixer.addInputSource(new ConstantSource(0.25f), false);
    mixer.addInputSource(new ConstantSource(0.5f), true);
    auto* third = new ConstantSource(-0.125f);
    mixer.addInputSource(third, true);
    mixer.prepareToPlay(64, 44100);
    // Fills samples 8 to 39 only. The checks look at both ends of that range, one in each channel:
    // 0.25 + 0.5 - 0.125 = 0.625.
    mixer.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 8, 32));
    EXPECT_FLOAT_EQ(buffer.getReadPointer(1)[8], 0.625f);
    EXPECT_FLOAT_EQ(buffer.getReadPointer(0)[39], 0.625f);

    mixer.removeInputSource(third);  // deleted by the mixer
    EXPECT_EQ(mixer.getNumInputs(), 2);
    mixer.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, 64));
    EXPECT_FLOAT_EQ(buffer.getReadPointer(0)[0], 0.75f);
}

TEST(Transport, SilentUntilStartedAndPositionsInFileSamples) {
    FunctionSource source(1000000, [](int64_t) { return 0.5f; });
    AudioTransportSource transport;
    transport.setSource(&source, 0, nullptr, 48000, 2);
    transport.prepareToPlay(512, 44100);
    // The source delivers 0.5 throughout, so a peak of 0 shows that the transport itself holds
    // back the sound until it is started.
    const std::vector<float> silent = pull(transport, 512, 2);
    EXPECT_EQ(peakOf(silent, 0, silent.size()), 0.0);
    EXPECT_TRUE(transport.isStopped());

    transport.setSpeed(2.0f);
    // Seconds here are playing time at the current speed: 2.0 s × 44100 × speed 2 = 176400 samples
    // at the output rate. That is 4 s of source, or 192000 samples at 48000 Hz. The speed
    // therefore has to be set before the position.
    transport.setPosition(2.0);
    EXPECT_EQ(source.lastPositionSet, 192000);  // 48000 × 176400 / 44100
    EXPECT_EQ(transport.getNextReadPosition(), 176400);
    EXPECT_DOUBLE_EQ(transport.getCurrentPosition(), 2.0);
    transport.setSource(nullptr);
}

TEST(Transport, GainRampsOverTheNextBlockAndTheStreamEnds) {
    FunctionSource source(10000, [](int64_t) { return 1.0f; });
    AudioTransportSource transport;
    transport.setSource(&source, 0, nullptr, 44100, 2);
    // A block of four makes the gain steps easy to read: 1 to 0 in quarters. The new gain is not
    // reached inside the block, whose last sample is 0.25.
    transport.prepareToPlay(4, 44100);
    transport.start();
    std::vector<float> block = pull(transport, 4, 1);
    EXPECT_EQ(block, (std::vector<float>{1, 1, 1, 1}));
    transport.setGain(0.0f);
    block = pull(transport, 4, 1);
    EXPECT_EQ(block, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f}));

    // Play on to the end: the block that passes the end is delivered, the next one is silent.
    transport.resetGain(1.0f);
    transport.setNextReadPosition(0);
    AudioBuffer<float> buffer(2, 1024);
    int blocks = 0;
    // The limit of 100 blocks makes a missing end of stream fail the test instead of hanging it.
    while (!transport.hasStreamEnded() && blocks < 100) {
        transport.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, 1024));
        ++blocks;
        if (!transport.hasStreamEnded()) {
            // Also shows that resetGain does not ramp: a ramp from 0 over this block would leave
            // its last sample at 1023/1024.
            ASSERT_EQ(buffer.getReadPointer(0)[1023], 1.0f);
        }
    }
    ASSERT_TRUE(transport.hasStreamEnded());
    EXPECT_EQ(blocks, 10);  // 1024 × 10 input samples pass 10000 + 1
    // The tenth block starts at source sample 9216, so it still opens with real audio although the
    // end falls inside it.
    EXPECT_EQ(buffer.getReadPointer(1)[0], 1.0f);
    transport.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, 1024));
    EXPECT_TRUE(buffer.hasBeenCleared());
    // Moving the position back must also clear the end-of-stream state.
    transport.setNextReadPosition(0);
    EXPECT_FALSE(transport.hasStreamEnded());
    transport.setSource(nullptr);
}

TEST(Transport, SpeedTwoHalvesTheLengthAndKeepsThePitch) {
    TimeSliceThread thread("audio buffer");
    thread.startThread();
    FunctionSource source(88200, sine(441, 44100));
    AudioTransportSource transport;
    transport.setSource(&source, 32768, &thread, 44100, 2);
    transport.setSpeed(2.0f);
    transport.prepareToPlay(1470, 44100);
    transport.start();
    EXPECT_DOUBLE_EQ(transport.getLengthInSeconds(), 1.0);

    std::vector<float> out;
    AudioBuffer<float> buffer(2, 1470);
    // The size limit ends the loop even if the end of the stream is never reported.
    while (!transport.hasStreamEnded() && out.size() < 200000) {
        transport.getNextAudioBlock(AudioSourceChannelInfo(&buffer, 0, 1470));
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 1470);
    }
    // Two seconds of input end after about one second of output (the speed stage keeps up to
    // one input block in hand).
    EXPECT_NEAR(static_cast<double>(out.size()), 44100.0, 2048.0);
    // Measures from 0.1 s to 0.9 s, away from the start and the end. Playing faster without
    // keeping the pitch would give 882 Hz, far outside the 2% allowed.
    EXPECT_NEAR(frequencyOf(out, 4410, 39690, 44100), 441.0, 441.0 * 0.02);
    transport.setSource(nullptr);
}
