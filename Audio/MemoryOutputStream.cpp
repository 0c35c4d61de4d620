#include "Audio/MemoryOutputStream.h"

#include <algorithm>
#include <cstring>

#include "Audio/InputStream.h"

namespace Tolvane {
namespace Audio {

namespace {
// Growth policy: half again while small, then steps of 1 MiB, rounded down to 32 bytes.
constexpr size_t kLinearGrowthThreshold = size_t{2} * 1024 * 1024;
constexpr size_t kLinearGrowthStep = size_t{1024} * 1024;
}  // namespace

MemoryOutputStream::MemoryOutputStream(size_t initialSize) : blockToUse_(&internalBlock_) {
    internalBlock_.setSize(initialSize, false);
}

MemoryOutputStream::MemoryOutputStream(MemoryBlock& memoryBlockToWriteTo, bool appendToExistingBlockContent)
    : blockToUse_(&memoryBlockToWriteTo) {
    if (appendToExistingBlockContent) position_ = size_ = memoryBlockToWriteTo.getSize();
}

MemoryOutputStream::MemoryOutputStream(void* destBuffer, size_t destBufferSize)
    : externalData_(destBuffer), availableSize_(destBufferSize) {}

MemoryOutputStream::~MemoryOutputStream() { trimExternalBlockSize(); }

void MemoryOutputStream::flush() { trimExternalBlockSize(); }

void MemoryOutputStream::trimExternalBlockSize() {
    if (blockToUse_ != nullptr && blockToUse_ != &internalBlock_) blockToUse_->setSize(size_, false);
}

void MemoryOutputStream::preallocate(size_t bytesToPreallocate) {
    if (blockToUse_ != nullptr) blockToUse_->ensureSize(bytesToPreallocate + 1);
}

void MemoryOutputStream::reset() noexcept {
    position_ = 0;
    size_ = 0;
}

char* MemoryOutputStream::prepareToWrite(size_t numBytes) {
    const size_t storageNeeded = position_ + numBytes;
    char* data;
    if (blockToUse_ != nullptr) {
        if (storageNeeded >= blockToUse_->getSize()) {
            const size_t extra = storageNeeded < kLinearGrowthThreshold ? storageNeeded / 2 : kLinearGrowthStep;
            const size_t grown = static_cast<uint32_t>((storageNeeded + extra + 32) & ~size_t{31});
            blockToUse_->ensureSize(grown);
        }
        data = blockToUse_->getData();
    } else {
        if (storageNeeded > availableSize_) return nullptr;
        data = static_cast<char*>(externalData_);
    }
    char* writePointer = data + position_;
    position_ += numBytes;
    size_ = std::max(size_, position_);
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
    if (blockToUse_ == nullptr) {
        if (size_ < availableSize_) static_cast<char*>(externalData_)[size_] = 0;
        return externalData_;
    }
    if (blockToUse_->getSize() > size_) blockToUse_->getData()[size_] = 0;
    return blockToUse_->getData();
}

MemoryBlock MemoryOutputStream::getMemoryBlock() const { return MemoryBlock(getData(), size_); }

bool MemoryOutputStream::setPosition(int64_t newPosition) {
    if (newPosition <= static_cast<int64_t>(size_)) {
        // A negative position stands for "the end".
        position_ = newPosition < 0 ? size_ : static_cast<size_t>(newPosition);
        return true;
    }
    return false;
}

int64_t MemoryOutputStream::writeFromInputStream(InputStream& source, int64_t maxNumBytesToWrite) {
    const int64_t availableData = source.getTotalLength() - source.getPosition();
    if (availableData > 0) {
        if (maxNumBytesToWrite < 0 || availableData < maxNumBytesToWrite) maxNumBytesToWrite = availableData;
        if (blockToUse_ != nullptr) preallocate(blockToUse_->getSize() + static_cast<size_t>(maxNumBytesToWrite));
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

}  // namespace Audio
}  // namespace Tolvane
