// Reads a positionable source ahead into a ring buffer on a background TimeSliceThread, so that
// decoding never runs on the thread that pulls audio. Source sample s lives at ring index
// s mod bufferSize; [validStart, validEnd) is the range the ring holds.
//
// Threads: getNextAudioBlock and the positioning calls come from the consumer; useTimeSlice from
// the read-ahead thread. Whoever reads the source holds the source lock: the read-ahead thread,
// or the consumer itself when a block is not in the ring (it then reads rather than waits).
// ringLock orders the ring's bookkeeping between the two. Lock order: source, ring.
#pragma once

#include <atomic>
#include <cstdint>

#include "Audio/AudioBuffer.h"
#include "Audio/CriticalSection.h"
#include "Audio/PositionableAudioSource.h"
#include "Audio/TimeSliceThread.h"
#include "Audio/WaitableEvent.h"

namespace Tolvane::Audio {

class BufferingAudioSource : public PositionableAudioSource, private TimeSliceClient {
public:
    // The source is never deleted by this object, whatever deleteSourceWhenDeleted says.
    BufferingAudioSource(PositionableAudioSource* source, TimeSliceThread* backgroundThread,
                         bool deleteSourceWhenDeleted, int numberOfSamplesToBuffer,
                         int numberOfChannels = 2, bool prefillBufferOnPrepareToPlay = true);
    ~BufferingAudioSource() override;

    BufferingAudioSource(const BufferingAudioSource&) = delete;
    BufferingAudioSource& operator=(const BufferingAudioSource&) = delete;

    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    void setNextReadPosition(int64_t newPosition) override;
    int64_t getNextReadPosition() const override;
    int64_t getTotalLength() const override { return mSource->getTotalLength(); }
    bool isLooping() const override { return mSource->isLooping(); }

    // Makes sure the ring covers the block, reading the missing part on the calling thread; waits
    // up to timeoutMs for the read-ahead thread only when nothing could be read here. False when
    // the block is not covered.
    bool waitForNextAudioBlockReady(const AudioSourceChannelInfo& info, unsigned int timeoutMs);

    int getBufferSize() const noexcept { return mRing.getNumSamples(); }
    int64_t numSamplesBuffered() const noexcept { return mValidEnd.load() - mValidStart.load(); }

private:
    int useTimeSlice() override;
    // Reads the next chunk the play position needs into the ring (under the source lock); false
    // when there was nothing to read.
    bool readNextBufferChunk();
    bool isCovered(int numSamples) const;
    void readBufferSection(int64_t start, int length, int bufferOffset);
    // Offsets of the held part of a block of n samples from playPosition, clamped to 0..n.
    void heldRange(int64_t position, int numSamples, int64_t& startOffset,
                   int64_t& endOffset) const;

    PositionableAudioSource* mSource;
    TimeSliceThread* mReadAheadThread;
    const int mReadAheadSamples;
    const int mNumChannels;
    AudioBuffer<float> mRing;
    CriticalSection mSourceLock;
    CriticalSection mRingLock;
    std::atomic<bool> mCallerReading{false};
    // The consumer asked the thread for a refill and the thread has not run since.
    std::atomic<bool> mRefillRequested{false};
    WaitableEvent mChunkReadEvent;
    std::atomic<int64_t> mValidStart{0};
    std::atomic<int64_t> mValidEnd{0};
    std::atomic<int64_t> mPlayPosition{0};
    double mSampleRate = 0;
    bool mSourceWasLooping = false;
    bool mPrepared = false;
    const bool mPrefillOnPrepare;
};

}  // namespace Tolvane::Audio
