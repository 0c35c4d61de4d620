/*
 * Allocates pixel blocks, works out sizes in points and hands finished pixels over as straight
 * alpha. Blocks come from malloc or calloc because FreeDeleter, and whoever takes the released
 * pointer, must free them with free().
 */
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

#include <cstring>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

PixelBlock AllocatePixels(int width, int height, bool zeroed) {
    if (width <= 0 || height <= 0) return nullptr;
    // Widened before multiplying: 30000 x 30000 x 4 is 3600000000, too much for an int.
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    void* block = zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
    if (!block) ZELogError("out of memory for an image of %d x %d pixels", width, height);
    return PixelBlock(static_cast<uint8_t*>(block));
}

bool OrientationSwapsSides(ImageOrientation orientation) {
    return orientation == kOrientationLeft || orientation == kOrientationRight ||
           orientation == kOrientationLeftMirrored || orientation == kOrientationRightMirrored;
}

double PlatformImage::pointWidth() const {
    // A stored 400 x 300 picture with kOrientationLeft and scale 2 is 150 points wide and 200
    // high. A scale of zero or less counts as 1.
    return (OrientationSwapsSides(orientation) ? height : width) / (scale > 0 ? scale : 1.0);
}

double PlatformImage::pointHeight() const {
    return (OrientationSwapsSides(orientation) ? width : height) / (scale > 0 ? scale : 1.0);
}

uint8_t* TakeStraightBGRA(PlatformImage& image) {
    uint8_t* p = image.pixels.get();
    if (!p) return nullptr;
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    switch (image.alphaInfo) {
        case ImageAlphaInfo::PremultipliedFirst:
        case ImageAlphaInfo::PremultipliedLast:
            for (size_t i = 0; i < count; ++i, p += 4) {
                const unsigned a = p[3];
                // Alpha 0 would divide by zero and alpha 255 changes nothing, so both are left as
                // they are.
                if (a == 0 || a == 255) continue;
                for (int c = 0; c < 3; ++c) {
                    // Colour 64 at alpha 128 becomes 127. Colour above its alpha, such as 200 at
                    // 100, gives 510 and is held at 255 so that the cast does not wrap.
                    const unsigned value = p[c] * 255u / a;
                    p[c] = static_cast<uint8_t>(value > 255 ? 255 : value);
                }
            }
            break;
        case ImageAlphaInfo::First:
        case ImageAlphaInfo::Last:
            // Transparent pixels carry no colour, as if drawn through premultiplied alpha.
            for (size_t i = 0; i < count; ++i, p += 4) {
                if (p[3] == 0) std::memset(p, 0, 3);
            }
            break;
        default:
            break;  // the readers store alpha 255 in pictures without alpha
    }
    // Ownership passes to the caller. Width and height stay set, but a second call returns null.
    return image.pixels.release();
}

}  // namespace Tolvane::Core
