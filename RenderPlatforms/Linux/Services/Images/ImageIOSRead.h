// Platform image helpers: WebP decoding with libwebp (sizes, pixels, first frames, colour
// profile), the alpha test of a decoded picture and the redrawing of a picture whose file
// declares an orientation other than upright. Class methods only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"

namespace Tolvane::Core {

class WebPDemuxHandle;

// Options of the WebP methods; the defaults are those of an absent key.
struct WebPDecodeOptions {
    bool decodeFirstFrameOnly = false;   // decode the first frame of an animation
    double decodeScaleFactor = 1.0;      // pixels per point of the result; below 1 counts as 1
    ImageSize decodeThumbnailPixelSize;  // zero: no scaling
    bool decodePreserveAspectRatio = true;
};

// Size of a thumbnail of image size `size` that fits `thumbnail`: the size itself when any side
// is 0 or when it already fits (never enlarged); `thumbnail` when the aspect ratio need not be
// kept; otherwise the side that limits is the thumbnail's and the other is rounded up.
ImageSize SDCalculateThumbnailSize(ImageSize size, bool preserveAspectRatio, ImageSize thumbnail);

class ImageIOSRead {
public:
    ~ImageIOSRead();

    // True when the alpha info is premultiplied-last, premultiplied-first, last or first.
    static bool CGImageContainsAlpha(const PlatformImage* image);

    // The canvas size WebPGetInfo reports; zero for no data or data libwebp refuses.
    static ImageSize GetWebPSizeWithData(const uint8_t* data, size_t length,
                                         const WebPDecodeOptions& options);

    // Decodes a WebP to B, G, R, A, scaled to the thumbnail size of the options; premultiplied
    // unless asked otherwise. An animation decodes (its first frame on the canvas) only with
    // decodeFirstFrameOnly. The size comes back through width and height; the block is the
    // caller's to free. Null when nothing was decoded.
    static uint8_t* GetWebPDataWithData(const uint8_t* data, size_t length,
                                        const WebPDecodeOptions& options, int& width, int& height,
                                        bool premultiplied = true);

    // Decodes a still WebP bitstream into a picture: alpha premultiplied-first when the stream
    // has alpha, else skipped; scaled when scaledSize is not zero.
    static std::unique_ptr<PlatformImage> CreateWebpImageWithData(
        const uint8_t* data, size_t length, std::shared_ptr<const ImageColorSpace> colorSpace,
        ImageSize scaledSize);

    // The file's ICC profile (flag 0x20 and an "ICCP" chunk) when it describes RGB, else the
    // device RGB space.
    static std::shared_ptr<const ImageColorSpace> CreateColorSpaceWithDemuxer(
        const WebPDemuxHandle& demux);

    // The process-wide device RGB colour space, created on first use.
    static std::shared_ptr<const ImageColorSpace> colorSpaceGetDeviceRGB();

    // The first frame of a WebP as a picture with the options' scale factor and upright
    // orientation; null for no data, data that is not WebP, or an animation unless
    // decodeFirstFrameOnly is set.
    static std::unique_ptr<PlatformImage> decodedImageWithData(const uint8_t* data, size_t length,
                                                               const WebPDecodeOptions& options);

    // A copy redrawn upright: the orientation is undone and the result says kOrientationUp.
    // Null when memory is short.
    static std::unique_ptr<PlatformImage> fixOrientation(const PlatformImage& image);
};

}  // namespace Tolvane::Core
