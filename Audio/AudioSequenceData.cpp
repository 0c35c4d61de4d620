/*
 * Decides whether a sequence has anything to play, taking a missing format from the first file.
 */
#include "Audio/AudioSequenceData.h"

#include "Audio/AudioFileReader.h"

namespace Tolvane::Audio {

bool AudioSequenceData::isValid() {
    if (items.empty()) return false;
    double total = 0;
    for (const AudioData& item : items) total += item.duration;
    if (total == 0) return false;
    if (sampleRate >= 1 && numChannels > 0) return true;

    // The first item's file sets the format even when its own duration is 0.
    AudioFileReader first(items.front().path);
    if (!first.valid()) return false;
    sampleRate = static_cast<int64_t>(first.sampleRate);
    numChannels = first.numChannels;
    return true;
}

}  // namespace Tolvane::Audio
