/*
 * Shifts reads into a window of another reader. The window is cut to the source's length when set,
 * and readSamples adds the start offset after zeroing requests that reach past the end.
 */
#include "Audio/AudioSubsectionReader.h"

#include <algorithm>
#include <cstring>

namespace Tolvane::Audio {

AudioSubsectionReader::AudioSubsectionReader(AudioReader* source, int64_t startSample,
                                             int64_t length, bool deleteSourceWhenDeleted)
    : mSource(source), mDeleteSourceWhenDeleted(deleteSourceWhenDeleted) {
    // The format is copied once, so source must be non-null and already hold its format.
    sampleRate = source->sampleRate;
    bitsPerSample = source->bitsPerSample;
    numChannels = source->numChannels;
    usesFloatingPointData = source->usesFloatingPointData;
    setStartSampleAndLength(startSample, length);
}

AudioSubsectionReader::~AudioSubsectionReader() {
    if (mDeleteSourceWhenDeleted) delete mSource;
}

void AudioSubsectionReader::setStartSampleAndLength(int64_t startSample, int64_t length) {
    mStartSample = startSample;
    // A source of 1,000 samples with start 900 leaves at most 100, and a start past its end leaves
    // at most 0.
    mLength = std::min(length, std::max<int64_t>(0, mSource->lengthInSamples - startSample));
    lengthInSamples = mLength;
}

bool AudioSubsectionReader::readSamples(int** destChannels, int numDestChannels,
                                        int startOffsetInDestBuffer, int64_t startSampleInFile,
                                        int numSamples) {
    // The whole request is zeroed first and the available part read over it: in a window of 100,
    // 64 samples from 80 become 20 read and 44 zeros.
    if (mLength - startSampleInFile < numSamples) {
        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::memset(destChannels[c] + startOffsetInDestBuffer, 0,
                            sizeof(int) * static_cast<size_t>(numSamples));
        numSamples = static_cast<int>(std::max<int64_t>(0, mLength - startSampleInFile));
        if (numSamples == 0) return true;
    }
    return mSource->readSamples(destChannels, numDestChannels, startOffsetInDestBuffer,
                                startSampleInFile + mStartSample, numSamples);
}

}  // namespace Tolvane::Audio
