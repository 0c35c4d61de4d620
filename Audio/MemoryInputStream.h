// An input stream over bytes in memory, either the caller's (which must outlive the stream) or
// the stream's own copy.
#pragma once

#include "Audio/InputStream.h"
#include "Audio/MemoryBlock.h"

namespace Tolvane {
namespace Audio {

class MemoryInputStream : public InputStream {
public:
    MemoryInputStream(const void* sourceData, size_t sourceDataSize, bool keepInternalCopy);
    MemoryInputStream(const MemoryBlock& data, bool keepInternalCopy);
    explicit MemoryInputStream(MemoryBlock&& blockToTake);

    using InputStream::read;
    int64_t getTotalLength() override { return static_cast<int64_t>(dataSize_); }
    bool isExhausted() override { return position_ >= dataSize_; }
    int read(void* destination, int numBytes) override;
    int64_t getPosition() override { return static_cast<int64_t>(position_); }
    bool setPosition(int64_t newPosition) override;
    void skipNextBytes(int64_t numBytesToSkip) override;

    const void* getData() const noexcept { return data_; }
    size_t getDataSize() const noexcept { return dataSize_; }

private:
    const void* data_;
    size_t dataSize_;
    size_t position_ = 0;
    MemoryBlock internalCopy_;
};

}  // namespace Audio
}  // namespace Tolvane
