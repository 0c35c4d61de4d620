#include "Audio/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace Tolvane {
namespace Audio {

MemoryInputStream::MemoryInputStream(const void* sourceData, size_t sourceDataSize, bool keepInternalCopy)
    : data_(sourceData), dataSize_(sourceDataSize) {
    if (keepInternalCopy) {
        internalCopy_ = MemoryBlock(sourceData, sourceDataSize);
        data_ = internalCopy_.getData();
    }
}

MemoryInputStream::MemoryInputStream(const MemoryBlock& data, bool keepInternalCopy)
    : MemoryInputStream(data.getData(), data.getSize(), keepInternalCopy) {}

MemoryInputStream::MemoryInputStream(MemoryBlock&& blockToTake) : internalCopy_(std::move(blockToTake)) {
    data_ = internalCopy_.getData();
    dataSize_ = internalCopy_.getSize();
}

int MemoryInputStream::read(void* destination, int numBytes) {
    if (numBytes <= 0 || position_ >= dataSize_) return 0;
    const size_t count = std::min(static_cast<size_t>(numBytes), dataSize_ - position_);
    std::memcpy(destination, static_cast<const char*>(data_) + position_, count);
    position_ += count;
    return static_cast<int>(count);
}

bool MemoryInputStream::setPosition(int64_t newPosition) {
    position_ = static_cast<size_t>(std::clamp<int64_t>(newPosition, 0, static_cast<int64_t>(dataSize_)));
    return true;
}

void MemoryInputStream::skipNextBytes(int64_t numBytesToSkip) {
    if (numBytesToSkip > 0) setPosition(getPosition() + numBytesToSkip);
}

}  // namespace Audio
}  // namespace Tolvane
