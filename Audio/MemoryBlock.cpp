/*
 * Keeps a resizable run of bytes as a heap pointer plus a size, where size 0 goes with a null
 * pointer. Growing and shrinking go through setSize, which keeps the common prefix and may move
 * the memory, so pointers taken earlier can't be relied on afterwards. The copy and bit-range
 * methods never resize: they clip to the block, and reads beyond it give zeros.
 */
#include "Audio/MemoryBlock.h"

#include <algorithm>
#include <cstring>

namespace Tolvane::Audio {

MemoryBlock::MemoryBlock(size_t initialSize, bool initialiseToZero) {
    if (initialSize > 0) {
        mSize = initialSize;
        mData.allocate(initialSize, initialiseToZero);
    }
}

MemoryBlock::MemoryBlock(const void* source, size_t sizeInBytes) {
    if (sizeInBytes > 0) {
        mSize = sizeInBytes;
        mData.allocate(sizeInBytes, false);
        if (source != nullptr) std::memcpy(mData.get(), source, sizeInBytes);
    }
}

MemoryBlock::MemoryBlock(const MemoryBlock& other) : MemoryBlock(other.getData(), other.mSize) {}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : mData(std::move(other.mData)), mSize(other.mSize) {
    // HeapBlock's move has already taken the pointer; the size must follow, or the source would
    // claim bytes it no longer holds.
    other.mSize = 0;
}

MemoryBlock& MemoryBlock::operator=(const MemoryBlock& other) {
    if (this != &other) {
        setSize(other.mSize, false);
        if (mSize > 0) std::memcpy(mData.get(), other.mData.get(), mSize);
    }
    return *this;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
    // The other block leaves with this one's old bytes, which are freed no later than its
    // destruction.
    swapWith(other);
    return *this;
}

bool MemoryBlock::operator==(const MemoryBlock& other) const noexcept {
    return matches(other.mData.get(), other.mSize);
}

bool MemoryBlock::matches(const void* data, size_t dataSize) const noexcept {
    // Two empty blocks match without memcmp, as their pointers are null.
    return mSize == dataSize && (mSize == 0 || std::memcmp(data, mData.get(), mSize) == 0);
}

void MemoryBlock::setSize(size_t newSize, bool initialiseNewSpaceToZero) {
    if (mSize == newSize) return;
    if (newSize == 0) {
        reset();
        return;
    }
    if (mData.get() != nullptr) {
        mData.realloc(newSize);
        if (initialiseNewSpaceToZero && newSize > mSize)
            std::memset(mData.get() + mSize, 0, newSize - mSize);
    } else {
        mData.allocate(newSize, initialiseNewSpaceToZero);
    }
    // Set last: the allocation calls above throw on failure, and the old size then still fits the
    // old memory.
    mSize = newSize;
}

void MemoryBlock::ensureSize(size_t minimumSize, bool initialiseNewSpaceToZero) {
    if (mSize < minimumSize) setSize(minimumSize, initialiseNewSpaceToZero);
}

void MemoryBlock::reset() {
    mData.free();
    mSize = 0;
}

void MemoryBlock::swapWith(MemoryBlock& other) noexcept {
    std::swap(mSize, other.mSize);
    mData.swapWith(other.mData);
}

void MemoryBlock::fillWith(uint8_t value) noexcept {
    if (mSize > 0) std::memset(mData.get(), value, mSize);
}

// The data must lie outside this block, as setSize may move the memory before the copy.
void MemoryBlock::append(const void* data, size_t numBytes) {
    if (numBytes == 0) return;
    const size_t oldSize = mSize;
    setSize(mSize + numBytes);
    std::memcpy(mData.get() + oldSize, data, numBytes);
}

void MemoryBlock::replaceWith(const void* data, size_t numBytes) {
    if (numBytes == 0) return;
    setSize(numBytes);
    std::memcpy(mData.get(), data, numBytes);
}

void MemoryBlock::insert(const void* data, size_t numBytes, size_t insertPosition) {
    if (numBytes == 0) return;
    // A position past the end becomes an append. Inserting 2 bytes at 2 into a block of 6 moves
    // the trailing 4 from offset 2 to 4; those ranges overlap, hence memmove.
    insertPosition = std::min(mSize, insertPosition);
    const size_t trailing = mSize - insertPosition;
    setSize(mSize + numBytes, false);
    if (trailing > 0)
        std::memmove(mData.get() + insertPosition + numBytes, mData.get() + insertPosition,
                     trailing);
    std::memcpy(mData.get() + insertPosition, data, numBytes);
}

void MemoryBlock::removeSection(size_t startByte, size_t numBytesToRemove) {
    if (startByte >= mSize) return;
    // Compared by subtraction, so a huge count can't overflow. With size 10, start 3 and count 4,
    // the 3 bytes at 7 move to 3 and the size becomes 6.
    if (numBytesToRemove >= mSize - startByte) {
        setSize(startByte);
    } else if (numBytesToRemove > 0) {
        std::memmove(mData.get() + startByte, mData.get() + startByte + numBytesToRemove,
                     mSize - (startByte + numBytesToRemove));
        setSize(mSize - numBytesToRemove);
    }
}

void MemoryBlock::copyFrom(const void* source, int destinationOffset, size_t numBytes) noexcept {
    auto* from = static_cast<const char*>(source);
    if (destinationOffset < 0) {
        // Widened first, as negating the lowest int would overflow. Offset -3 with 10 bytes drops
        // the first 3 source bytes and leaves 7 to write at 0.
        const size_t skipped = static_cast<size_t>(-static_cast<int64_t>(destinationOffset));
        if (skipped >= numBytes) return;
        from += skipped;
        numBytes -= skipped;
        destinationOffset = 0;
    }
    const size_t offset = static_cast<size_t>(destinationOffset);
    if (offset >= mSize) return;
    numBytes = std::min(numBytes, mSize - offset);
    if (numBytes > 0) std::memcpy(mData.get() + offset, from, numBytes);
}

// Fills the whole destination, with zeros for positions outside the block: offset -2, 10 bytes and
// a block of 5 give 2 zeros, the 5 bytes, then 3 zeros.
void MemoryBlock::copyTo(void* destination, int offset, size_t numBytes) const noexcept {
    auto* to = static_cast<char*>(destination);
    if (offset < 0) {
        const size_t zeros = std::min(numBytes, static_cast<size_t>(-static_cast<int64_t>(offset)));
        std::memset(to, 0, zeros);
        to += zeros;
        numBytes -= zeros;
        offset = 0;
    }
    const size_t start = static_cast<size_t>(offset);
    const size_t available = start < mSize ? mSize - start : 0;
    const size_t copied = std::min(numBytes, available);
    if (copied > 0) std::memcpy(to, mData.get() + start, copied);
    if (numBytes > copied) std::memset(to + copied, 0, numBytes - copied);
}

int MemoryBlock::getBitRange(size_t bitRangeStart, size_t numBits) const noexcept {
    int result = 0;
    int bitsDone = 0;
    size_t byte = bitRangeStart >> 3;
    size_t offsetInByte = bitRangeStart & 7;
    numBits = std::min<size_t>(numBits, 32);
    while (numBits > 0 && byte < mSize) {
        // Goes no further than the end of this byte; lower bits come first. For 5 bits from bit 6,
        // byte 0 gives 2 under mask 0xC0, then byte 1 gives 3 under mask 0x07, placed 2 bits up.
        const size_t bitsThisTime = std::min(numBits, 8 - offsetInByte);
        const unsigned mask = (0xffu >> (8 - bitsThisTime)) << offsetInByte;
        const unsigned bits = (static_cast<uint8_t>(mData[byte]) & mask) >> offsetInByte;
        result = static_cast<int>(static_cast<unsigned>(result) | (bits << bitsDone));
        bitsDone += static_cast<int>(bitsThisTime);
        numBits -= bitsThisTime;
        ++byte;
        offsetInByte = 0;
    }
    return result;
}

void MemoryBlock::setBitRange(size_t bitRangeStart, size_t numBits, int bitsToSet) noexcept {
    size_t byte = bitRangeStart >> 3;
    size_t offsetInByte = bitRangeStart & 7;
    numBits = std::min<size_t>(numBits, 32);
    unsigned value = static_cast<unsigned>(bitsToSet);
    // Shifting a 32-bit value by 32 is undefined, so a full-width request skips the mask.
    if (numBits < 32) value &= (1u << numBits) - 1u;
    while (numBits > 0 && byte < mSize) {
        const size_t bitsThisTime = std::min(numBits, 8 - offsetInByte);
        const unsigned mask = (0xffu >> (8 - bitsThisTime)) << offsetInByte;
        const unsigned current = static_cast<uint8_t>(mData[byte]);
        mData[byte] = static_cast<char>((current & ~mask) | ((value << offsetInByte) & mask));
        // Drops the bits just written. Writing 22 as 5 bits at bit 6 puts 0x80 into byte 0, and
        // the remaining 5 goes into the low bits of byte 1.
        value >>= bitsThisTime;
        numBits -= bitsThisTime;
        ++byte;
        offsetInByte = 0;
    }
}

}  // namespace Tolvane::Audio
