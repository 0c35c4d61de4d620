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

namespace Tolvane::Audio {

// The getters hand out pointers into the block itself, so a setSize call that changes the size can
// leave them dangling; fetch them again afterwards. Type has to be plain data, because samples are
// moved with memcpy and memmove and are not constructed one by one.
template <typename Type>
class AudioBuffer {
public:
    // Points at the member table, whose entries are all null, so that a buffer without channels
    // still has a valid, null-terminated channel array.
    AudioBuffer() noexcept { mChannels = mPreallocatedChannelSpace; }

    // No zero fill is requested and the clear flag starts false, so a caller that needs silence
    // has to call clear() first.
    AudioBuffer(int numChannels, int numSamples) : mNumChannels(numChannels), mSize(numSamples) {
        allocateData();
    }

    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    virtual ~AudioBuffer() = default;

    int getNumChannels() const noexcept { return mNumChannels; }
    int getNumSamples() const noexcept { return mSize; }
    bool hasBeenCleared() const noexcept { return mIsClear.load(std::memory_order_acquire); }
    void setNotClear() noexcept { mIsClear.store(false, std::memory_order_release); }

    const Type* getReadPointer(int channel, int sampleIndex = 0) const noexcept {
        return mChannels[channel] + sampleIndex;
    }
    // The flag drops here, not when samples are written. Writing through a pointer kept from
    // before a clear() would leave sound in a buffer still flagged as zero, and gain, copy and add
    // would skip it, so take a fresh pointer after each clear().
    Type* getWritePointer(int channel, int sampleIndex = 0) noexcept {
        setNotClear();
        return mChannels[channel] + sampleIndex;
    }
    Type** getArrayOfWritePointers() noexcept {
        setNotClear();
        return mChannels;
    }
    const Type* const* getArrayOfReadPointers() const noexcept { return mChannels; }

    // Keeping content copies the common part into a fresh block or, with avoidReallocating and no
    // dimension growing, only lowers the counts. Otherwise the current block is laid out anew if
    // it is allowed and large enough, or else replaced. No route changes the clear flag, so its
    // promise has to hold for the new memory too.
    void setSize(int newNumChannels, int newNumSamples, bool keepExistingContent = false,
                 bool clearExtraSpace = false, bool avoidReallocating = false) {
        if (newNumChannels == mNumChannels && newNumSamples == mSize) return;

        // Rounds the table, null entry included, up to a multiple of 16 bytes, so that the samples
        // start at such an offset: with 8-byte pointers, two channels need 24 bytes and get 32.
        const size_t listBytes =
            (static_cast<size_t>(newNumChannels + 1) * sizeof(Type*) + 15) & ~size_t{15};
        // Pads each channel to a multiple of four samples: 441 take the room of 444, while
        // getNumSamples() still reports 441.
        const size_t samplesPerChannel = (static_cast<size_t>(newNumSamples) + 3) & ~size_t{3};
        const size_t totalBytes =
            listBytes + static_cast<size_t>(newNumChannels) * samplesPerChannel * sizeof(Type) + 32;
        // A buffer flagged clear stays flagged after the resize, so its memory must be zero even
        // if the caller did not ask for that.
        const bool zeroFill = clearExtraSpace || hasBeenCleared();

        if (keepExistingContent) {
            // Shrinking in place leaves the remaining channel pointers as they are. Growth in
            // either direction takes a new block, even if the old one has spare bytes, because the
            // channels would move within it.
            if (!avoidReallocating || newNumChannels > mNumChannels || newNumSamples > mSize) {
                HeapBlock<char> newData;
                newData.allocate(totalBytes, zeroFill);
                Type** newChannels =
                    layOutChannels(newData.get(), listBytes, samplesPerChannel, newNumChannels);
                // A clear buffer has only zeros to carry over, and the new block was requested
                // zero-filled.
                if (!hasBeenCleared()) {
                    const int channelsToCopy = std::min(mNumChannels, newNumChannels);
                    const int samplesToCopy = std::min(mSize, newNumSamples);
                    for (int c = 0; c < channelsToCopy; ++c)
                        std::memcpy(newChannels[c], mChannels[c],
                                    static_cast<size_t>(samplesToCopy) * sizeof(Type));
                }
                // The swap must follow the copy, which still reads the old block. newChannels
                // already points into the block that becomes the member.
                mAllocatedData.swapWith(newData);
                mAllocatedBytes = totalBytes;
                mChannels = newChannels;
            }
        } else {
            // Compares with the bytes allocated, not with the current dimensions, so a buffer that
            // was shrunk can grow back without a new allocation.
            if (avoidReallocating && mAllocatedBytes >= totalBytes) {
                if (zeroFill) mAllocatedData.clear(totalBytes);
            } else {
                mAllocatedBytes = totalBytes;
                mAllocatedData.allocate(totalBytes, zeroFill);
            }
            mChannels =
                layOutChannels(mAllocatedData.get(), listBytes, samplesPerChannel, newNumChannels);
        }
        // Needed after an in-place shrink, which skipped layOutChannels: going from 4 channels to
        // 2 puts the end mark into entry 2.
        mChannels[newNumChannels] = nullptr;
        mNumChannels = newNumChannels;
        mSize = newNumSamples;
    }

