// A resizable block of bytes: the storage behind memory streams and serialised audio summaries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Audio/HeapBlock.h"

namespace Tolvane::Audio {

class MemoryBlock {
public:
    MemoryBlock() = default;
    MemoryBlock(size_t initialSize, bool initialiseToZero);
    MemoryBlock(const void* source, size_t sizeInBytes);
    MemoryBlock(const MemoryBlock& other);
    MemoryBlock(MemoryBlock&& other) noexcept;
    MemoryBlock& operator=(const MemoryBlock& other);
    MemoryBlock& operator=(MemoryBlock&& other) noexcept;

    bool operator==(const MemoryBlock& other) const noexcept;
    bool operator!=(const MemoryBlock& other) const noexcept { return !operator==(other); }
    bool matches(const void* data, size_t dataSize) const noexcept;

    char* getData() const noexcept { return mData.get(); }
    size_t getSize() const noexcept { return mSize; }
    char& operator[](size_t index) const noexcept { return mData[index]; }

    void setSize(size_t newSize, bool initialiseNewSpaceToZero = false);
    void ensureSize(size_t minimumSize, bool initialiseNewSpaceToZero = false);
    void reset();
    void swapWith(MemoryBlock& other) noexcept;
    void fillWith(uint8_t value) noexcept;

    void append(const void* data, size_t numBytes);
    void replaceWith(const void* data, size_t numBytes);
    void insert(const void* data, size_t numBytes, size_t insertPosition);
    void removeSection(size_t startByte, size_t numBytesToRemove);

    // Copies into the block at offset; a negative offset skips that many source bytes. Bytes
    // that would land past the block's end are not written.
    void copyFrom(const void* source, int destinationOffset, size_t numBytes) noexcept;
    // Copies out of the block from offset; bytes before the start or past the end read as zero.
    void copyTo(void* destination, int offset, size_t numBytes) const noexcept;

    // Bits are counted from the least significant bit of byte 0; both stop at the block's end.
    int getBitRange(size_t bitRangeStart, size_t numBits) const noexcept;
    void setBitRange(size_t bitRangeStart, size_t numBits, int bitsToSet) noexcept;

private:
    HeapBlock<char> mData;
    size_t mSize = 0;
};

}  // namespace Tolvane::Audio
