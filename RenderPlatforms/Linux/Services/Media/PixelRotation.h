// Turning four-byte pictures by quarter turns, to show rotated videos upright.
#pragma once

#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

// Quarter turns (0..3) that bring a picture with the given clockwise display rotation upright:
// the rotation rounded to the nearest multiple of 90 degrees.
int quarterTurnsForRotation(double clockwiseDegrees);

// Writes src turned clockwise by quarterTurns quarter turns into dst, which is (re)allocated to
// the turned size with src's format. With quarterTurns 1, the stored pixel (x, y) of a w x h
// picture lands at (h - 1 - y, x). False when dst cannot be allocated.
bool rotatePixelsClockwise(const PixelBuffer& src, int quarterTurns, PixelBuffer& dst);

}  // namespace Tolvane::Core
