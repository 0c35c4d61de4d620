// Random access to the samples of an audio file by sample number.
//
// readSamples is the one operation a reader implements. Its destination arrays are declared as
// int arrays and carry floats when usesFloatingPointData is true (every reader of the engine);
// otherwise they receive 32-bit integers that the read helpers convert. A null destination
// channel is skipped. readSamples returns false after zeroing what it failed to fill.
#pragma once

#include <cstdint>

#include "Audio/AudioBuffer.h"
#include "Audio/Range.h"

namespace Tolvane::Audio {

class AudioReader {
public:
    virtual ~AudioReader() = default;

    virtual bool valid() const = 0;
    virtual void readMaxLevels(int64_t startSample, int64_t numSamples, Range<float>* results,
                               int numChannelsToRead);
    virtual bool readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                             int64_t startSampleInFile, int numSamples) = 0;

    // Samples before 0 read as zeros. Destination channels beyond the file's get copies of the
    // last file channel (fillLeftoverChannelsWithCopies) or zeros.
    bool read(int* const* destChannels, int numDestChannels, int64_t startSampleInSource,
              int numSamplesToRead, bool fillLeftoverChannelsWithCopies);
    bool read(float* const* destChannels, int numDestChannels, int64_t startSampleInSource,
              int numSamplesToRead);
    // Fills a buffer from startInDestBuffer. useLeftChan / useRightChan pick which file channels
    // feed a one- or two-channel buffer; a missing second channel is copied from the first.
    void read(AudioBuffer<float>* buffer, int startInDestBuffer, int numSamples,
              int64_t readerStartSample, bool useReaderLeftChan, bool useReaderRightChan);

    double sampleRate = 0;
    int bitsPerSample = 0;
    int64_t lengthInSamples = 0;
    int numChannels = 0;
    bool usesFloatingPointData = false;
};

}  // namespace Tolvane::Audio
