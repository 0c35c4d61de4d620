// The bounds the levels effects keep their values within, so that no pixel divides by zero or
// raises to an infinite power: a gamma of 0 or below and an input white equal to the input
// black are limited to these (with one warning per effect).
#pragma once

namespace Tolvane::Core {

// The least gamma: levels raise to 1 / gamma, at most 1000.
constexpr float kMinLevelGamma = 0.001f;
// The narrowest input range of levels given in 0..1 colour units: one 8-bit level, so equal
// black and white points make a step one level wide.
constexpr float kMinLevelInputRange = 1.0f / 255.0f;

}  // namespace Tolvane::Core
