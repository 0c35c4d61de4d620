#include "Audio/AudioSubsectionReader.h"

#include <algorithm>
#include <cstring>

namespace Tolvane {
namespace Audio {

AudioSubsectionReader::AudioSubsectionReader(AudioReader* source, int64_t startSample, int64_t length,
                                             bool deleteSourceWhenDeleted)
    : source_(source), deleteSourceWhenDeleted_(deleteSourceWhenDeleted) {
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    setStartSampleAndLength(startSample, length);
}

AudioSubsectionReader::~AudioSubsectionReader() {
    if (deleteSourceWhenDeleted_) delete source_;
}

void AudioSubsectionReader::setStartSampleAndLength(int64_t startSample, int64_t length) {
    startSample_ = startSample;
    length_ = std::min(length, std::max<int64_t>(0, source_->lengthInSamples - startSample));
    lengthInSamples = length_;
}

bool AudioSubsectionReader::readSamples(int** destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                        int64_t startSampleInFile, int numSamples) {
    if (length_ - startSampleInFile < numSamples) {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset(destChannels[c] + startOffsetInDestBuffer, 0, sizeof(int) * static_cast<size_t>(numSamples));
        numSamples = static_cast<int>(std::max<int64_t>(0, length_ - startSampleInFile));
        if (numSamples == 0) return true;
    }
    return source_->readSamples(destChannels, numDestChannels, startOffsetInDestBuffer,
                                startSampleInFile + startSample_, numSamples);
}

}  // namespace Audio
}  // namespace Tolvane
