// Exchange of two separate float channels with a two-channel sonic stream, through the library's
// 16-bit interleaved calls.
//
// Writing maps each sample x to v = clamp(trunc((x + 1) × 32768), 0, 65535) and stores v XOR
// 0x8000 as a signed 16-bit value (−1.0 → −32768, 0.0 → 0, 0.5 → 16384, 1.0 → 32767); reading
// divides by 32767. A one-channel stream uses the library's float calls (right is ignored on
// write and receives a copy of left on read).
#pragma once

#include <sonic.h>

namespace Tolvane::Audio {

// Appends frames to the stream and lets the library process them; its result (0 on failure).
int sonicWriteChannelsToStream(sonicStream stream, const float* left, const float* right,
                               int frames);

// Reads up to maxFrames processed frames; right may be null. Returns the frames read.
int sonicReadChannelsFromStream(sonicStream stream, float* left, float* right, int maxFrames);

// The 16-bit value the stream stores for one float sample.
short sonicSampleFromFloat(float sample);

}  // namespace Tolvane::Audio
