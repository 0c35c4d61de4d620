// Reads an AudioSequenceData as one stream: segment i starts at the sum of the durations before
// it. At most one file is open at a time; a read that crosses into the next segment continues
// there, so segments join without a gap.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Audio/AudioReader.h"
#include "Audio/AudioSequenceData.h"

namespace Tolvane::Audio {

class AudioSequenceReader : public AudioReader {
public:
    explicit AudioSequenceReader(AudioSequenceData& data);
    ~AudioSequenceReader() override = default;

    bool valid() const override { return mTotalDuration > 0; }
    bool readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     int64_t startSampleInFile, int numSamples) override;

    // Start sample of every segment, in order.
    const std::map<int64_t, std::string>& segmentStarts() const noexcept { return mSegmentStarts; }

private:
    bool readFromSegment(int** destChannels, int numDestChannels, int offset, int64_t start,
                         int numSamples);

    double mTotalDuration = 0;
    std::unique_ptr<AudioReader> mCurrentReader;
    std::string mCurrentPath;
    std::map<int64_t, std::string> mSegmentStarts;
};

}  // namespace Tolvane::Audio
