// Plays a reader as a positionable source, optionally looping over the reader's whole length.
#pragma once

#include "Audio/AudioReader.h"
#include "Audio/PositionableAudioSource.h"

namespace Tolvane {
namespace Audio {

class AudioReaderSource : public PositionableAudioSource {
public:
    AudioReaderSource(AudioReader* reader, bool deleteReaderWhenThisIsDeleted);
    ~AudioReaderSource() override;

    AudioReaderSource(const AudioReaderSource&) = delete;
    AudioReaderSource& operator=(const AudioReaderSource&) = delete;

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const AudioSourceChannelInfo& info) override;

    void setNextReadPosition(int64_t newPosition) override { nextPlayPosition_ = newPosition; }
    // Inside the loop when looping.
    int64_t getNextReadPosition() const override;
    int64_t getTotalLength() const override { return reader_->lengthInSamples; }
    bool isLooping() const override { return looping_; }
    void setLooping(bool shouldLoop) override { looping_ = shouldLoop; }

    AudioReader* getAudioReader() const noexcept { return reader_; }

private:
    AudioReader* reader_;
    int64_t nextPlayPosition_ = 0;
    bool looping_ = false;
    bool deleteReader_;
};

}  // namespace Audio
}  // namespace Tolvane
