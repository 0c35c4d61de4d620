// An input stream over bytes in memory, either the caller's (which must outlive the stream) or
// the stream's own copy.
#pragma once

#include "Audio/InputStream.h"
#include "Audio/MemoryBlock.h"

namespace Tolvane::Audio {

class MemoryInputStream : public InputStream {
public:
    MemoryInputStream(const void* sourceData, size_t sourceDataSize, bool keepInternalCopy);
    MemoryInputStream(const MemoryBlock& data, bool keepInternalCopy);
    explicit MemoryInputStream(MemoryBlock&& blockToTake);

    using InputStream::read;
    int64_t getTotalLength() override { return static_cast<int64_t>(mDataSize); }
    bool isExhausted() override { return mPosition >= mDataSize; }
    int read(void* destination, int numBytes) override;
    int64_t getPosition() override { return static_cast<int64_t>(mPosition); }
    bool setPosition(int64_t newPosition) override;
    void skipNextBytes(int64_t numBytesToSkip) override;

    const void* getData() const noexcept { return mData; }
    size_t getDataSize() const noexcept { return mDataSize; }

private:
    const void* mData;
    size_t mDataSize;
    size_t mPosition = 0;
    MemoryBlock mInternalCopy;
};

}  // namespace Tolvane::Audio
