// A decoded picture as the platform image readers hand it over: four bytes per pixel in the
// memory order B, G, R, A, rows packed from the top, in a malloc'd block. The alpha info tells
// how to read the fourth byte (ignored, straight or premultiplied); the orientation is the one the
// file declares, still to be undone (see ImageIOSRead::fixOrientation).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Tolvane::Core {

// Values as the platform's alpha info: 1..4 carry alpha, 5 and 6 ignore the fourth byte.
enum class ImageAlphaInfo : int {
    None = 0,
    PremultipliedLast = 1,
    PremultipliedFirst = 2,
    Last = 3,
    First = 4,
    NoneSkipLast = 5,
    NoneSkipFirst = 6,
};

// The platform's orientations: how the stored picture must be turned to stand upright.
enum ImageOrientation : int {
    kOrientationUp = 0,
    kOrientationDown = 1,           // turned by 180 degrees
    kOrientationLeft = 2,           // turn 90 degrees counter-clockwise to show
    kOrientationRight = 3,          // turn 90 degrees clockwise to show
    kOrientationUpMirrored = 4,     // mirrored left to right
    kOrientationDownMirrored = 5,   // mirrored top to bottom
    kOrientationLeftMirrored = 6,   // transposed
    kOrientationRightMirrored = 7,  // transversed
};

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using PixelBlock = std::unique_ptr<uint8_t, FreeDeleter>;

// Allocates width x height x 4 bytes (zeroed when asked); null when the size was not checked
// with ImageSizeAllowed or memory is short.
PixelBlock AllocatePixels(int width, int height, bool zeroed);

// Colour space of a decoded picture. No colour management happens on Linux: the profile is kept
// so that callers can tell a tagged picture from one in device RGB.
struct ImageColorSpace {
    bool deviceRGB = true;
    std::vector<uint8_t> iccProfile;  // empty for device RGB
};

struct PlatformImage {
    int width = 0;   // stored width in pixels
    int height = 0;  // stored height in pixels
    PixelBlock pixels;
    ImageAlphaInfo alphaInfo = ImageAlphaInfo::NoneSkipFirst;
    ImageOrientation orientation = kOrientationUp;
    double scale = 1.0;  // pixels per point
    std::shared_ptr<const ImageColorSpace> colorSpace;

    size_t bytesPerRow() const { return static_cast<size_t>(width) * 4; }
    // Size in points: the stored size turned by the orientation, divided by the scale.
    double pointWidth() const;
    double pointHeight() const;
};

struct ImageSize {
    int width = 0;
    int height = 0;
};

// What a reader learns from a file's header without decoding it.
struct ImageHeader {
    int width = 0;   // stored width in pixels
    int height = 0;  // stored height in pixels
    ImageOrientation orientation = kOrientationUp;
};

// True for the orientations that swap width and height.
bool OrientationSwapsSides(ImageOrientation orientation);

// Hands the pixels over as straight B, G, R, A: premultiplied colour is divided by alpha
// (c * 255 / A, integer division) and pixels of alpha 0 become 0, 0, 0, 0. Pictures without alpha
// already hold alpha 255 (every reader stores it). The image is left without pixels.
uint8_t* TakeStraightBGRA(PlatformImage& image);

}  // namespace Tolvane::Core
