#include "Audio/BufferingAudioSource.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "Audio/ScopedLock.h"
#include "Audio/Thread.h"

namespace Tolvane::Audio {

namespace {
// Smallest ring, whatever the constructor asks for.
constexpr int kMinimumReadAhead = 1024;
// Largest section decoded at a time (then published to the consumer).
constexpr int kMaxChunkSamples = 4096;
// Most chunks one background call reads before letting the thread's other clients have a turn.
constexpr int kMaxChunksPerCall = 2;
// How long a full ring waits for the next look, unless the consumer asks for a refill first.
constexpr int kIdleMs = 100;
// Advances smaller than this do not trigger a refill.
constexpr int64_t kRefillTolerance = 512;
// The ring keeps this many samples short of full, so a wrap never meets the held range.
constexpr int kRingGuard = 4;
// How long every block waits for the read-ahead to cover it.
constexpr unsigned int kBlockWaitMs = 100;
// Polling step of the prefill wait, and the longest a preparation waits for a first fill.
constexpr int kPrefillPollMs = 5;
constexpr int kMaxPrefillWaitMs = 2000;
}  // namespace

BufferingAudioSource::BufferingAudioSource(PositionableAudioSource* source,
                                           TimeSliceThread* backgroundThread,
                                           bool /*deleteSourceWhenDeleted*/,
                                           int numberOfSamplesToBuffer, int numberOfChannels,
                                           bool prefillBufferOnPrepareToPlay)
    : mSource(source),
      mReadAheadThread(backgroundThread),
      mReadAheadSamples(std::max(kMinimumReadAhead, numberOfSamplesToBuffer)),
      mNumChannels(numberOfChannels),
      mPrefillOnPrepare(prefillBufferOnPrepareToPlay) {}

BufferingAudioSource::~BufferingAudioSource() { releaseResources(); }

void BufferingAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate) {
    const int bufferSize = std::max(samplesPerBlockExpected * 2, mReadAheadSamples);
    if (sampleRate == mSampleRate && bufferSize == mRing.getNumSamples() && mPrepared) return;

    if (mReadAheadThread != nullptr) mReadAheadThread->removeTimeSliceClient(this);
    mPrepared = true;
    mSampleRate = sampleRate;
    mSource->prepareToPlay(samplesPerBlockExpected, sampleRate);
    mRing.setSize(mNumChannels, bufferSize);
    mRing.clear();
    mValidStart = 0;
    mValidEnd = 0;
    if (mReadAheadThread == nullptr) return;
    mReadAheadThread->addTimeSliceClient(this);

    // Wait for a first fill: half the ring or a quarter second, whichever is less. Bounded, so
    // a read-ahead thread that is not running cannot hang the caller.
    const int64_t wanted = std::min<int64_t>(bufferSize / 2, static_cast<int64_t>(sampleRate) / 4);
    for (int waited = 0; waited < kMaxPrefillWaitMs; waited += kPrefillPollMs) {
        mReadAheadThread->moveToFrontOfQueue(this);
        Thread::sleep(kPrefillPollMs);
        if (!mPrefillOnPrepare || mValidEnd.load() - mValidStart.load() >= wanted) break;
    }
}

void BufferingAudioSource::releaseResources() {
    mPrepared = false;
    if (mReadAheadThread != nullptr) mReadAheadThread->removeTimeSliceClient(this);
    mRing.setSize(mNumChannels, 0);
    mSource->releaseResources();
}

void BufferingAudioSource::heldRange(int64_t position, int numSamples, int64_t& startOffset,
                                     int64_t& endOffset) const {
    const int64_t start = mValidStart.load(std::memory_order_acquire);
    const int64_t end = mValidEnd.load(std::memory_order_acquire);
    startOffset = std::clamp(position, start, end) - position;
    endOffset = std::clamp(position + numSamples, start, end) - position;
}

void BufferingAudioSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    waitForNextAudioBlockReady(info, kBlockWaitMs);

    bool runningLow = false;
    {
        ScopedLock lock(mRingLock);
        const int64_t position = mPlayPosition.load();
        int64_t startOffset, endOffset;
        heldRange(position, info.numSamples, startOffset, endOffset);

        if (info.buffer != nullptr) {
            if (startOffset == endOffset) {
                info.clearActiveBufferRegion();
            } else {
                if (startOffset > 0)
                    info.buffer->clear(info.startSample, static_cast<int>(startOffset));
                if (endOffset < info.numSamples)
                    info.buffer->clear(info.startSample + static_cast<int>(endOffset),
                                       info.numSamples - static_cast<int>(endOffset));
                const int ringSize = mRing.getNumSamples();
                const int channels = std::min(info.buffer->getNumChannels(), mNumChannels);
                const int count = static_cast<int>(endOffset - startOffset);
                const int ringIndex = static_cast<int>((startOffset + position) % ringSize);
                const int firstPart = std::min(count, ringSize - ringIndex);
                const int destStart = info.startSample + static_cast<int>(startOffset);
                for (int c = 0; c < channels; ++c) {
                    if (mRing.hasBeenCleared()) {
                        info.buffer->clear(c, destStart, count);
                        continue;
                    }
                    info.buffer->copyFrom(c, destStart, mRing, c, ringIndex, firstPart);
                    if (count > firstPart)
                        info.buffer->copyFrom(c, destStart + firstPart, mRing, c, 0,
                                              count - firstPart);
                }
            }
        }
        mPlayPosition = position + info.numSamples;
        runningLow = mValidEnd.load() - mPlayPosition.load() < mRing.getNumSamples() / 2;
    }
    // Ask for a refill as soon as half the ring is used, rather than waiting for the read-ahead
    // thread's next idle poll: consumers faster than real time (export) would otherwise drain it.
    // Once per refill: the thread clears the request when it next runs.
    if (runningLow && mReadAheadThread != nullptr &&
        !mRefillRequested.exchange(true, std::memory_order_acq_rel))
        mReadAheadThread->moveToFrontOfQueue(this);
}

bool BufferingAudioSource::isCovered(int numSamples) const {
    int64_t startOffset, endOffset;
    ScopedLock lock(mRingLock);
    // A change of the looping flag makes the samples past the source's end stale.
    if (mSource->isLooping() != mSourceWasLooping) return false;
    heldRange(mPlayPosition.load(), numSamples, startOffset, endOffset);
    return startOffset <= 0 && startOffset < endOffset && endOffset >= numSamples;
}

bool BufferingAudioSource::waitForNextAudioBlockReady(const AudioSourceChannelInfo& info,
                                                      unsigned int timeoutMs) {
    if (mSource == nullptr || mSource->getTotalLength() <= 0) return false;
    const int64_t position = mPlayPosition.load();
    if (position + info.numSamples < 0) return true;
    if (!isLooping() && position > getTotalLength()) return true;
    if (isCovered(info.numSamples)) return true;

    // Not covered (after a jump, or a consumer faster than the read-ahead): rather than wait for
    // the read-ahead thread to be scheduled, the caller reads the missing part itself. The
    // source lock lets only one thread read the source at a time; the thread's fill loop gives
    // way while a caller waits for it.
    bool read = true;
    {
        // Cleared however the reading ends (a read that runs out of memory throws), or the
        // read-ahead thread would give way for ever.
        struct CallerReading {
            explicit CallerReading(std::atomic<bool>& flag) : mFlag(flag) {
                mFlag.store(true, std::memory_order_release);
            }
            ~CallerReading() { mFlag.store(false, std::memory_order_release); }
            std::atomic<bool>& mFlag;
        } reading(mCallerReading);
        while (read && !isCovered(info.numSamples)) read = readNextBufferChunk();
    }
    if (read) return true;

    // Nothing could be read here (no ring yet): wait for the read-ahead thread as a last resort.
    const auto start = std::chrono::steady_clock::now();
    bool woken = false;
    for (;;) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        if (elapsed > static_cast<int64_t>(timeoutMs)) break;
        if (isCovered(info.numSamples)) return true;
        if (!woken && mReadAheadThread != nullptr) {
            mReadAheadThread->moveToFrontOfQueue(this);
            woken = true;
        }
        const int remaining = static_cast<int>(timeoutMs) - static_cast<int>(elapsed);
        if (remaining <= 0 || !mChunkReadEvent.wait(remaining)) break;
    }
    return false;
}