    void clear() noexcept {
        if (hasBeenCleared()) return;
        for (int c = 0; c < mNumChannels; ++c)
            std::fill(mChannels[c], mChannels[c] + mSize, Type(0));
        mIsClear.store(true, std::memory_order_release);
    }

    void clear(int startSample, int numSamples) noexcept {
        if (hasBeenCleared()) return;
        // Only a range that covers the whole buffer may raise the flag; after a partial clear the
        // other samples are still unknown.
        if (startSample == 0 && numSamples == mSize)
            mIsClear.store(true, std::memory_order_release);
        for (int c = 0; c < mNumChannels; ++c)
            std::fill(mChannels[c] + startSample, mChannels[c] + startSample + numSamples, Type(0));
    }

    // Leaves the flag alone even for a full-length range, since the other channels may hold sound.
    void clear(int channel, int startSample, int numSamples) noexcept {
        if (hasBeenCleared()) return;
        std::fill(mChannels[channel] + startSample, mChannels[channel] + startSample + numSamples,
                  Type(0));
    }

    void applyGain(int channel, int startSample, int numSamples, Type gain) noexcept {
        if (gain == Type(1) || hasBeenCleared()) return;
        Type* data = mChannels[channel] + startSample;
        // Storing zeros also removes infinities and NaNs, which a multiplication by 0 would turn
        // into or keep as NaN.
        if (gain == Type(0)) {
            std::fill(data, data + numSamples, Type(0));
        } else {
            multiply(data, numSamples, gain);
        }
    }

    void applyGain(int startSample, int numSamples, Type gain) noexcept {
        for (int c = 0; c < mNumChannels; ++c) applyGain(c, startSample, numSamples, gain);
    }

    // Sample i gets startGain + i × (endGain − startGain) / numSamples: the last sample is one
    // step short of endGain, which the next block starts from.
    void applyGainRamp(int channel, int startSample, int numSamples, Type startGain,
                       Type endGain) noexcept {
        if (hasBeenCleared() || numSamples <= 0) return;
        if (startGain == endGain) {
            applyGain(channel, startSample, numSamples, startGain);
            return;
        }
        // A ramp from 0 to 1 over 4 samples has a step of 0.25 and gives the gains 0, 0.25, 0.5
        // and 0.75.
        const Type increment = (endGain - startGain) / static_cast<Type>(numSamples);
        Type* data = mChannels[channel] + startSample;
        Type gain = startGain;
        for (int i = 0; i < numSamples; ++i) {
            data[i] *= gain;
            gain += increment;
        }
    }

    // The same ramp on every channel, the gains worked out once for all of them.
    void applyGainRamp(int startSample, int numSamples, Type startGain, Type endGain) noexcept {
        if (hasBeenCleared() || numSamples <= 0) return;
        if (startGain == endGain) {
            for (int c = 0; c < mNumChannels; ++c) applyGain(c, startSample, numSamples, startGain);
            return;
        }
        const Type increment = (endGain - startGain) / static_cast<Type>(numSamples);
        Type gains[kRampChunk];
        Type gain = startGain;
        // The running gain carries over from chunk to chunk, so 600 samples are done as 256, 256
        // and 88 without a jump in the ramp.
        for (int done = 0; done < numSamples; done += kRampChunk) {
            const int count = std::min(kRampChunk, numSamples - done);
            for (int i = 0; i < count; ++i) {
                gains[i] = gain;
                gain += increment;
            }
            for (int c = 0; c < mNumChannels; ++c)
                multiply(mChannels[c] + startSample + done, gains, count);
        }
    }

