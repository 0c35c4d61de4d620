/*
 * Walks the GIF's block structure and gathers one delay per image, stepping over colour tables and
 * compressed picture data. read() starts by clearing earlier results and has to run before the
 * other methods mean anything: the frame rate and the total duration are both worked out from the
 * list it fills.
 */
#include "RenderPlatforms/Linux/Services/Compositor/GifTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "RenderPlatforms/Linux/Services/Images/GifByteReader.h"

namespace Tolvane::Core {
namespace {

constexpr int kImageSeparator = 0x2C;
constexpr int kExtensionIntroducer = 0x21;
constexpr int kTrailer = 0x3B;
constexpr int kGraphicControlLabel = 0xF9;

// Each sub-block is a length byte followed by that many bytes; length 0 ends the chain. False
// means the file ended first.
bool skipSubBlocks(GifByteReader& reader) {
    for (;;) {
        const int size = reader.readByte();
        if (size < 0) return false;
        if (size == 0) return true;
        if (!reader.skip(static_cast<size_t>(size))) return false;
    }
}

// The top bit tells whether a table follows, and the low three bits n give 2^(n+1) entries of 3
// bytes. Flags 0x87 mean 256 entries, or 768 bytes.
bool skipColourTable(GifByteReader& reader, int flags) {
    if ((flags & 0x80) == 0) return true;
    return reader.skip(3u * (1u << ((flags & 0x07) + 1)));
}

}  // namespace

bool GifTimeline::read(const std::string& path) {
    mDelays.clear();
    mWidth = mHeight = 0;
    GifByteReader reader;
    if (!reader.open(path)) return false;
    uint8_t signature[6];
    if (!reader.readBlock(signature, 6) ||
        (std::memcmp(signature, "GIF87a", 6) != 0 && std::memcmp(signature, "GIF89a", 6) != 0)) {
        return false;
    }
    uint16_t width = 0, height = 0;
    if (!reader.readLE16(width) || !reader.readLE16(height)) return false;
    const int flags = reader.readByte();
    if (flags < 0 || !reader.skip(2) || !skipColourTable(reader, flags)) return false;
    mWidth = width;
    mHeight = height;

    bool haveDelay = false;  // a delay was read since the previous image
    float pending = 0.0f;
    float last = kDefaultDelay;
    for (;;) {
        const int block = reader.readByte();
        if (block < 0 || block == kTrailer) break;
        if (block == kImageSeparator) {
            int imageFlags = -1;
            // The 8 bytes are the image's position and size; the single byte after the optional
            // table is the LZW minimum code size.
            if (!reader.skip(8) || (imageFlags = reader.readByte()) < 0 ||
                !skipColourTable(reader, imageFlags) || !reader.skip(1) || !skipSubBlocks(reader)) {
                break;  // an image cut short is not counted
            }
            // Without a new delay, last keeps its value: a first image of 0.2 s followed by one
            // that states none gives 0.2 s twice.
            if (haveDelay) last = pending;
            mDelays.push_back(last);
            haveDelay = false;
            continue;
        }
        // An unknown block has no known length, so the scan ends and keeps the images found so
        // far.
        if (block != kExtensionIntroducer) break;
        const int label = reader.readByte();
        if (label < 0) break;
        if (label == kGraphicControlLabel) {
            const int size = reader.readByte();
            if (size < 0) break;
            if (size >= 4) {
                uint8_t body[4];
                if (!reader.readBlock(body, 4) || !reader.skip(static_cast<size_t>(size - 4)))
                    break;
                // The delay is a little-endian count of hundredths of a second: bytes 0x0A 0x00
                // give 10, or 0.1 s.
                pending = static_cast<float>(body[1] | (body[2] << 8)) / 100.0f;
                haveDelay = true;
            } else if (!reader.skip(static_cast<size_t>(size))) {
                break;
            }
        }
        if (!skipSubBlocks(reader)) break;
    }
    reader.close();
    return mWidth > 0 && mHeight > 0 && !mDelays.empty();
}

int GifTimeline::frameRate() const {
    long divisor = 0;
    for (float delay : mDelays) {
        // Rounding recovers the whole hundredths from the float. Zero delays are left out, and a
        // divisor still at 0 takes the first positive delay, since gcd(0, n) is n.
        const long hundredths = std::lround(delay * 100.0f);
        if (hundredths > 0) divisor = std::gcd(divisor, hundredths);
    }
    if (divisor <= 0) return kMaxFrameRate;
    // Rounded up, so a divisor of 7 gives 15 rather than 14; a divisor of 2 gives 50, which is cut
    // to 30.
    return static_cast<int>(std::min<long>((100 + divisor - 1) / divisor, kMaxFrameRate));
}

float GifTimeline::totalDuration() const {
    float sum = 0.0f;
    for (float d : mDelays) sum += d;
    return sum;
}

}  // namespace Tolvane::Core
