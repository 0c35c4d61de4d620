// Exposes startSample .. startSample + length of another reader as a reader of its own.
#pragma once

#include "Audio/AudioReader.h"

namespace Tolvane {
namespace Audio {

class AudioSubsectionReader : public AudioReader {
public:
    AudioSubsectionReader(AudioReader* source, int64_t startSample, int64_t length, bool deleteSourceWhenDeleted);
    ~AudioSubsectionReader() override;

    AudioSubsectionReader(const AudioSubsectionReader&) = delete;
    AudioSubsectionReader& operator=(const AudioSubsectionReader&) = delete;

    // The length is cut to what the source holds from the start.
    void setStartSampleAndLength(int64_t startSample, int64_t length);

    bool valid() const override { return source_->valid(); }
    // Samples past the subsection's end read as zeros.
    bool readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer, int64_t startSampleInFile,
                     int numSamples) override;

    AudioReader* getSource() const noexcept { return source_; }
    int64_t getStartSample() const noexcept { return startSample_; }

private:
    AudioReader* source_;
    int64_t startSample_ = 0;
    int64_t length_ = 0;
    bool deleteSourceWhenDeleted_;
};

}  // namespace Audio
}  // namespace Tolvane
