// Waveform summaries: level pairs, the saved form and its round trip through the cache, filling
// from a reader in the background and from sample blocks, and the cache's replacement rule.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "Audio/AudioBuffer.h"
#include "Audio/AudioReader.h"
#include "Audio/AudioThumbnail.h"
#include "Audio/AudioThumbnailCache.h"
#include "Audio/LevelDataSource.h"
#include "Audio/MemoryBlock.h"
#include "Audio/MemoryInputStream.h"
#include "Audio/MemoryOutputStream.h"
#include "Audio/MinMaxValue.h"

using namespace Tolvane::Audio;

namespace {

// A sound of `length` samples per channel: a 441 Hz sine of the given amplitude on channel 0,
// its negative half only on channel 1.
class SineReader : public AudioReader {
public:
    SineReader(int64_t length, float amplitude) : mAmplitude(amplitude) {
        sampleRate = 44100;
        lengthInSamples = length;
        numChannels = 2;
        usesFloatingPointData = true;
    }
    bool valid() const override { return true; }
    bool readSamples(int** dest, int numDest, int offset, int64_t start, int n) override {
        for (int c = 0; c < numDest; ++c) {
            if (dest[c] == nullptr) continue;
            auto* out = reinterpret_cast<float*>(dest[c]) + offset;
            for (int i = 0; i < n; ++i) {
                const float v = mAmplitude * static_cast<float>(
                                                 std::sin(2 * M_PI * 441 * (start + i) / 44100.0));
                out[i] = c == 0 ? v : std::min(v, 0.0f);
            }
        }
        return true;
    }

private:
    float mAmplitude;
};

bool waitUntilLoaded(const AudioThumbnail& thumbnail) {
    for (int i = 0; i < 500 && !thumbnail.isFullyLoaded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return thumbnail.isFullyLoaded();
}

MemoryBlock saved(const AudioThumbnail& thumbnail) {
    MemoryBlock block;
    {
        MemoryOutputStream out(block, false);
        thumbnail.saveTo(out);
    }
    return block;
}

TEST(AudioThumbnailTest, LevelRangesBecomePairs) {
    struct Case {
        float low, high;
        int min, max;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 64, 65}, {1.0f, 1.0f, 126, 127},   {-2.0f, 2.0f, -128, 127},
        {0.0f, 0.0f, 0, 1},   {-0.25f, 0.75f, -32, 95}, {-1.0f, -1.0f, -127, -126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " .. " + std::to_string(c.high));
        const MinMaxValue v = MinMaxValue::fromRange({c.low, c.high});
        EXPECT_EQ(v.minValue, c.min);
        EXPECT_EQ(v.maxValue, c.max);
    }
}

// A stored pair of (-64, 64) reads back as -0.5 .. 0.5; a range without pairs as the empty
// value (1/128 and 0); an unknown channel as 0 and 0.
TEST(AudioThumbnailTest, ApproximateMinMaxScalesStoredLevels) {
    AudioThumbnailCache cache(2);
    AudioThumbnail thumbnail(512, cache);
    thumbnail.reset(1, 44100, 512 * 4);
    const MinMaxValue pairs[] = {{-64, 64}, {-10, 20}};
    const MinMaxValue* channels[] = {pairs};
    thumbnail.setLevels(channels, 0, 1, 2);
    float low = 0, high = 0;
    thumbnail.getApproximateMinMax(0.0, 512 / 44100.0, 0, low, high);
    EXPECT_FLOAT_EQ(low, -0.5f);
    EXPECT_FLOAT_EQ(high, 0.5f);
    thumbnail.getApproximateMinMax(600 / 44100.0, 700 / 44100.0, 0, low, high);
    EXPECT_FLOAT_EQ(low, -10 / 128.0f);
    EXPECT_FLOAT_EQ(high, 20 / 128.0f);
    thumbnail.getApproximateMinMax(10.0, 11.0, 0, low, high);
    EXPECT_FLOAT_EQ(low, 1 / 128.0f);
    EXPECT_FLOAT_EQ(high, 0.0f);
    thumbnail.getApproximateMinMax(0.0, 1.0, 3, low, high);
    EXPECT_FLOAT_EQ(low, 0.0f);
    EXPECT_FLOAT_EQ(high, 0.0f);
    EXPECT_EQ(thumbnail.getNumSamplesFinished(), 1024);
}

// 512 samples per pair on one second (44100 samples) makes 87 pairs per channel, 86 of them
// whole and read in one step; the saved form is the 52-byte header and the pairs, and it loads back
// the same, through the cache too (a second thumbnail of the same hash loads without reading).
TEST(AudioThumbnailTest, ReadsInTheBackgroundAndRoundTripsThroughTheCache) {
    AudioThumbnailCache cache(4);
    AudioThumbnail thumbnail(512, cache);
    ASSERT_TRUE(thumbnail.setReader(new SineReader(44100, 0.5f), 1234));
    ASSERT_TRUE(waitUntilLoaded(thumbnail));
    // The finished summary is stored under its hash.
    for (int i = 0; i < 500 && cache.numStored() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(thumbnail.getNumChannels(), 2);
    EXPECT_DOUBLE_EQ(thumbnail.getTotalLength(), 1.0);
    EXPECT_EQ(thumbnail.getHashCode(), 1234);
    EXPECT_FLOAT_EQ(thumbnail.getApproximatePeak(), 64 / 127.0f);
    float low = 0, high = 0;
    thumbnail.getApproximateMinMax(0.1, 0.2, 1, low, high);
    EXPECT_FLOAT_EQ(low, -0.5f);
    EXPECT_FLOAT_EQ(high, 0.0f);

    const MemoryBlock bytes = saved(thumbnail);
    ASSERT_EQ(bytes.getSize(), 52u + 87 * 2 * 2);
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.getData());
    EXPECT_EQ(std::memcmp(raw, "qzvh", 4), 0);
    auto readInt = [raw](size_t at) {
        return static_cast<int32_t>(raw[at] | raw[at + 1] << 8 | raw[at + 2] << 16 |
                                    static_cast<uint32_t>(raw[at + 3]) << 24);
    };
    EXPECT_EQ(readInt(4), 512);
    EXPECT_EQ(readInt(8), 44100);      // total samples (low half of the int64)
    EXPECT_EQ(readInt(16), 86 * 512);  // samples finished: whole pairs
    EXPECT_EQ(readInt(24), 87);
    EXPECT_EQ(readInt(28), 2);
    EXPECT_EQ(readInt(32), 44100);
    for (int i = 36; i < 52; ++i) EXPECT_EQ(raw[i], 0) << "reserved byte " << i;

    AudioThumbnail loaded(512, cache);
    MemoryInputStream in(bytes, false);
    ASSERT_TRUE(loaded.loadFrom(in));
    EXPECT_TRUE(saved(loaded) == bytes);

    // A reader of the same hash is not read: the stored summary is loaded.
    EXPECT_EQ(cache.numStored(), 1);
    AudioThumbnail again(512, cache);
    ASSERT_TRUE(again.setReader(new SineReader(44100, 0.0f), 1234));
    EXPECT_TRUE(again.isFullyLoaded());
    EXPECT_TRUE(saved(again) == bytes);
}

// Levels read straight from the sound, against the minimum and maximum of the samples worked
// out here.
TEST(AudioThumbnailTest, LevelsOfAnyStretchComeFromTheReader) {
    AudioThumbnailCache cache(1);
    AudioThumbnail thumbnail(512, cache);
    SineReader reference(44100, 0.5f);
    auto* source = new LevelDataSource(thumbnail, new SineReader(44100, 0.5f), 99);
    ASSERT_TRUE(thumbnail.setDataSource(source));
    struct Case {
        int64_t start;
        int count;
    };
    // A whole period (100 samples), its first quarter, one sample, and a stretch across the
    // summary's pair boundary at 512.
    const Case cases[] = {{0, 100}, {0, 25}, {37, 1}, {500, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        std::vector<Range<float>> levels;
        ASSERT_TRUE(source->getLevels(c.start, c.count, levels));
        ASSERT_EQ(levels.size(), 2u);
        std::vector<float> samples[2] = {std::vector<float>(c.count), std::vector<float>(c.count)};
        int* channels[2] = {reinterpret_cast<int*>(samples[0].data()),
                            reinterpret_cast<int*>(samples[1].data())};
        reference.readSamples(channels, 2, 0, c.start, c.count);
        for (int ch = 0; ch < 2; ++ch) {
            float low = samples[ch][0];
            float high = low;
            for (float v : samples[ch]) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
            EXPECT_FLOAT_EQ(levels[ch].start, low) << "channel " << ch;
            EXPECT_FLOAT_EQ(levels[ch].end, high) << "channel " << ch;
        }
    }
    // Once the source has let its reader go there is nothing to read levels from.
    source->releaseResources();
    std::vector<Range<float>> untouched(1, Range<float>{-1.0f, 1.0f});
    EXPECT_FALSE(source->getLevels(0, 100, untouched));
    ASSERT_EQ(untouched.size(), 1u);
    EXPECT_FLOAT_EQ(untouched[0].start, -1.0f);
}

TEST(AudioThumbnailTest, RefusesBytesOfAnotherFormat) {
    AudioThumbnailCache cache(1);
    AudioThumbnail thumbnail(512, cache);
    thumbnail.reset(2, 44100, 1024);
    const MemoryBlock before = saved(thumbnail);
    const char* inputs[] = {"", "qzv", "RIFF....WAVEfmt "};
    for (const char* text : inputs) {
        SCOPED_TRACE(text);
        MemoryInputStream in(text, std::strlen(text), false);
        EXPECT_FALSE(thumbnail.loadFrom(in));
        EXPECT_TRUE(saved(thumbnail) == before);
    }
    // A header claiming more pairs than the bytes hold is refused too.
    MemoryBlock damaged = before;
    damaged[24] = 0x7F;
    MemoryInputStream in(damaged, false);
    EXPECT_FALSE(thumbnail.loadFrom(in));
    EXPECT_TRUE(saved(thumbnail) == before);
}

// Two channels of three pairs each save as 52 + 12 bytes; blocks given directly fill them.
TEST(AudioThumbnailTest, BlocksFillTheSummary) {
    AudioThumbnailCache cache(1);
    AudioThumbnail thumbnail(4, cache);
    thumbnail.reset(2, 8, 10);
    AudioBuffer<float> block(2, 10);
    const float left[10] = {0, 0.5f, -0.5f, 0, 1, 1, 1, 1, 0.25f, -0.25f};
    for (int i = 0; i < 10; ++i) {
        block.getWritePointer(0)[i] = left[i];
        block.getWritePointer(1)[i] = -left[i];
    }
    thumbnail.addBlock(0, block, 0, 10);
    EXPECT_EQ(thumbnail.getNumSamplesFinished(), 12);
    EXPECT_TRUE(thumbnail.isFullyLoaded());
    const MemoryBlock bytes = saved(thumbnail);
    ASSERT_EQ(bytes.getSize(), 52u + 12);
    const auto* pairs = reinterpret_cast<const int8_t*>(bytes.getData()) + 52;
    const int8_t expected[12] = {-64, 64, -64, 64, 126, 127, -127, -126, -32, 32, -32, 32};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pairs[i], expected[i]) << "byte " << i;
}

// A cache for two summaries that stores a third hash frees the least recently used entry.
TEST(AudioThumbnailTest, FullCacheReplacesTheLeastRecentlyUsed) {
    AudioThumbnailCache cache(2);
    AudioThumbnail thumbnail(512, cache);
    thumbnail.reset(1, 44100, 1024);
    cache.storeThumb(thumbnail, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cache.storeThumb(thumbnail, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    AudioThumbnail reader(512, cache);
    ASSERT_TRUE(cache.loadThumb(reader, 1));  // 1 is now the most recently used
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cache.storeThumb(thumbnail, 3);
    EXPECT_EQ(cache.numStored(), 2);
    EXPECT_TRUE(cache.loadThumb(reader, 1));
    EXPECT_FALSE(cache.loadThumb(reader, 2));
    EXPECT_TRUE(cache.loadThumb(reader, 3));
    cache.removeThumb(3);
    EXPECT_FALSE(cache.loadThumb(reader, 3));
}

}  // namespace
