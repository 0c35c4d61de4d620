/*
 * Builds the typed writes on the virtual write, so a concrete stream has to supply only that one
 * for data. Numbers are turned into bytes in a local array and sent with a single write call,
 * whose result is returned.
 */
#include "Audio/OutputStream.h"

#include <algorithm>
#include <cstring>

#include "Audio/InputStream.h"

namespace Tolvane::Audio {

namespace {
constexpr int kCopyChunk = 8192;

template <typename T>
bool writeLittleEndian(OutputStream& stream, T value) {
    uint64_t bits = 0;
    // Copying the bit pattern lets floats and integers share the shift loop below. On a
    // little-endian host the int 0x01020304 goes out as 04 03 02 01.
    std::memcpy(&bits, &value, sizeof(T));
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    return stream.write(bytes, sizeof(T));
}
}  // namespace

bool OutputStream::writeByte(char byte) { return write(&byte, 1); }

bool OutputStream::writeBool(bool value) { return writeByte(value ? 1 : 0); }

bool OutputStream::writeShort(short value) { return writeLittleEndian(*this, value); }

bool OutputStream::writeInt(int value) { return writeLittleEndian(*this, value); }

bool OutputStream::writeInt64(int64_t value) { return writeLittleEndian(*this, value); }

bool OutputStream::writeFloat(float value) { return writeLittleEndian(*this, value); }

bool OutputStream::writeDouble(double value) { return writeLittleEndian(*this, value); }

bool OutputStream::writeRepeatedByte(uint8_t byte, size_t numTimesToRepeat) {
    for (size_t i = 0; i < numTimesToRepeat; ++i)
        if (!writeByte(static_cast<char>(byte))) return false;
    return true;
}

// Sends a count byte, then that many magnitude bytes, lowest first, with the sign in the count's
// top bit. 300 becomes 02 2C 01, -300 becomes 82 2C 01, and 0 is the single byte 00.
bool OutputStream::writeCompressedInt(int value) {
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    uint8_t data[5];
    int numSignificantBytes = 0;
    while (magnitude > 0) {
        data[++numSignificantBytes] = static_cast<uint8_t>(magnitude);
        magnitude >>= 8;
    }
    data[0] = static_cast<uint8_t>(numSignificantBytes);
    if (value < 0) data[0] |= 0x80;
    return write(data, static_cast<size_t>(numSignificantBytes) + 1);
}

int64_t OutputStream::writeFromInputStream(InputStream& source, int64_t maxNumBytesToWrite) {
    if (maxNumBytesToWrite < 0) maxNumBytesToWrite = INT64_MAX;
    char buffer[kCopyChunk];
    int64_t total = 0;
    while (total < maxNumBytesToWrite) {
        const int chunk =
            static_cast<int>(std::min<int64_t>(maxNumBytesToWrite - total, kCopyChunk));
        const int got = source.read(buffer, chunk);
        if (got <= 0) break;
        // A chunk whose write fails is not counted, although it has already been read from the
        // source.
        if (!write(buffer, static_cast<size_t>(got))) break;
        total += got;
    }
    return total;
}

}  // namespace Tolvane::Audio
