/*
 * Feeds a thumbnail its minimum and maximum pairs in steps run as time slices. One of initialise
 * or setKnown comes first and fixes length, channels and progress. After that useTimeSlice calls
 * readNextBlock until progress reaches the length, has the cache store the result, and later drops
 * the idle reader. mReaderLock guards the reader pointer, which getLevels and releaseResources
 * also touch, so code that uses the reader checks it for null under the lock.
 */
#include "Audio/LevelDataSource.h"

#include <algorithm>
#include <chrono>

#include "Audio/AudioReader.h"
#include "Audio/AudioThumbnail.h"
#include "Audio/AudioThumbnailCache.h"
#include "Audio/ScopedLock.h"

namespace Tolvane::Audio {

namespace {

constexpr int kThumbSamplesPerStep = 256;
constexpr int kIdleMs = 200;
constexpr int64_t kReaderKeepMs = 3000;

}  // namespace

LevelDataSource::LevelDataSource(AudioThumbnail& owner, AudioReader* reader, int64_t hash)
    : mHashCode(hash), mOwner(owner), mReader(reader) {}

LevelDataSource::~LevelDataSource() {
    // Leaves the cache's thread before the reader is freed, and outside mReaderLock, which a
    // running time slice takes itself.
    if (mJoined) mOwner.cache().removeTimeSliceClient(this);
    ScopedLock lock(mReaderLock);
    mReader.reset();
}

// Uses the steady clock, so changes to the system time can't shorten or stretch the reader's idle
// time.
int64_t LevelDataSource::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LevelDataSource::initialise(int64_t done) {
    ScopedLock lock(mReaderLock);
    mNumSamplesFinished = done;
    if (mReader == nullptr) return;
    mLengthInSamples = mReader->lengthInSamples;
    mNumChannels = mReader->numChannels;
    mSampleRate = mReader->sampleRate;
    if (mLengthInSamples > 0 && done < mLengthInSamples) {
        mJoined = true;
        mOwner.cache().addTimeSliceClient(this);
    } else {
        mReader.reset();
    }
}

void LevelDataSource::setKnown(double sampleRate, int numChannels, int64_t length, int64_t done) {
    ScopedLock lock(mReaderLock);
    mSampleRate = sampleRate;
    mNumChannels = numChannels;
    mLengthInSamples = length;
    mNumSamplesFinished = done;
    mReader.reset();
}

void LevelDataSource::releaseResources() {
    ScopedLock lock(mReaderLock);
    mReader.reset();
}

bool LevelDataSource::getLevels(int64_t start, int numSamples, std::vector<Range<float>>& levels) {
    ScopedLock lock(mReaderLock);
    if (mReader == nullptr) return false;
    levels.resize(static_cast<size_t>(std::max(0, mNumChannels)));
    mReader->readMaxLevels(start, numSamples, levels.data(), static_cast<int>(levels.size()));
    mLastReaderUseTime = nowMs();
    return true;
}

// Returns 0 while samples remain to be read, 200 when there is nothing to do for now, and -1 once
// the sound is loaded and the reader is gone.
int LevelDataSource::useTimeSlice() {
    if (isFullyLoaded()) {
        ScopedLock lock(mReaderLock);
        if (mReader == nullptr) return -1;
        if (nowMs() - mLastReaderUseTime.load() < kReaderKeepMs) return kIdleMs;
        mReader.reset();
        return -1;
    }
    bool finished;
    {
        ScopedLock lock(mReaderLock);
        if (mReader == nullptr) return kIdleMs;
    }
    finished = readNextBlock();
    if (!finished) return 0;
    mOwner.cache().storeThumb(mOwner, mHashCode);
    return kIdleMs;
}

bool LevelDataSource::readNextBlock() {
    const int s = mOwner.getSamplesPerThumbSample();
    const int64_t n = std::min<int64_t>(mLengthInSamples - mNumSamplesFinished,
                                        static_cast<int64_t>(kThumbSamplesPerStep) * s);
    // Rounded down, so a start inside a thumb sample reads that one again from its beginning. With
    // s = 512, 1000 samples done and a full step left, first is 1 and count is 257 - 1 = 256.
    const int64_t first = mNumSamplesFinished / s;
    const int count = static_cast<int>((mNumSamplesFinished + n) / s - first);
    const int channels = std::max(0, mNumChannels);
    if (count > 0 && channels > 0) {
        mLevels.resize(static_cast<size_t>(count) * channels);
        std::vector<Range<float>> ranges(static_cast<size_t>(channels));
        {
            ScopedLock lock(mReaderLock);
            // releaseResources may have run since useTimeSlice looked; progress then stays where
            // it is.
            if (mReader == nullptr) return isFullyLoaded();
            for (int i = 0; i < count; ++i) {
                mReader->readMaxLevels((first + i) * s, s, ranges.data(), channels);
                for (int c = 0; c < channels; ++c) {
                    mLevels[static_cast<size_t>(c) * count + i] =
                        MinMaxValue::fromRange(ranges[static_cast<size_t>(c)]);
                }
            }
        }
        // The owner's lock is taken outside the reader's.
        std::vector<const MinMaxValue*> pointers(static_cast<size_t>(channels));
        for (int c = 0; c < channels; ++c)
            pointers[static_cast<size_t>(c)] = mLevels.data() + static_cast<size_t>(c) * count;
        mOwner.setLevels(pointers.data(), static_cast<int>(first), channels, count);
    }
    // Advances even when count or channels is 0, or loading would never finish.
    mNumSamplesFinished += n;
    mLastReaderUseTime = nowMs();
    return isFullyLoaded();
}

}  // namespace Tolvane::Audio
