// The interpolation kind stored on the keyframe that starts a segment: how the fraction of time
// elapsed in the segment becomes the ratio between the two key values.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

enum ProgressInterpolatorType : int32_t {
    kInterpolatorHold = 0,
    kInterpolatorLinear = 1,
    kInterpolatorQuadraticEaseIn = 2,
    kInterpolatorQuadraticEaseOut = 3,
    kInterpolatorQuadraticEaseInOut = 4,
    kInterpolatorCubicIn = 5,
    kInterpolatorCubicOut = 6,
    kInterpolatorCubicInOut = 7,
    kInterpolatorQuarticIn = 8,
    kInterpolatorQuarticOut = 9,
    kInterpolatorQuarticInOut = 10,
    kInterpolatorQuinticIn = 11,
    kInterpolatorQuinticOut = 12,
    kInterpolatorQuinticInOut = 13,
    kInterpolatorSineIn = 14,
    kInterpolatorSineOut = 15,
    kInterpolatorSineInOut = 16,
    kInterpolatorCircualIn = 17,
    kInterpolatorCircualOut = 18,
    kInterpolatorCircualInOut = 19,
    kInterpolatorExponentialIn = 20,
    kInterpolatorExponentialOut = 21,
    kInterpolatorExponentialInOut = 22,
    kInterpolatorElasticIn = 23,
    kInterpolatorElasticOut = 24,
    kInterpolatorElasticInOut = 25,
    kInterpolatorBackEaseIn = 26,
    kInterpolatorBackEaseOut = 27,
    kInterpolatorBackEaseInOut = 28,
    kInterpolatorBounceIn = 29,
    kInterpolatorBounceOut = 30,
    kInterpolatorBounceInOut = 31,
    // A cubic-bezier timing curve given by the keys' temporal handles.
    kInterpolatorBezier = 32,
};

}  // namespace Tolvane::Core
