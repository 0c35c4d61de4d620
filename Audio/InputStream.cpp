/*
 * Builds the stream's default operations on top of the virtual read that counts in int. The
 * integer readers ask for a fixed count of bytes and assemble them by shifts, so results don't
 * depend on the host's byte order; the float readers take an integer and copy its bits. A number
 * whose bytes come up short reads as zero, which a caller can't tell from a stored zero.
 */
#include "Audio/InputStream.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Audio/MemoryBlock.h"
#include "Audio/MemoryOutputStream.h"

namespace Tolvane::Audio {

namespace {
// Largest single request handed to the virtual read, which counts in int.
constexpr size_t kMaxReadChunk = size_t{7} << 28;
constexpr int kSkipChunk = 16384;

template <typename T>
T fromLittleEndian(const uint8_t* bytes) {
    uint64_t value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    T result;
    if constexpr (sizeof(T) == 8) {
        std::memcpy(&result, &value, 8);
    } else {
        // Narrowed by value before the copy, since copying the first bytes of the 64-bit value
        // would pick the wrong end on a big-endian host.
        auto narrow =
            static_cast<typename std::conditional<sizeof(T) == 4, uint32_t, uint16_t>::type>(value);
        std::memcpy(&result, &narrow, sizeof(T));
    }
    return result;
}
}  // namespace

int64_t InputStream::read(void* destination, size_t numBytes) {
    auto* to = static_cast<char*>(destination);
    int64_t total = 0;
    while (numBytes > 0) {
        const int chunk = static_cast<int>(std::min(numBytes, kMaxReadChunk));
        const int got = read(to, chunk);
        // An error hides the count of bytes that earlier chunks stored; the end of the stream
        // returns the partial total instead.
        if (got < 0) return got;
        if (got == 0) break;
        to += got;
        total += got;
        numBytes -= static_cast<size_t>(got);
    }
    return total;
}

char InputStream::readByte() {
    char value = 0;
    return read(&value, 1) == 1 ? value : 0;
}

bool InputStream::readBool() { return readByte() != 0; }

short InputStream::readShort() {
    uint8_t bytes[2];
    return read(bytes, 2) == 2 ? fromLittleEndian<short>(bytes) : 0;
}

int InputStream::readInt() {
    uint8_t bytes[4];
    return read(bytes, 4) == 4 ? fromLittleEndian<int>(bytes) : 0;
}

int64_t InputStream::readInt64() {
    uint8_t bytes[8];
    return read(bytes, 8) == 8 ? fromLittleEndian<int64_t>(bytes) : 0;
}

float InputStream::readFloat() {
    const int bits = readInt();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double InputStream::readDouble() {
    const int64_t bits = readInt64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int InputStream::readCompressedInt() {
    const auto header = static_cast<uint8_t>(readByte());
    if (header == 0) return 0;
    const int numBytes = header & 0x7f;
    // A count above 4 gives 0 with just the header consumed, so the bytes after it stay unread.
    if (numBytes > 4) return 0;
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (read(bytes, numBytes) != numBytes) return 0;
    uint32_t magnitude = 0;
    for (int i = 0; i < numBytes; ++i) magnitude |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    // Negated in unsigned arithmetic, so magnitude 0x80000000 wraps without signed overflow.
    // Header 0x82 with bytes 0x2C 0x01 gives magnitude 300, hence -300.
    const uint32_t value = (header & 0x80) != 0 ? 0u - magnitude : magnitude;
    return static_cast<int>(value);
}

size_t InputStream::readIntoMemoryBlock(MemoryBlock& destBlock, int64_t maxNumBytesToRead) {
    MemoryOutputStream out(destBlock, true);
    return static_cast<size_t>(out.writeFromInputStream(*this, maxNumBytesToRead));
}

int64_t InputStream::getNumBytesRemaining() {
    const int64_t length = getTotalLength();
    return length >= 0 ? length - getPosition() : length;
}

// Skips by reading into a scratch buffer, so no seeking is needed: 40000 bytes go as 16384, 16384
// and 7232. The end or an error stops it early without telling the caller.
void InputStream::skipNextBytes(int64_t numBytesToSkip) {
    if (numBytesToSkip <= 0) return;
    std::vector<char> scratch(static_cast<size_t>(std::min<int64_t>(numBytesToSkip, kSkipChunk)));
    while (numBytesToSkip > 0 && !isExhausted()) {
        const int chunk = static_cast<int>(std::min<int64_t>(numBytesToSkip, kSkipChunk));
        const int got = read(scratch.data(), chunk);
        if (got <= 0) break;
        numBytesToSkip -= got;
    }
}

}  // namespace Tolvane::Audio
