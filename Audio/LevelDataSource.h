// Reads a sound's levels for an AudioThumbnail on the cache's background thread: 256 thumb
// samples per step, each the minimum and maximum of samplesPerThumbSample samples per channel.
// When the whole sound is read the cache stores the thumbnail under the source's hash; the
// reader is released once it has not been used for 3 seconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Audio/CriticalSection.h"
#include "Audio/MinMaxValue.h"
#include "Audio/Range.h"
#include "Audio/TimeSliceClient.h"

namespace Tolvane::Audio {

class AudioReader;
class AudioThumbnail;

class LevelDataSource : public TimeSliceClient {
public:
    // Takes the reader (owned).
    LevelDataSource(AudioThumbnail& owner, AudioReader* reader, int64_t hash);
    ~LevelDataSource() override;  // leaves the cache's thread, deletes the reader
    LevelDataSource(const LevelDataSource&) = delete;
    LevelDataSource& operator=(const LevelDataSource&) = delete;

    // Starts from `done` samples already read: takes the reader's length, channels and rate, and
    // joins the cache's thread when there is something left to read (else drops the reader).
    void initialise(int64_t done);
    // For a summary loaded whole from the cache: nothing to read.
    void setKnown(double sampleRate, int numChannels, int64_t length, int64_t done);
    void releaseResources();
    // The level range of each channel over numSamples samples from start, read from the sound
    // itself (finer than the summary's pairs): levels gets one range per channel. False, with
    // levels left as they were, once the reader is released (after the whole sound was read and
    // 3 seconds passed without a read; a read keeps it for another 3 seconds).
    bool getLevels(int64_t start, int numSamples, std::vector<Range<float>>& levels);
    int useTimeSlice() override;

    int64_t lengthInSamples() const { return mLengthInSamples; }
    double sampleRate() const { return mSampleRate; }
    int numChannels() const { return mNumChannels; }
    int64_t hashCode() const { return mHashCode; }

private:
    bool isFullyLoaded() const { return mNumSamplesFinished >= mLengthInSamples; }
    // One step; true when the whole length is read.
    bool readNextBlock();
    static int64_t nowMs();

    int64_t mLengthInSamples = 0;
    int64_t mNumSamplesFinished = 0;
    double mSampleRate = 0;
    int mNumChannels = 0;
    int64_t mHashCode = 0;
    AudioThumbnail& mOwner;
    std::unique_ptr<AudioReader> mReader;
    CriticalSection mReaderLock;
    std::atomic<int64_t> mLastReaderUseTime{0};
    bool mJoined = false;
    std::vector<MinMaxValue> mLevels;  // one step's pairs, channel after channel
};

}  // namespace Tolvane::Audio
