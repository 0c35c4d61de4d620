// What the audio engine needs from the platform to read an audio file: its format and its
// decoded samples as float planes, block by block in file order, with positioning by sample
// number. The platform's media service implements it (through its one guarded media input) and
// installs its factory when the library loads; AudioFileReader builds random access on top.
//
// One thread at a time per decoder. Failures are results with a log line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tolvane::Audio {

struct AudioFileFormat {
    double sampleRate = 0;
    int numChannels = 0;
    // Bits per sample of the file's decoded samples (16 for 16-bit PCM, 32 for float codecs).
    int bitsPerSample = 0;
    int64_t lengthInSamples = 0;
};

class AudioFileDecoder {
public:
    virtual ~AudioFileDecoder() = default;

    // Opens the file's first audio track. False, with a log line, when the file cannot be read
    // as audio; format is filled on success.
    virtual bool open(const std::string& path, AudioFileFormat& format) = 0;
    // The next block starts with sample `sample` (0 or later) of the file. False when the file
    // cannot be positioned there.
    virtual bool seek(int64_t sample) = 0;
    // Decodes the next block into the first two channels (a one-channel file fills left only),
    // reusing the vectors' memory. The samples per channel delivered, 0 at the end of the audio,
    // -1 when decoding failed.
    virtual int readBlock(std::vector<float>& left, std::vector<float>& right) = 0;
};

using AudioFileDecoderFactory = std::unique_ptr<AudioFileDecoder> (*)();

// Installs the process-wide factory (null uninstalls it); returns the one installed before.
AudioFileDecoderFactory setAudioFileDecoderFactory(AudioFileDecoderFactory factory);
// A fresh decoder from the installed factory; null, with a log line, when none is installed.
std::unique_ptr<AudioFileDecoder> makeAudioFileDecoder();

}  // namespace Tolvane::Audio
