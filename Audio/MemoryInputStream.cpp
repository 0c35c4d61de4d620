/*
 * Serves reads by copying bytes from mData at a cursor, where mData points either at the caller's
 * memory or at the stream's own mInternalCopy, as the constructors decide. Reads and seeks keep
 * mPosition within 0..mDataSize, so the unsigned subtraction in read cannot wrap.
 */
#include "Audio/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace Tolvane::Audio {

MemoryInputStream::MemoryInputStream(const void* sourceData, size_t sourceDataSize,
                                     bool keepInternalCopy)
    : mData(sourceData), mDataSize(sourceDataSize) {
    if (keepInternalCopy) {
        mInternalCopy = MemoryBlock(sourceData, sourceDataSize);
        mData = mInternalCopy.getData();
    }
}

MemoryInputStream::MemoryInputStream(const MemoryBlock& data, bool keepInternalCopy)
    : MemoryInputStream(data.getData(), data.getSize(), keepInternalCopy) {}

MemoryInputStream::MemoryInputStream(MemoryBlock&& blockToTake)
    : mInternalCopy(std::move(blockToTake)) {
    // Pointer and size come from the member, because the argument has already been moved from.
    mData = mInternalCopy.getData();
    mDataSize = mInternalCopy.getSize();
}

int MemoryInputStream::read(void* destination, int numBytes) {
    if (numBytes <= 0 || mPosition >= mDataSize) return 0;
    const size_t count = std::min(static_cast<size_t>(numBytes), mDataSize - mPosition);
    std::memcpy(destination, static_cast<const char*>(mData) + mPosition, count);
    mPosition += count;
    return static_cast<int>(count);
}

bool MemoryInputStream::setPosition(int64_t newPosition) {
    mPosition =
        static_cast<size_t>(std::clamp<int64_t>(newPosition, 0, static_cast<int64_t>(mDataSize)));
    return true;
}

// Zero and negative counts do nothing; the clamp in setPosition makes a skip of 10 with 4 bytes
// left stop at the end.
void MemoryInputStream::skipNextBytes(int64_t numBytesToSkip) {
    if (numBytesToSkip > 0) setPosition(getPosition() + numBytesToSkip);
}

}  // namespace Tolvane::Audio
