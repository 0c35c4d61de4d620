#include "Audio/AudioReaderSource.h"

#include <algorithm>

namespace Tolvane {
namespace Audio {

AudioReaderSource::AudioReaderSource(AudioReader* reader, bool deleteReaderWhenThisIsDeleted)
    : reader_(reader), deleteReader_(deleteReaderWhenThisIsDeleted) {}

AudioReaderSource::~AudioReaderSource() {
    if (deleteReader_) delete reader_;
}

int64_t AudioReaderSource::getNextReadPosition() const {
    const int64_t length = reader_->lengthInSamples;
    if (isLooping() && length > 0) return nextPlayPosition_ % length;
    return nextPlayPosition_;
}

void AudioReaderSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    if (info.numSamples <= 0) return;
    const int64_t length = reader_->lengthInSamples;

    if (!isLooping() || length <= 0) {
        reader_->read(info.buffer, info.startSample, info.numSamples, nextPlayPosition_, true, true);
        nextPlayPosition_ += info.numSamples;
        return;
    }

    // Wrap as often as needed: a loop shorter than the block repeats within it.
    int64_t position = ((nextPlayPosition_ % length) + length) % length;
    int done = 0;
    while (done < info.numSamples) {
        const int count = static_cast<int>(std::min<int64_t>(info.numSamples - done, length - position));
        reader_->read(info.buffer, info.startSample + done, count, position, true, true);
        done += count;
        position = (position + count) % length;
    }
    nextPlayPosition_ = position;
}

}  // namespace Audio
}  // namespace Tolvane
