// Constants shared by the math value types. Angles given in degrees are turned into radians with
// pi/180 in single precision and back with 57.29578, whatever the precision of the type.
#pragma once

namespace Tolvane::Core {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Tolerance of the float comparisons (points, rectangles, colours).
constexpr float kMathEpsilon = 1e-6f;

}  // namespace Tolvane::Core
