// Writes generated signals to audio files with FFmpeg's encoders and muxers, for tests and
// benchmarks. No gtest dependency: the benchmark links this file too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace AudioTestFiles {

// Sample value of channel c at sample index i, in -1..1.
using Signal = std::function<float(int channel, int64_t index)>;

struct FileFormat {
    std::string muxer = "wav";          // "wav", "adts", "matroska", ...
    std::string encoder = "pcm_s16le";  // "pcm_s16le", "aac", ...
    int sampleRate = 44100;
    int channels = 2;
    // Samples per packet for encoders without a fixed frame size (PCM); 0 keeps 1024.
    int samplesPerPacket = 0;
};

// Writes numSamples samples per channel; false (with a message on stderr) on failure. The number
// of packets written goes to packetsWritten when given.
bool writeAudioFile(const std::string& path, const FileFormat& format, int64_t numSamples,
                    const Signal& signal, int* packetsWritten = nullptr);

// A private folder for this process (mode 0700), removed at exit.
const std::string& scratchFolder();

// Writes the file named name inside the scratch folder on first use and returns its path; ""
// when writing failed.
std::string cachedFile(const std::string& name, const FileFormat& format, int64_t numSamples,
                       const Signal& signal);

// 16-bit test signals whose values identify their position. Left: a sawtooth of period 4410
// with step 4; right: a slow ramp of one step per 4 samples. salt shifts both so that files
// differ. Values are integers; as floats they are value / 32768.
int16_t positionSampleLeft(int64_t index, int salt = 0);
int16_t positionSampleRight(int64_t index, int salt = 0);
Signal positionSignal(int salt = 0);

}  // namespace AudioTestFiles
