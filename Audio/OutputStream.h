// Abstract byte sink with the little-endian number encodings of InputStream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tolvane::Audio {

class InputStream;

class OutputStream {
public:
    virtual ~OutputStream() = default;

    virtual void flush() = 0;
    virtual bool setPosition(int64_t newPosition) = 0;
    virtual int64_t getPosition() = 0;
    virtual bool write(const void* data, size_t numBytes) = 0;

    virtual bool writeByte(char byte);
    virtual bool writeBool(bool value);
    virtual bool writeShort(short value);
    virtual bool writeInt(int value);
    virtual bool writeInt64(int64_t value);
    virtual bool writeFloat(float value);
    virtual bool writeDouble(double value);
    // Writes the byte n times, stopping at the first failure; true when all were written.
    virtual bool writeRepeatedByte(uint8_t byte, size_t numTimesToRepeat);
    virtual bool writeCompressedInt(int value);
    // Copies up to maxNumBytesToWrite bytes (negative: no limit); returns the count copied.
    virtual int64_t writeFromInputStream(InputStream& source, int64_t maxNumBytesToWrite);
};

}  // namespace Tolvane::Audio
