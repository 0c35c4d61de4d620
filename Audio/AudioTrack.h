// One track record of the track manager: the description plus its processing chain. Copies share
// the chain pointers without owning them; the manager deletes them when the track is removed.
#pragma once

#include <array>
#include <vector>

#include "Audio/AudioTrackInfo.h"

namespace Tolvane::Audio {

class AudioTransportSource;
class AudioReaderSource;
class AudioSubsectionReader;

struct AudioTrack : AudioTrackInfo {
    // Timeline ranges with a fixed gain: {start second, end second, volume}, in the order added.
    using VolumeRange = std::array<float, 3>;

    AudioTransportSource* transport = nullptr;          // owned by the manager's mixer
    AudioReaderSource* readerSource = nullptr;          // owned by the record
    AudioSubsectionReader* subsectionReader = nullptr;  // owned by the reader source
    std::vector<VolumeRange> volumeRanges;
    bool needsSeek = true;
};

}  // namespace Tolvane::Audio
