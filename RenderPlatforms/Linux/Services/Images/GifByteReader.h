// A buffered byte reader over a file, for scanning the block structure of a GIF without
// decoding it. Reads past the end report failure instead of returning data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class GifByteReader {
public:
    GifByteReader() = default;
    ~GifByteReader();
    GifByteReader(const GifByteReader&) = delete;
    GifByteReader& operator=(const GifByteReader&) = delete;

    bool open(const std::string& path);
    // False when closing reported an error (or nothing was open).
    bool close();

    // The next byte, or -1 at the end of the file or on a read error.
    int readByte();
    // A little-endian 16-bit word; false when the file ends first.
    bool readLE16(uint16_t& value);
    // Exactly count bytes into out; false when the file ends first.
    bool readBlock(uint8_t* out, size_t count);
    // Skips count bytes; false when the file ends first.
    bool skip(size_t count);
    bool eof();
    bool seek(long offset);

private:
    std::FILE* mFile = nullptr;
};
