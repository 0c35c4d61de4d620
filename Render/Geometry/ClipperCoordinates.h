// Conversion of float coordinates to the fixed-point integers of the Clipper polygon library.
// Clipper throws on coordinates beyond its range and converting a non-finite or huge double to
// an integer is undefined, so every conversion goes through here.
#pragma once

#include <cmath>

#include "ThirdParty/clipper/clipper.hpp"

namespace Tolvane::Core {

// Largest magnitude of a fixed-point coordinate we hand to Clipper: far inside its 62-bit range,
// and 1e12 pixels even at the masks' 1/1000 pixel.
constexpr double kMaxClipperCoordinate = 1e15;

// value x scale truncated toward zero. False (and a clamped or zero result) for a non-finite
// value or one beyond kMaxClipperCoordinate.
inline bool ToClipperCoordinate(double value, double scale, ClipperLib::cInt& out) {
    const double scaled = value * scale;
    if (std::isnan(scaled)) {
        out = 0;
        return false;
    }
    if (scaled > kMaxClipperCoordinate || scaled < -kMaxClipperCoordinate) {
        out = static_cast<ClipperLib::cInt>(scaled > 0 ? kMaxClipperCoordinate
                                                       : -kMaxClipperCoordinate);
        return false;
    }
    out = static_cast<ClipperLib::cInt>(scaled);
    return true;
}

}  // namespace Tolvane::Core
