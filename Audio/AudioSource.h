// The pull interface of every audio stage. A consumer prepares a source with the block size and
// rate it expects, then asks for blocks; releaseResources undoes the preparation.
#pragma once

#include "Audio/AudioSourceChannelInfo.h"

namespace Tolvane::Audio {

class AudioSource {
public:
    virtual ~AudioSource() = default;
    virtual void prepareToPlay(int samplesPerBlockExpected, double sampleRate) = 0;
    virtual void releaseResources() = 0;
    virtual void getNextAudioBlock(const AudioSourceChannelInfo& bufferToFill) = 0;
};

}  // namespace Tolvane::Audio
