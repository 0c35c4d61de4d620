// Single-precision constants of the fixed easing curves.
#pragma once

namespace Tolvane::Core {

constexpr float kEasingHalfPi = 1.5707963f;
constexpr float kEasingPi = 3.1415927f;
// 13 pi / 2: the angular frequency of the elastic curves.
constexpr float kEasingElasticFrequency = 20.420351f;
// Amplitude of the bounce curves: the back-ease overshoot constant rather than the classic 1.0,
// so the bounces dip lower (to 1 - 0.25 a, about 0.575, between the first and second impact).
constexpr float kEasingBounceAmplitude = 1.70158f;

}  // namespace Tolvane::Core
