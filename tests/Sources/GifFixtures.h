// Small GIF files written by the tests with giflib's encoder: frames with or without a graphic
// control block, any disposal, delay and transparent index, an optional loop count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GifFixture {

// The global palette every fixture uses (8 entries, index -> R, G, B).
enum Colour : uint8_t { Black, Red, Green, Blue, White, Yellow, Magenta, Cyan };
// The colour of a palette index as R, G, B, A bytes (alpha 255).
std::vector<uint8_t> rgba(Colour c);

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;  // palette indexes, rows from the top
    bool hasControlBlock = true;
    int disposal = 1;
    int delay = 10;        // hundredths of a second
    int transparent = -1;  // palette index, -1 for none
};

// A frame of one colour.
Frame solid(int left, int top, int width, int height, Colour colour, int disposal = 1,
            int delay = 10);

struct Gif {
    int width = 4, height = 4;
    int background = White;  // palette index
    int loopCount = -1;      // -1: no application extension
    std::vector<Frame> frames;
};

// Writes the file; false when giflib refused.
bool write(const std::string& path, const Gif& gif);
// Size of the file the first n frames of gif make (header, extensions, images, trailer).
long prefixSize(const std::string& scratchPath, const Gif& gif, size_t frames);
// Cuts the file to its first size bytes.
bool truncate(const std::string& path, long size);

}  // namespace GifFixture
