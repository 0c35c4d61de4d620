#include "Audio/SonicChannels.h"

#include <algorithm>
#include <cstdint>

namespace Tolvane::Audio {

namespace {
// Frames converted per library call; the interleaved scratch lives on the stack so that the
// audio thread never allocates here.
constexpr int kChunkFrames = 512;
// Reading divides by 32767. In single precision the quotient is the same float as through
// double: v / 32767 is never a tie between two floats for a 16-bit v.
constexpr float kReadDivisor = 32767.0f;

// Inline here: the conversion runs for every sample of every track.
inline short toStreamSample(float sample) {
    const double scaled = (static_cast<double>(sample) + 1.0) * 32768.0;
    uint16_t value = 0;
    if (scaled >= 65535.0)
        value = 65535;
    else if (scaled > 0.0)  // also false for NaN
        value = static_cast<uint16_t>(scaled);
    return static_cast<short>(static_cast<int16_t>(value ^ 0x8000u));
}

}  // namespace

short sonicSampleFromFloat(float sample) { return toStreamSample(sample); }

int sonicWriteChannelsToStream(sonicStream stream, const float* left, const float* right,
                               int frames) {
    if (sonicGetNumChannels(stream) == 1)
        return sonicWriteFloatToStream(stream, const_cast<float*>(left), std::max(0, frames));
    if (frames <= 0) return sonicWriteShortToStream(stream, nullptr, 0);

    short interleaved[kChunkFrames * 2];
    int result = 1;
    for (int done = 0; done < frames && result != 0; done += kChunkFrames) {
        const int count = std::min(kChunkFrames, frames - done);
        for (int i = 0; i < count; ++i) {
            interleaved[2 * i] = toStreamSample(left[done + i]);
            interleaved[2 * i + 1] =
                toStreamSample(right != nullptr ? right[done + i] : left[done + i]);
        }
        result = sonicWriteShortToStream(stream, interleaved, count);
    }
    return result;
}

int sonicReadChannelsFromStream(sonicStream stream, float* left, float* right, int maxFrames) {
    if (sonicGetNumChannels(stream) == 1) {
        const int count = sonicReadFloatFromStream(stream, left, maxFrames);
        if (right != nullptr) std::copy(left, left + std::max(0, count), right);
        return count;
    }
    short interleaved[kChunkFrames * 2];
    int total = 0;
    while (total < maxFrames) {
        const int count = sonicReadShortFromStream(stream, interleaved,
                                                   std::min(kChunkFrames, maxFrames - total));
        if (count <= 0) break;
        for (int i = 0; i < count; ++i) {
            if (left != nullptr)
                left[total + i] = static_cast<float>(interleaved[2 * i]) / kReadDivisor;
            if (right != nullptr)
                right[total + i] = static_cast<float>(interleaved[2 * i + 1]) / kReadDivisor;
        }
        total += count;
    }
    return total;
}

}  // namespace Tolvane::Audio
