// Small free functions of the audio engine.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Audio {

// Interleaves two channels into out: total counts output floats (channels × frames), so
// total / 2 frames are written.
void InterleaveFloatChannel2(const float* left, const float* right, float* out, int total) noexcept;

// h = h × 101 + c over the bytes taken as signed characters, from 0; wraps on overflow.
int64_t HashCode(const std::string& text) noexcept;

}  // namespace Tolvane::Audio