void BufferingAudioSource::setNextReadPosition(int64_t newPosition) {
    {
        ScopedLock lock(mRingLock);
        mPlayPosition = newPosition;
    }
    if (mReadAheadThread != nullptr) mReadAheadThread->moveToFrontOfQueue(this);
}

int64_t BufferingAudioSource::getNextReadPosition() const {
    const int64_t position = mPlayPosition.load();
    if (mSource->isLooping() && position > 0) {
        const int64_t length = mSource->getTotalLength();
        if (length > 0) return position % length;
    }
    return position;
}

int BufferingAudioSource::useTimeSlice() {
    // A few chunks per call, so that the thread's other tracks take turns rather than wait for
    // this ring to fill; giving way to a caller reading for itself.
    mRefillRequested.store(false, std::memory_order_release);
    int chunks = 0;
    while (chunks < kMaxChunksPerCall && !mCallerReading.load(std::memory_order_acquire) &&
           readNextBufferChunk())
        ++chunks;
    // The caller is reading: look again shortly. More to read: again at once, after the other
    // clients' turns. Full: not due for a while, so that the consumer's request for a refill
    // (moveToFrontOfQueue) wakes the thread at once.
    if (mCallerReading.load(std::memory_order_acquire)) return 1;
    if (chunks == kMaxChunksPerCall) return 0;
    return kIdleMs;
}

bool BufferingAudioSource::readNextBufferChunk() {
    ScopedLock sourceLock(mSourceLock);
    int64_t newStart, newEnd, sectionStart, sectionEnd;
    const int ringSize = mRing.getNumSamples();
    if (ringSize <= kRingGuard) return false;
    {
        ScopedLock lock(mRingLock);
        const bool looping = mSource->isLooping();
        if (looping != mSourceWasLooping) {
            mSourceWasLooping = looping;
            mValidStart = 0;
            mValidEnd = 0;
        }
        newStart = std::max<int64_t>(0, mPlayPosition.load());
        newEnd = newStart + ringSize - kRingGuard;
        sectionStart = sectionEnd = 0;
        const int64_t validStart = mValidStart.load();
        const int64_t validEnd = mValidEnd.load();

        if (newStart < validStart || newStart >= validEnd) {
            // The play position left the held range: start again from it.
            newEnd = std::min(newEnd, newStart + kMaxChunkSamples);
            sectionStart = newStart;
            sectionEnd = newEnd;
            mValidStart = 0;
            mValidEnd = 0;
        } else if (std::abs(newStart - validStart) > kRefillTolerance ||
                   std::abs(newEnd - validEnd) > kRefillTolerance) {
            newEnd = std::min(newEnd, validEnd + kMaxChunkSamples);
            sectionStart = validEnd;
            sectionEnd = newEnd;
            mValidStart = newStart;
            mValidEnd = std::min(validEnd, newEnd);
        }
    }
    if (sectionStart == sectionEnd) return false;

    const int64_t ringStart = sectionStart % ringSize;
    const int64_t ringEnd = sectionEnd % ringSize;
    if (ringStart < ringEnd) {
        readBufferSection(sectionStart, static_cast<int>(sectionEnd - sectionStart),
                          static_cast<int>(ringStart));
    } else {
        const int firstPart = static_cast<int>(ringSize - ringStart);
        readBufferSection(sectionStart, firstPart, static_cast<int>(ringStart));
        readBufferSection(sectionStart + firstPart,
                          static_cast<int>(sectionEnd - sectionStart) - firstPart, 0);
    }
    {
        ScopedLock lock(mRingLock);
        mValidStart = newStart;
        mValidEnd = newEnd;
    }
    mChunkReadEvent.signal();
    return true;
}

void BufferingAudioSource::readBufferSection(int64_t start, int length, int bufferOffset) {
    if (length <= 0) return;
    if (mSource->getNextReadPosition() != start) mSource->setNextReadPosition(start);
    mSource->getNextAudioBlock(AudioSourceChannelInfo(&mRing, bufferOffset, length));
}

}  // namespace Tolvane::Audio
