/*
 * Feeds blocks from a reader at mNextPlayPosition and moves that position on by the samples
 * requested. Without looping it runs on past the end, where the reader decides what comes back;
 * when looping it is wrapped into the reader's length.
 */
#include "Audio/AudioReaderSource.h"

#include <algorithm>

namespace Tolvane::Audio {

AudioReaderSource::AudioReaderSource(AudioReader* reader, bool deleteReaderWhenThisIsDeleted)
    : mReader(reader), mDeleteReader(deleteReaderWhenThisIsDeleted) {}

AudioReaderSource::~AudioReaderSource() {
    if (mDeleteReader) delete mReader;
}

int64_t AudioReaderSource::getNextReadPosition() const {
    const int64_t length = mReader->lengthInSamples;
    // The stored position may lie beyond the length if looping was switched on late.
    if (isLooping() && length > 0) return mNextPlayPosition % length;
    return mNextPlayPosition;
}

void AudioReaderSource::getNextAudioBlock(const AudioSourceChannelInfo& info) {
    if (info.numSamples <= 0) return;
    const int64_t length = mReader->lengthInSamples;

    if (!isLooping() || length <= 0) {
        mReader->read(info.buffer, info.startSample, info.numSamples, mNextPlayPosition, true,
                      true);
        mNextPlayPosition += info.numSamples;
        return;
    }

    // Wrap as often as needed: a loop shorter than the block repeats within it.
    int64_t position = ((mNextPlayPosition % length) + length) % length;
    int done = 0;
    while (done < info.numSamples) {
        // With length 1,000, position 900 and a block of 256, the passes read 100 samples, then
        // 156 from the start.
        const int count =
            static_cast<int>(std::min<int64_t>(info.numSamples - done, length - position));
        mReader->read(info.buffer, info.startSample + done, count, position, true, true);
        done += count;
        position = (position + count) % length;
    }
    mNextPlayPosition = position;
}

}  // namespace Tolvane::Audio
