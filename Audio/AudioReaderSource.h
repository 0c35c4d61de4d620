// Plays a reader as a positionable source, optionally looping over the reader's whole length.
#pragma once

#include <atomic>

#include "Audio/AudioReader.h"
#include "Audio/PositionableAudioSource.h"

namespace Tolvane::Audio {

class AudioReaderSource : public PositionableAudioSource {
public:
    AudioReaderSource(AudioReader* reader, bool deleteReaderWhenThisIsDeleted);
    ~AudioReaderSource() override;

    AudioReaderSource(const AudioReaderSource&) = delete;
    AudioReaderSource& operator=(const AudioReaderSource&) = delete;

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    void setNextReadPosition(int64_t newPosition) override { mNextPlayPosition = newPosition; }
    // Inside the loop when looping.
    int64_t getNextReadPosition() const override;
    int64_t getTotalLength() const override { return mReader->lengthInSamples; }
    bool isLooping() const override { return mLooping.load(std::memory_order_acquire); }
    // May be called from any thread while the read-ahead thread reads.
    void setLooping(bool shouldLoop) override {
        mLooping.store(shouldLoop, std::memory_order_release);
    }

    AudioReader* getAudioReader() const noexcept { return mReader; }

private:
    AudioReader* mReader;
    int64_t mNextPlayPosition = 0;
    std::atomic<bool> mLooping{false};
    bool mDeleteReader;
};

}  // namespace Tolvane::Audio
