// Small free functions of the audio engine.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Audio {

// Interleaves `frames` samples of each of two channels into out, which takes 2 × frames floats
// (a count of frames, as every block of the mixer is sized, so that a caller cannot fill half
// of its block by passing the frames where floats were meant).
void InterleaveFloatChannel2(const float* left, const float* right, float* out,
                             int frames) noexcept;

// h = h × 101 + c over the bytes taken as signed characters, from 0; wraps on overflow.
int64_t HashCode(const std::string& text) noexcept;

}  // namespace Tolvane::Audio
