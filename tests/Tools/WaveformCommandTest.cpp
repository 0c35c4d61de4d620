// `tolvane waveform`: the picture of a sine's envelope, and bad command lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

// One second of a 441 Hz stereo sine of amplitude 0.5 as 16-bit WAV.
void writeSine(const std::string& path) {
    // At 44100 samples a second one period of 441 Hz is exactly 100 samples, so the peaks fall on
    // samples (25 and 75 of each period). A 100-column picture gives each column 441 samples, over
    // four periods, so both peaks show in every column.
    const int rate = 44100, frames = 44100;
    std::vector<int16_t> samples(frames * 2);
    for (int i = 0; i < frames; ++i) {
        samples[2 * i] = samples[2 * i + 1] =
            static_cast<int16_t>(std::lround(16384 * std::sin(2 * M_PI * 441 * i / rate)));
    }
    std::ofstream out(path, std::ios::binary);
    // WAV numbers are little-endian, so the low byte goes first: put(44100, 4) writes 44 AC 00 00.
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header, then 4 bytes a frame, 176436 in all.
    put(36 + frames * 4, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    // Format 1 is uncompressed PCM; then come two channels, the rate, bytes per second, bytes per
    // frame and bits per sample.
    put(1, 2);
    put(2, 2);
    put(rate, 4);
    put(rate * 4, 4);
    put(4, 2);
    put(16, 2);
    out.write("data", 4);
    put(frames * 4, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// The sine's levels are -0.5 and 0.5 everywhere: on a 101-row picture every column is filled
// from row 25 to row 75 (level v on row (1 - v) x 50) and nowhere else.
TEST(HostWaveform, DrawsTheEnvelopeOfASine) {
    CodecScratch files;
    writeSine(files.path("sine.wav"));
    ASSERT_EQ(runHost("waveform " + quoted(files.path("sine.wav")) + " -o " +
                          quoted(files.path("wave.png")) + " --size 100x101",
                      files),
              0)
        << files.read("stderr");
    std::ifstream in(files.path("wave.png"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 100);
    ASSERT_EQ(image->height, 101);
    // The test owns this buffer until std::free below, so the loop reports with ADD_FAILURE, which
    // does not return early as an ASSERT would.
    uint8_t* bgra = Tolvane::Core::TakeStraightBGRA(*image);
    ASSERT_NE(bgra, nullptr);
    int wrong = 0;
    for (int y = 0; y < 101; ++y) {
        for (int x = 0; x < 100; ++x) {
            const uint8_t* p = bgra + (static_cast<size_t>(y) * 100 + x) * 4;
            const bool wave = y >= 25 && y <= 75;
            // Channels in blue, green, red order.
            const int expected[3] = {wave ? 0xFF : 0x20, wave ? 0xC0 : 0x20, wave ? 0x40 : 0x20};
            if (p[0] != expected[0] || p[1] != expected[1] || p[2] != expected[2] || p[3] != 255) {
                // Only the first five mismatches are printed, but all are counted.
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y;
            }
        }
    }
    std::free(bgra);
    EXPECT_EQ(wrong, 0);
}

TEST(HostWaveform, RefusesBadInput) {
    CodecScratch files;
    writeSine(files.path("sine.wav"));
    files.write("noise.wav", "not a sound");
    struct Case {
        std::string args;
        int code;
    };
    // Code 2 answers an unusable command line (no input, no output, zero width), code 1 a
    // well-formed one whose input is not audio or does not exist.
    const Case cases[] = {
        {"waveform", 2},
        {"waveform " + quoted(files.path("sine.wav")), 2},
        {"waveform " + quoted(files.path("sine.wav")) + " -o x.png --size 0x10", 2},
        {"waveform " + quoted(files.path("noise.wav")) + " -o " + quoted(files.path("n.png")), 1},
        {"waveform /no/such.wav -o " + quoted(files.path("m.png")), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(runHost(c.args, files), c.code) << files.read("stderr");
    }
    // Opening for reading succeeds only if the file exists, so this shows that the undecodable
    // input left no picture behind.
    std::ifstream n(files.path("n.png"));
    EXPECT_FALSE(n.good());
}

}  // namespace
