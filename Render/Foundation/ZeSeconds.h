// Seconds, milliseconds and frames: the conversions every timed operation of the engine uses, and
// the tolerant comparisons of times held as seconds in a double.
//
// The tolerance kZeSecondsEpsilon is the single-precision constant 1e-6 widened to double
// (9.99999997e-7, not exactly 1e-6); "within" means |a - b| < epsilon, strictly.
// All functions are inline: they sit on the per-frame path of every layer and stream.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "Render/Foundation/Math/SaturatingCast.h"

namespace Tolvane::Core {

constexpr double kZeSecondsEpsilon = static_cast<double>(1e-6f);

namespace Detail {

inline bool ZeSecondsWithin(double a, double b) { return std::fabs(a - b) < kZeSecondsEpsilon; }

}  // namespace Detail

inline bool ZeSecondsIsValid(const double& s) { return !std::isnan(s); }

// The largest finite double and its negative mark an unbounded end of a range.
inline bool ZeSecondsIsMax(const double& s) { return s == std::numeric_limits<double>::max(); }
inline bool ZeSecondsIsMin(const double& s) { return s == -std::numeric_limits<double>::max(); }

// 0 when within epsilon, -1 when a - b <= 0, else 1.
inline int ZeSecondsCompare(const double& a, const double& b) {
    if (Detail::ZeSecondsWithin(a, b)) return 0;
    return (a - b <= 0.0) ? -1 : 1;
}

inline bool ZeSecondsIsZero(const double& s, bool tolerant = true) {
    return tolerant ? std::fabs(s) < kZeSecondsEpsilon : s == 0.0;
}

inline bool ZeSecondsEqual(const double& a, const double& b, bool tolerant = true) {
    return tolerant ? Detail::ZeSecondsWithin(a, b) : a == b;
}

// Explicit tolerance: |a - b| < epsilon. Pass a double (0.0, not 0) to pick this form.
inline bool ZeSecondsEqual(const double& a, const double& b, double epsilon) {
    return std::fabs(a - b) < epsilon;
}

inline double ZeSecondsGetMax(const double& a, const double& b) { return a > b ? a : b; }
inline double ZeSecondsGetMin(const double& a, const double& b) { return a < b ? a : b; }

// The lower bound is applied first, so hi wins when lo > hi.
inline double ZeSecondsClamp(const double& v, const double& lo, const double& hi) {
    double m = v > lo ? v : lo;
    return hi < m ? hi : m;
}

// fmod(a, b); the tolerant form wraps into [0, b) and snaps values within epsilon of either end
// of the period to 0, so a time a hair below the period counts as the period's start.
inline double ZeSecondsMod(const double& a, const double& b, bool tolerant = true) {
    double r = std::fmod(a, b);
    if (!tolerant) return r;
    r = std::fmod(b + r, b);
    if (std::fabs(r) < kZeSecondsEpsilon) return 0.0;
    if (std::fabs(r - b) < kZeSecondsEpsilon) return 0.0;
    return r;
}

inline bool ZeSecondsGreaterThan(const double& a, const double& b, bool tolerant = true) {
    if (!tolerant) return a > b;
    return !Detail::ZeSecondsWithin(a, b) && a - b > 0.0;
}

inline bool ZeSecondsLessThan(const double& a, const double& b, bool tolerant = true) {
    if (!tolerant) return a < b;
    return !Detail::ZeSecondsWithin(a, b) && a - b < 0.0;
}

inline bool ZeSecondsGEqualThan(const double& a, const double& b, bool tolerant = true) {
    if (!tolerant) return a >= b;
    return Detail::ZeSecondsWithin(a, b) || a - b > 0.0;
}

inline bool ZeSecondsLEqualThan(const double& a, const double& b, bool tolerant = true) {
    if (!tolerant) return a <= b;
    return Detail::ZeSecondsWithin(a, b) || a - b < 0.0;
}

inline double ZeSecondsFromMilli(int64_t ms) { return static_cast<double>(ms) / 1000.0; }

// Keyframe and evaluation time: seconds x 1000 to the nearest millisecond, halves away from zero
// (2.5 ms -> 3, -2.5 ms -> -3). Infinite inputs saturate, NaN gives 0.
inline int64_t ZeSeconds2Milli(const double& s) {
    return SaturatingCast<int64_t>(std::round(s * 1000.0));
}

// Frame of a time. A time a thousandth of a frame short of a boundary already counts as the next
// frame (0.57 s at 100 fps is 56.99999999999999 in double, frame 57); rounding up, a time less
// than a thousandth of a frame past a boundary still counts as that boundary's frame.
inline int64_t ZeSeconds2Frames(const double& s, double fps, bool roundUp = false) {
    double x = s * fps;
    return SaturatingCast<int64_t>(roundUp ? std::ceil(x - 0.001) : std::floor(x + 0.001));
}

inline double ZeSecondsFromFrames(int64_t frame, double fps) {
    return static_cast<double>(frame) / fps;
}

}  // namespace Tolvane::Core
