// A multi-channel sample buffer held in one allocation: a table of channel pointers (null
// terminated) followed by the channels one after another. isClear records that every sample is
// known to be zero, so silent blocks skip gain, copy and add work; taking a write pointer clears
// the flag.
//
// Channel indexes and sample ranges are the caller's responsibility: every stage keeps them
// inside getNumChannels() and getNumSamples().
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "Audio/HeapBlock.h"

namespace Tolvane {
namespace Audio {

template <typename Type>
class AudioBuffer {
public:
    AudioBuffer() noexcept { channels_ = preallocatedChannelSpace_; }

    AudioBuffer(int numChannels, int numSamples) : numChannels_(numChannels), size_(numSamples) {
        allocateData();
    }

    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    virtual ~AudioBuffer() = default;

    int getNumChannels() const noexcept { return numChannels_; }
    int getNumSamples() const noexcept { return size_; }
    bool hasBeenCleared() const noexcept { return isClear_.load(std::memory_order_acquire); }
    void setNotClear() noexcept { isClear_.store(false, std::memory_order_release); }

    const Type* getReadPointer(int channel, int sampleIndex = 0) const noexcept {
        return channels_[channel] + sampleIndex;
    }
    Type* getWritePointer(int channel, int sampleIndex = 0) noexcept {
        setNotClear();
        return channels_[channel] + sampleIndex;
    }
    Type** getArrayOfWritePointers() noexcept {
        setNotClear();
        return channels_;
    }
    const Type* const* getArrayOfReadPointers() const noexcept { return channels_; }

    void setSize(int newNumChannels, int newNumSamples, bool keepExistingContent = false,
                 bool clearExtraSpace = false, bool avoidReallocating = false) {
        if (newNumChannels == numChannels_ && newNumSamples == size_) return;

        const size_t listBytes = (static_cast<size_t>(newNumChannels + 1) * sizeof(Type*) + 15) & ~size_t{15};
        const size_t samplesPerChannel = (static_cast<size_t>(newNumSamples) + 3) & ~size_t{3};
        const size_t totalBytes = listBytes + static_cast<size_t>(newNumChannels) * samplesPerChannel * sizeof(Type) + 32;
        const bool zeroFill = clearExtraSpace || hasBeenCleared();

        if (keepExistingContent) {
            if (!avoidReallocating || newNumChannels > numChannels_ || newNumSamples > size_) {
                HeapBlock<char> newData;
                newData.allocate(totalBytes, zeroFill);
                Type** newChannels = layOutChannels(newData.get(), listBytes, samplesPerChannel, newNumChannels);
                if (!hasBeenCleared()) {
                    const int channelsToCopy = std::min(numChannels_, newNumChannels);
                    const int samplesToCopy = std::min(size_, newNumSamples);
                    for (int c = 0; c < channelsToCopy; ++c)
                        std::memcpy(newChannels[c], channels_[c], static_cast<size_t>(samplesToCopy) * sizeof(Type));
                }
                allocatedData_.swapWith(newData);
                allocatedBytes_ = totalBytes;
                channels_ = newChannels;
            }
        } else {
            if (avoidReallocating && allocatedBytes_ >= totalBytes) {
                if (zeroFill) allocatedData_.clear(totalBytes);
            } else {
                allocatedBytes_ = totalBytes;
                allocatedData_.allocate(totalBytes, zeroFill);
            }
            channels_ = layOutChannels(allocatedData_.get(), listBytes, samplesPerChannel, newNumChannels);
        }
        channels_[newNumChannels] = nullptr;
        numChannels_ = newNumChannels;
        size_ = newNumSamples;
    }

    void clear() noexcept {
        if (hasBeenCleared()) return;
        for (int c = 0; c < numChannels_; ++c) std::fill(channels_[c], channels_[c] + size_, Type(0));
        isClear_.store(true, std::memory_order_release);
    }

    void clear(int startSample, int numSamples) noexcept {
        if (hasBeenCleared()) return;
        if (startSample == 0 && numSamples == size_) isClear_.store(true, std::memory_order_release);
        for (int c = 0; c < numChannels_; ++c)
            std::fill(channels_[c] + startSample, channels_[c] + startSample + numSamples, Type(0));
    }

