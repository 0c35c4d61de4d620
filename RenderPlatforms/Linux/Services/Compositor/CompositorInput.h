// Opens the compositor's input: a video (its size, rate, display transform and length become the
// output's defaults) or an animated GIF (its size and the sum of its frame delays).
//
// Defaults for a video: the render size is the picture as displayed, i.e. the stored size turned
// by the display transform (a portrait clip stored 1920 x 1080 with a quarter turn gives
// 1080 x 1920), so a rotated input comes out upright; the transform is the display matrix with
// its translation chosen so the turned picture starts at (0, 0); the rate is the nominal rate
// raised to a whole number.
#pragma once

#include <string>

#include "RenderPlatforms/Linux/Services/Compositor/CompositorSettings.h"

namespace Tolvane::Core {

class CompositorInput {
public:
    // A GIF larger than this is still read; a warning is logged.
    static constexpr long long kLargeGifBytes = 20000000;

    // Reads the video at path into settings (appending one volume per sound track first). False
    // when the file cannot be read or has no video track.
    static bool openVideo(CompositorSettings& settings, const std::string& path);
    // Reads the GIF at path: size, range 0 to the sum of its delays, isGif. False for a missing
    // file or one that is not a readable GIF.
    static bool openGif(CompositorSettings& settings, const std::string& path);

    // The display transform moved so that the picture of the size, turned by it, starts at (0, 0).
    static AffineTransform placedTransform(const AffineTransform& transform, int width, int height);
    // Width and height of the picture of the size turned by the transform.
    static void turnedSize(const AffineTransform& transform, int width, int height,
                           double& outWidth, double& outHeight);
};

}  // namespace Tolvane::Core
