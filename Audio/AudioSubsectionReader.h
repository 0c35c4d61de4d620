// Exposes startSample .. startSample + length of another reader as a reader of its own.
#pragma once

#include "Audio/AudioReader.h"

namespace Tolvane::Audio {

class AudioSubsectionReader : public AudioReader {
public:
    AudioSubsectionReader(AudioReader* source, int64_t startSample, int64_t length,
                          bool deleteSourceWhenDeleted);
    ~AudioSubsectionReader() override;

    AudioSubsectionReader(const AudioSubsectionReader&) = delete;
    AudioSubsectionReader& operator=(const AudioSubsectionReader&) = delete;

    // The length is cut to what the source holds from the start.
    void setStartSampleAndLength(int64_t startSample, int64_t length);

    bool valid() const override { return mSource->valid(); }
    // Samples past the subsection's end read as zeros.
    bool readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     int64_t startSampleInFile, int numSamples) override;

    AudioReader* getSource() const noexcept { return mSource; }
    int64_t getStartSample() const noexcept { return mStartSample; }

private:
    AudioReader* mSource;
    int64_t mStartSample = 0;
    int64_t mLength = 0;
    bool mDeleteSourceWhenDeleted;
};

}  // namespace Tolvane::Audio
