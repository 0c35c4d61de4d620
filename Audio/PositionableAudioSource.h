// An audio source with a read position, a length (in samples at its own rate) and looping.
#pragma once

#include <cstdint>

#include "Audio/AudioSource.h"

namespace Tolvane::Audio {

class PositionableAudioSource : public AudioSource {
public:
    virtual void setNextReadPosition(int64_t newPosition) = 0;
    virtual int64_t getNextReadPosition() const = 0;
    virtual int64_t getTotalLength() const = 0;
    virtual bool isLooping() const = 0;
    virtual void setLooping(bool) {}
};

}  // namespace Tolvane::Audio
