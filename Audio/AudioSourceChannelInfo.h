// One block request: fill numSamples samples of every channel of buffer from startSample.
#pragma once

#include "Audio/AudioBuffer.h"

namespace Tolvane::Audio {

struct AudioSourceChannelInfo {
    AudioSourceChannelInfo() noexcept = default;
    AudioSourceChannelInfo(AudioBuffer<float>* bufferToUse, int start, int count) noexcept
        : buffer(bufferToUse), startSample(start), numSamples(count) {}

    void clearActiveBufferRegion() const noexcept {
        if (buffer != nullptr) buffer->clear(startSample, numSamples);
    }

    AudioBuffer<float>* buffer = nullptr;
    int startSample = 0;
    int numSamples = 0;
};

}  // namespace Tolvane::Audio
