// Abstract byte source with little-endian number decoding. Numbers: short 2 bytes, int 4,
// int64 8, float and double as their bit patterns, bool one byte. A compressed int is one header
// byte (low 7 bits: count of value bytes 0..4, top bit: negative) followed by the magnitude's
// low-order bytes, least significant first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tolvane::Audio {

class MemoryBlock;

class InputStream {
public:
    virtual ~InputStream() = default;

    // Total length in bytes, or negative when the stream cannot tell.
    virtual int64_t getTotalLength() = 0;
    virtual bool isExhausted() = 0;
    // Reads up to numBytes; returns the count read (0 at the end, negative on error).
    virtual int read(void* destination, int numBytes) = 0;
    // Reads in chunks until numBytes, the end or an error.
    int64_t read(void* destination, size_t numBytes);

    virtual char readByte();
    virtual bool readBool();
    virtual short readShort();
    virtual int readInt();
    virtual int64_t readInt64();
    virtual float readFloat();
    virtual double readDouble();
    virtual int readCompressedInt();
    // Appends up to maxNumBytesToRead bytes (negative: all) to the block; returns the count.
    virtual size_t readIntoMemoryBlock(MemoryBlock& destBlock, int64_t maxNumBytesToRead = -1);
    virtual int64_t getPosition() = 0;
    virtual bool setPosition(int64_t newPosition) = 0;
    virtual void skipNextBytes(int64_t numBytesToSkip);

    int64_t getNumBytesRemaining();
};

}  // namespace Tolvane::Audio
