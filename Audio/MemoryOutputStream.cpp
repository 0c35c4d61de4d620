/*
 * Writes bytes at a cursor into a growing block or a fixed buffer; a null mBlockToUse marks the
 * fixed buffer. Both write methods go through prepareToWrite, which finds room, advances mPosition
 * and raises mSize, the furthest byte written so far. A block is usually larger than mSize while
 * writing goes on, so a caller's block has its final size only after flush or destruction.
 */
#include "Audio/MemoryOutputStream.h"

#include <algorithm>
#include <cstring>

#include "Audio/InputStream.h"

namespace Tolvane::Audio {

namespace {
// Growth policy: half again while small, then steps of 1 MiB, rounded down to 32 bytes.
constexpr size_t kLinearGrowthThreshold = size_t{2} * 1024 * 1024;
constexpr size_t kLinearGrowthStep = size_t{1024} * 1024;
}  // namespace

MemoryOutputStream::MemoryOutputStream(size_t initialSize) : mBlockToUse(&mInternalBlock) {
    mInternalBlock.setSize(initialSize, false);
}

MemoryOutputStream::MemoryOutputStream(MemoryBlock& memoryBlockToWriteTo,
                                       bool appendToExistingBlockContent)
    : mBlockToUse(&memoryBlockToWriteTo) {
    // Without appending, both counters stay 0 and writing overwrites the block from its first
    // byte.
    if (appendToExistingBlockContent) mPosition = mSize = memoryBlockToWriteTo.getSize();
}

MemoryOutputStream::MemoryOutputStream(void* destBuffer, size_t destBufferSize)
    : mExternalData(destBuffer), mAvailableSize(destBufferSize) {}

MemoryOutputStream::~MemoryOutputStream() { trimExternalBlockSize(); }

void MemoryOutputStream::flush() { trimExternalBlockSize(); }

void MemoryOutputStream::trimExternalBlockSize() {
    // The internal block keeps its spare capacity; only a caller's block is cut, since its size is
    // how the caller learns the length.
    if (mBlockToUse != nullptr && mBlockToUse != &mInternalBlock)
        mBlockToUse->setSize(mSize, false);
}

void MemoryOutputStream::preallocate(size_t bytesToPreallocate) {
    // The extra byte leaves room for the 0 that getData stores after the content.
    if (mBlockToUse != nullptr) mBlockToUse->ensureSize(bytesToPreallocate + 1);
}

// Storage is kept for reuse; only the counters go back to 0.
void MemoryOutputStream::reset() noexcept {
    mPosition = 0;
    mSize = 0;
}

char* MemoryOutputStream::prepareToWrite(size_t numBytes) {
    const size_t storageNeeded = mPosition + numBytes;
    char* data;
    if (mBlockToUse != nullptr) {
        // Growing even when the need equals the size keeps one byte free for getData's terminator.
        if (storageNeeded >= mBlockToUse->getSize()) {
            // A need of 300 bytes adds 150, then 32 more, and 482 is rounded down to 480.
            const size_t extra =
                storageNeeded < kLinearGrowthThreshold ? storageNeeded / 2 : kLinearGrowthStep;
            const size_t grown = static_cast<uint32_t>((storageNeeded + extra + 32) & ~size_t{31});
            mBlockToUse->ensureSize(grown);
        }
        data = mBlockToUse->getData();
    } else {
        // Refusal comes before the counters change, so a failed write leaves position and size as
        // they were.
        if (storageNeeded > mAvailableSize) return nullptr;
        data = static_cast<char*>(mExternalData);
    }
    char* writePointer = data + mPosition;
    mPosition += numBytes;
    // Rewriting earlier bytes after a seek back must not shorten the content, hence the maximum.
    mSize = std::max(mSize, mPosition);
    return writePointer;
}

bool MemoryOutputStream::write(const void* data, size_t numBytes) {
    if (numBytes == 0) return true;
    char* dest = prepareToWrite(numBytes);
    if (dest == nullptr) return false;
    std::memcpy(dest, data, numBytes);
    return true;
}

bool MemoryOutputStream::writeRepeatedByte(uint8_t byte, size_t numTimesToRepeat) {
    if (numTimesToRepeat == 0) return true;
    char* dest = prepareToWrite(numTimesToRepeat);
    if (dest == nullptr) return false;
    std::memset(dest, byte, numTimesToRepeat);
    return true;
}

const void* MemoryOutputStream::getData() const noexcept {
    if (mBlockToUse == nullptr) {
        if (mSize < mAvailableSize) static_cast<char*>(mExternalData)[mSize] = 0;
        return mExternalData;
    }
    if (mBlockToUse->getSize() > mSize) mBlockToUse->getData()[mSize] = 0;
    return mBlockToUse->getData();
}

MemoryBlock MemoryOutputStream::getMemoryBlock() const { return MemoryBlock(getData(), mSize); }

// Seeking beyond mSize is refused and leaves the position alone, so no unwritten gap can arise.
bool MemoryOutputStream::setPosition(int64_t newPosition) {
    if (newPosition <= static_cast<int64_t>(mSize)) {
        // A negative position stands for "the end".
        mPosition = newPosition < 0 ? mSize : static_cast<size_t>(newPosition);
        return true;
    }
    return false;
}

int64_t MemoryOutputStream::writeFromInputStream(InputStream& source, int64_t maxNumBytesToWrite) {
    const int64_t availableData = source.getTotalLength() - source.getPosition();
    if (availableData > 0) {
        // The limit is cut to what the source has left, so that the preallocation below is not
        // sized from a huge or negative limit.
        if (maxNumBytesToWrite < 0 || availableData < maxNumBytesToWrite)
            maxNumBytesToWrite = availableData;
        if (mBlockToUse != nullptr)
            preallocate(mBlockToUse->getSize() + static_cast<size_t>(maxNumBytesToWrite));
    }
    return OutputStream::writeFromInputStream(source, maxNumBytesToWrite);
}

OutputStream& operator<<(OutputStream& stream, const MemoryOutputStream& streamToRead) {
    const size_t dataSize = streamToRead.getDataSize();
    if (dataSize > 0) stream.write(streamToRead.getData(), dataSize);
    return stream;
}

OutputStream& operator<<(OutputStream& stream, const MemoryBlock& data) {
    if (data.getSize() > 0) stream.write(data.getData(), data.getSize());
    return stream;
}

}  // namespace Tolvane::Audio