    void clear(int channel, int startSample, int numSamples) noexcept {
        if (hasBeenCleared()) return;
        std::fill(channels_[channel] + startSample, channels_[channel] + startSample + numSamples, Type(0));
    }

    void applyGain(int channel, int startSample, int numSamples, Type gain) noexcept {
        if (gain == Type(1) || hasBeenCleared()) return;
        Type* data = channels_[channel] + startSample;
        if (gain == Type(0)) {
            std::fill(data, data + numSamples, Type(0));
        } else {
            for (int i = 0; i < numSamples; ++i) data[i] *= gain;
        }
    }

    void applyGain(int startSample, int numSamples, Type gain) noexcept {
        for (int c = 0; c < numChannels_; ++c) applyGain(c, startSample, numSamples, gain);
    }

    // Sample i gets startGain + i × (endGain − startGain) / numSamples: the last sample is one
    // step short of endGain, which the next block starts from.
    void applyGainRamp(int channel, int startSample, int numSamples, Type startGain, Type endGain) noexcept {
        if (hasBeenCleared() || numSamples <= 0) return;
        if (startGain == endGain) {
            applyGain(channel, startSample, numSamples, startGain);
            return;
        }
        const Type increment = (endGain - startGain) / static_cast<Type>(numSamples);
        Type* data = channels_[channel] + startSample;
        Type gain = startGain;
        for (int i = 0; i < numSamples; ++i) {
            data[i] *= gain;
            gain += increment;
        }
    }

    void addFrom(int destChannel, int destStartSample, const AudioBuffer& source, int sourceChannel,
                 int sourceStartSample, int numSamples, Type gain = Type(1)) noexcept {
        if (gain == Type(0) || numSamples <= 0 || source.hasBeenCleared()) return;
        Type* dest = channels_[destChannel] + destStartSample;
        const Type* from = source.channels_[sourceChannel] + sourceStartSample;
        if (hasBeenCleared()) {
            setNotClear();
            for (int i = 0; i < numSamples; ++i) dest[i] = gain == Type(1) ? from[i] : from[i] * gain;
        } else if (gain == Type(1)) {
            for (int i = 0; i < numSamples; ++i) dest[i] += from[i];
        } else {
            for (int i = 0; i < numSamples; ++i) dest[i] += from[i] * gain;
        }
    }

    void copyFrom(int destChannel, int destStartSample, const AudioBuffer& source, int sourceChannel,
                  int sourceStartSample, int numSamples) noexcept {
        if (numSamples <= 0) return;
        Type* dest = channels_[destChannel] + destStartSample;
        if (source.hasBeenCleared()) {
            if (!hasBeenCleared()) std::fill(dest, dest + numSamples, Type(0));
            return;
        }
        setNotClear();
        std::memmove(dest, source.channels_[sourceChannel] + sourceStartSample,
                     static_cast<size_t>(numSamples) * sizeof(Type));
    }

private:
    static constexpr int kPreallocatedChannels = 32;

    static Type** layOutChannels(char* block, size_t listBytes, size_t samplesPerChannel, int numChannels) noexcept {
        auto** table = reinterpret_cast<Type**>(block);
        auto* samples = reinterpret_cast<Type*>(block + listBytes);
        for (int c = 0; c < numChannels; ++c) table[c] = samples + static_cast<size_t>(c) * samplesPerChannel;
        table[numChannels] = nullptr;
        return table;
    }

    void allocateData() {
        const size_t listBytes = (static_cast<size_t>(numChannels_ + 1) * sizeof(Type*) + 15) & ~size_t{15};
        allocatedBytes_ = listBytes + static_cast<size_t>(numChannels_) * static_cast<size_t>(size_) * sizeof(Type) + 32;
        allocatedData_.allocate(allocatedBytes_, false);
        channels_ = layOutChannels(allocatedData_.get(), listBytes, static_cast<size_t>(size_), numChannels_);
    }

    int numChannels_ = 0;
    int size_ = 0;
    size_t allocatedBytes_ = 0;
    Type** channels_ = nullptr;
    HeapBlock<char> allocatedData_;
    Type* preallocatedChannelSpace_[kPreallocatedChannels] = {};
    std::atomic<bool> isClear_{false};
};

}  // namespace Audio
}  // namespace Tolvane
