// WAV files of 16-bit samples: the header carries the real lengths once the file is closed (or
// flushed), whatever was written.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "RenderPlatforms/Linux/Services/Player/WavFileWriter.h"
#include "support/ScratchFolder.h"

using Tolvane::Core::WavFileWriter;

namespace {

// Takes 1 to 4 bytes, lowest first; more would shift past the 32 bits of the result. The bytes
// 0x44 0xAC 0 0 give 0xAC44, which is 44100.
uint32_t readLE(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

// Opens the file through its own stream, so while the writer is still open it sees only what has
// been flushed to the file.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

TEST(WavFileWriterTest, HeaderHoldsTheLengthsWritten) {
    struct Case {
        int rate, channels, frames;
        bool flushOnly;  // the file is read while still open, after flush()
    };
    // The row of 0 frames must leave a bare 44-byte header; 7 mono frames make 14 bytes of data.
    const Case cases[] = {
        {44100, 2, 0, false},
        {22050, 2, 1000, false},
        {48000, 1, 7, false},
        {44100, 2, 300, true},
    };
    TolvaneTest::ScratchFolder scratch("wav-writer");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.frames) + " frames");
        // Every row uses the same path, so opening must drop the old contents: the 58 bytes of the
        // third row follow a file of 4044.
        const std::string path = scratch.path() + "/out.wav";
        WavFileWriter wav;
        ASSERT_TRUE(wav.open(path, c.rate, c.channels));
        std::vector<int16_t> samples(static_cast<size_t>(c.frames) * c.channels);
        // Starts at -500 and climbs by 37, wrapping within 16 bits, so both signs are written. In
        // the second row, sample 1999 is 73463 - 65536 = 7927.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 37 - 500);
        ASSERT_TRUE(wav.append(samples.data(), c.frames));
        // In the flush case the writer is closed by its destructor at the end of the pass, after
        // the file has been read.
        ASSERT_TRUE(c.flushOnly ? wav.flush() : wav.close());

        const std::vector<uint8_t> bytes = readAll(path);
        const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
        ASSERT_EQ(bytes.size(), 44 + data);
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        // 36 is the 44-byte header less the 8 bytes that the RIFF length leaves out: 1000 stereo
        // frames give 4036.
        EXPECT_EQ(readLE(bytes, 4, 4), 36 + data);
        EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(readLE(bytes, 20, 2), 1u);
        EXPECT_EQ(readLE(bytes, 22, 2), static_cast<uint32_t>(c.channels));
        EXPECT_EQ(readLE(bytes, 24, 4), static_cast<uint32_t>(c.rate));
        // Bytes a second, then bytes a frame: 22050 Hz in stereo gives 88200 and 4.
        EXPECT_EQ(readLE(bytes, 28, 4), static_cast<uint32_t>(c.rate * c.channels * 2));
        EXPECT_EQ(readLE(bytes, 32, 2), static_cast<uint32_t>(c.channels * 2));
        EXPECT_EQ(readLE(bytes, 34, 2), 16u);
        EXPECT_EQ(readLE(bytes, 40, 4), data);
        // An empty vector has no last sample to compare. The cast back to 16 bits restores the
        // sign.
        if (!samples.empty()) {
            EXPECT_EQ(static_cast<int16_t>(readLE(bytes, 44 + 2 * (samples.size() - 1), 2)),
                      samples.back());
        }
    }
}

TEST(WavFileWriterTest, RefusesUnusableFormatsAndPaths) {
    TolvaneTest::ScratchFolder scratch("wav-writer");
    WavFileWriter wav;
    EXPECT_FALSE(wav.open(scratch.path() + "/a.wav", 0, 2));
    EXPECT_FALSE(wav.open(scratch.path() + "/a.wav", 44100, 0));
    EXPECT_FALSE(wav.open(scratch.path() + "/missing/a.wav", 44100, 2));
    const int16_t sample = 1;
    // After three refused opens the writer holds no file, so both appending and closing report
    // failure.
    EXPECT_FALSE(wav.append(&sample, 1));
    EXPECT_FALSE(wav.close());
}

}  // namespace