    void addFrom(int destChannel, int destStartSample, const AudioBuffer& source, int sourceChannel,
                 int sourceStartSample, int numSamples, Type gain = Type(1)) noexcept {
        if (gain == Type(0) || numSamples <= 0 || source.hasBeenCleared()) return;
        Type* dest = mChannels[destChannel] + destStartSample;
        const Type* from = source.mChannels[sourceChannel] + sourceStartSample;
        // The flag says the destination is all zeros, so adding comes down to storing. Samples
        // outside the range are zero in memory too, which is why the flag can drop without filling
        // them.
        if (hasBeenCleared()) {
            setNotClear();
            for (int i = 0; i < numSamples; ++i)
                dest[i] = gain == Type(1) ? from[i] : from[i] * gain;
        } else if (gain == Type(1) && (from + numSamples <= dest || dest + numSamples <= from)) {
            // add() promises the compiler that its ranges do not alias, so it is used only when
            // one range ends at or before the start of the other. Overlapping ranges take the
            // plain loops.
            add(dest, from, numSamples);
        } else if (gain == Type(1)) {
            for (int i = 0; i < numSamples; ++i) dest[i] += from[i];
        } else {
            for (int i = 0; i < numSamples; ++i) dest[i] += from[i] * gain;
        }
    }

    void copyFrom(int destChannel, int destStartSample, const AudioBuffer& source,
                  int sourceChannel, int sourceStartSample, int numSamples) noexcept {
        if (numSamples <= 0) return;
        Type* dest = mChannels[destChannel] + destStartSample;
        if (source.hasBeenCleared()) {
            // A destination that is already clear needs no work and keeps its flag.
            if (!hasBeenCleared()) std::fill(dest, dest + numSamples, Type(0));
            return;
        }
        setNotClear();
        // Source and destination may be overlapping parts of the same channel, which memcpy would
        // not allow.
        std::memmove(dest, source.mChannels[sourceChannel] + sourceStartSample,
                     static_cast<size_t>(numSamples) * sizeof(Type));
    }

private:
    static constexpr int kPreallocatedChannels = 32;
    // Gains of a ramp worked out at a time.
    static constexpr int kRampChunk = 256;

    // The loops below are split into a part whose length is a multiple of four and a rest, with
    // no aliasing, so that the compiler turns the first part into vector instructions at -O2.
    // Each sample gets the same single operation as a plain loop: the results are the same.
    static void multiply(Type* __restrict data, int numSamples, Type gain) noexcept {
        // Dropping the two low bits rounds down to a multiple of four: 10 samples split into 8 and
        // 2.
        const int whole = numSamples & ~3;
        for (int i = 0; i < whole; ++i) data[i] *= gain;
        for (int i = whole; i < numSamples; ++i) data[i] *= gain;
    }
    static void multiply(Type* __restrict data, const Type* __restrict gains,
                         int numSamples) noexcept {
        const int whole = numSamples & ~3;
        for (int i = 0; i < whole; ++i) data[i] *= gains[i];
        for (int i = whole; i < numSamples; ++i) data[i] *= gains[i];
    }
    static void add(Type* __restrict dest, const Type* __restrict from, int numSamples) noexcept {
        const int whole = numSamples & ~3;
        for (int i = 0; i < whole; ++i) dest[i] += from[i];
        for (int i = whole; i < numSamples; ++i) dest[i] += from[i];
    }

    // The first listBytes of the block must have room for numChannels + 1 pointers. Channel c
    // starts c × samplesPerChannel samples after them, so with 444 per channel, channel 1 starts
    // at sample 444.
    static Type** layOutChannels(char* block, size_t listBytes, size_t samplesPerChannel,
                                 int numChannels) noexcept {
        auto** table = reinterpret_cast<Type**>(block);
        auto* samples = reinterpret_cast<Type*>(block + listBytes);
        for (int c = 0; c < numChannels; ++c)
            table[c] = samples + static_cast<size_t>(c) * samplesPerChannel;
        table[numChannels] = nullptr;
        return table;
    }

    // Reads the dimensions from the members, so they must be set first. Unlike setSize, it packs
    // the channels without padding them to four samples.
    void allocateData() {
        const size_t listBytes =
            (static_cast<size_t>(mNumChannels + 1) * sizeof(Type*) + 15) & ~size_t{15};
        mAllocatedBytes =
            listBytes +
            static_cast<size_t>(mNumChannels) * static_cast<size_t>(mSize) * sizeof(Type) + 32;
        mAllocatedData.allocate(mAllocatedBytes, false);
        mChannels = layOutChannels(mAllocatedData.get(), listBytes, static_cast<size_t>(mSize),
                                   mNumChannels);
    }

    int mNumChannels = 0;
    int mSize = 0;
    // May exceed what the current dimensions need once the buffer has shrunk.
    size_t mAllocatedBytes = 0;
    Type** mChannels = nullptr;
    HeapBlock<char> mAllocatedData;
    // Serves as the channel table only until the first allocation replaces mChannels.
    Type* mPreallocatedChannelSpace[kPreallocatedChannels] = {};
    std::atomic<bool> mIsClear{false};
};

}  // namespace Tolvane::Audio
