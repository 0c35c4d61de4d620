// Random access to the samples of an audio file through the platform's AudioFileDecoder. Whole
// decoded blocks are kept in two float arrays (left, right) and handed out piecewise, so
// sequential reads cost one decode per block; any read that does not continue the previous one
// seeks. Past the end of the audio, reads deliver silence.
//
// Files are opened by the installed decoder, which accepts local media files of the allowed
// formats only; without a decoder, or for a file it refuses, the reader is invalid.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Audio/AudioFileDecoder.h"
#include "Audio/AudioReader.h"

namespace Tolvane::Audio {

class AudioFileReader : public AudioReader {
public:
    // Opens the file with a decoder from the installed factory.
    explicit AudioFileReader(const std::string& path);
    // Opens the file with the given decoder (null gives an invalid reader).
    AudioFileReader(std::unique_ptr<AudioFileDecoder> decoder, const std::string& path);
    ~AudioFileReader() override;

    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    bool valid() const override { return mValid; }
    bool readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     int64_t startSampleInFile, int numSamples) override;

private:
    bool readNextBlock();
    void useSilence();

    std::unique_ptr<AudioFileDecoder> mDecoder;
    std::vector<float> mLeft;
    std::vector<float> mRight;
    int mIndex = 0;   // next sample of the block to hand out
    int mCount = -1;  // samples in the block; -1: no block
    int64_t mPosition = 0;
    // Reads give silence until the next successful seek.
    bool mSilent = false;
    bool mValid = false;
};

}  // namespace Tolvane::Audio
