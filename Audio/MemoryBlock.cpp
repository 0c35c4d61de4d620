#include "Audio/MemoryBlock.h"

#include <algorithm>
#include <cstring>

namespace Tolvane {
namespace Audio {

MemoryBlock::MemoryBlock(size_t initialSize, bool initialiseToZero) {
    if (initialSize > 0) {
        size_ = initialSize;
        data_.allocate(initialSize, initialiseToZero);
    }
}

MemoryBlock::MemoryBlock(const void* source, size_t sizeInBytes) {
    if (sizeInBytes > 0) {
        size_ = sizeInBytes;
        data_.allocate(sizeInBytes, false);
        if (source != nullptr) std::memcpy(data_.get(), source, sizeInBytes);
    }
}

MemoryBlock::MemoryBlock(const MemoryBlock& other) : MemoryBlock(other.getData(), other.size_) {}

MemoryBlock::MemoryBlock(MemoryBlock&& other) noexcept
    : data_(std::move(other.data_)), size_(other.size_) {
    other.size_ = 0;
}

MemoryBlock& MemoryBlock::operator=(const MemoryBlock& other) {
    if (this != &other) {
        setSize(other.size_, false);
        if (size_ > 0) std::memcpy(data_.get(), other.data_.get(), size_);
    }
    return *this;
}

MemoryBlock& MemoryBlock::operator=(MemoryBlock&& other) noexcept {
    swapWith(other);
    return *this;
}

bool MemoryBlock::operator==(const MemoryBlock& other) const noexcept {
    return matches(other.data_.get(), other.size_);
}

bool MemoryBlock::matches(const void* data, size_t dataSize) const noexcept {
    return size_ == dataSize && (size_ == 0 || std::memcmp(data, data_.get(), size_) == 0);
}

void MemoryBlock::setSize(size_t newSize, bool initialiseNewSpaceToZero) {
    if (size_ == newSize) return;
    if (newSize == 0) {
        reset();
        return;
    }
    if (data_.get() != nullptr) {
        data_.realloc(newSize);
        if (initialiseNewSpaceToZero && newSize > size_)
            std::memset(data_.get() + size_, 0, newSize - size_);
    } else {
        data_.allocate(newSize, initialiseNewSpaceToZero);
    }
    size_ = newSize;
}

void MemoryBlock::ensureSize(size_t minimumSize, bool initialiseNewSpaceToZero) {
    if (size_ < minimumSize) setSize(minimumSize, initialiseNewSpaceToZero);
}

void MemoryBlock::reset() {
    data_.free();
    size_ = 0;
}

void MemoryBlock::swapWith(MemoryBlock& other) noexcept {
    std::swap(size_, other.size_);
    data_.swapWith(other.data_);
}

void MemoryBlock::fillWith(uint8_t value) noexcept {
    if (size_ > 0) std::memset(data_.get(), value, size_);
}

void MemoryBlock::append(const void* data, size_t numBytes) {
    if (numBytes == 0) return;
    const size_t oldSize = size_;
    setSize(size_ + numBytes);
    std::memcpy(data_.get() + oldSize, data, numBytes);
}

void MemoryBlock::replaceWith(const void* data, size_t numBytes) {
    if (numBytes == 0) return;
    setSize(numBytes);
    std::memcpy(data_.get(), data, numBytes);
}

void MemoryBlock::insert(const void* data, size_t numBytes, size_t insertPosition) {
    if (numBytes == 0) return;
    insertPosition = std::min(size_, insertPosition);
    const size_t trailing = size_ - insertPosition;
    setSize(size_ + numBytes, false);
    if (trailing > 0)
        std::memmove(data_.get() + insertPosition + numBytes, data_.get() + insertPosition, trailing);
    std::memcpy(data_.get() + insertPosition, data, numBytes);
}

void MemoryBlock::removeSection(size_t startByte, size_t numBytesToRemove) {
    if (startByte >= size_) return;
    if (numBytesToRemove >= size_ - startByte) {
        setSize(startByte);
    } else if (numBytesToRemove > 0) {
        std::memmove(data_.get() + startByte, data_.get() + startByte + numBytesToRemove,
                     size_ - (startByte + numBytesToRemove));
        setSize(size_ - numBytesToRemove);
    }
}

void MemoryBlock::copyFrom(const void* source, int destinationOffset, size_t numBytes) noexcept {
    auto* from = static_cast<const char*>(source);
    if (destinationOffset < 0) {
        const size_t skipped = static_cast<size_t>(-static_cast<int64_t>(destinationOffset));
        if (skipped >= numBytes) return;
        from += skipped;
        numBytes -= skipped;
        destinationOffset = 0;
    }
    const size_t offset = static_cast<size_t>(destinationOffset);
    if (offset >= size_) return;
    numBytes = std::min(numBytes, size_ - offset);
    if (numBytes > 0) std::memcpy(data_.get() + offset, from, numBytes);
}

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
    const size_t available = start < size_ ? size_ - start : 0;
    const size_t copied = std::min(numBytes, available);
    if (copied > 0) std::memcpy(to, data_.get() + start, copied);
    if (numBytes > copied) std::memset(to + copied, 0, numBytes - copied);
}

int MemoryBlock::getBitRange(size_t bitRangeStart, size_t numBits) const noexcept {
    int result = 0;
    int bitsDone = 0;
    size_t byte = bitRangeStart >> 3;
    size_t offsetInByte = bitRangeStart & 7;
    numBits = std::min<size_t>(numBits, 32);
    while (numBits > 0 && byte < size_) {
        const size_t bitsThisTime = std::min(numBits, 8 - offsetInByte);
        const unsigned mask = (0xffu >> (8 - bitsThisTime)) << offsetInByte;
        const unsigned bits = (static_cast<uint8_t>(data_[byte]) & mask) >> offsetInByte;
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
    if (numBits < 32) value &= (1u << numBits) - 1u;
    while (numBits > 0 && byte < size_) {
        const size_t bitsThisTime = std::min(numBits, 8 - offsetInByte);
        const unsigned mask = (0xffu >> (8 - bitsThisTime)) << offsetInByte;
        const unsigned current = static_cast<uint8_t>(data_[byte]);
        data_[byte] = static_cast<char>((current & ~mask) | ((value << offsetInByte) & mask));
        value >>= bitsThisTime;
        numBits -= bitsThisTime;
        ++byte;
        offsetInByte = 0;
    }
}

}  // namespace Audio
}  // namespace Tolvane
