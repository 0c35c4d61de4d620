// An output stream into memory: its own growing block, a caller's block (trimmed to the bytes
// written on flush and destruction), or a fixed caller buffer that refuses writes past its end.
#pragma once

#include "Audio/MemoryBlock.h"
#include "Audio/OutputStream.h"

namespace Tolvane::Audio {

class MemoryOutputStream : public OutputStream {
public:
    explicit MemoryOutputStream(size_t initialSize = 256);
    MemoryOutputStream(MemoryBlock& memoryBlockToWriteTo, bool appendToExistingBlockContent);
    MemoryOutputStream(void* destBuffer, size_t destBufferSize);
    ~MemoryOutputStream() override;

    MemoryOutputStream(const MemoryOutputStream&) = delete;
    MemoryOutputStream& operator=(const MemoryOutputStream&) = delete;

    void flush() override;
    bool setPosition(int64_t newPosition) override;
    int64_t getPosition() override { return static_cast<int64_t>(mPosition); }
    bool write(const void* data, size_t numBytes) override;
    bool writeRepeatedByte(uint8_t byte, size_t numTimesToRepeat) override;
    int64_t writeFromInputStream(InputStream& source, int64_t maxNumBytesToWrite) override;

    // The bytes written; a 0 byte is stored just after them when there is room.
    const void* getData() const noexcept;
    size_t getDataSize() const noexcept { return mSize; }
    MemoryBlock getMemoryBlock() const;
    void reset() noexcept;
    void preallocate(size_t bytesToPreallocate);

private:
    char* prepareToWrite(size_t numBytes);
    void trimExternalBlockSize();

    MemoryBlock* mBlockToUse = nullptr;
    MemoryBlock mInternalBlock;
    void* mExternalData = nullptr;
    size_t mPosition = 0;
    size_t mSize = 0;
    size_t mAvailableSize = 0;
};

OutputStream& operator<<(OutputStream& stream, const MemoryOutputStream& streamToRead);
OutputStream& operator<<(OutputStream& stream, const MemoryBlock& data);

}  // namespace Tolvane::Audio
