/*
 * Turns WebP data into pixel blocks or pictures and redraws pictures upright. The WebP paths open
 * the container or read the stream's features, settle the output size, check it against the
 * limits, and only then allocate and decode. Still pictures are decoded from the complete input,
 * while animations go through the demuxer, which yields their first frame. The raw-pixel method
 * hands its block to the caller, whereas the picture methods return objects that own theirs. The
 * one piece of shared state is the device RGB colour space.
 */
#include "RenderPlatforms/Linux/Services/Images/ImageIOSRead.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "RenderPlatforms/Linux/Services/Images/WebPImageDecoder.h"

namespace Tolvane::Core {

namespace {

// Side of the square tiles in which fixOrientation copies pixels.
constexpr int kOrientationTile = 32;

// One missing side is enough to make a size count as not given.
bool isZero(ImageSize size) { return size.width <= 0 || size.height <= 0; }

// Where the upright picture's pixel (0, 0) lies in the stored one, and how far a step right
// (dx) and a step down (dy) in the upright picture move in the stored one, in pixels.
struct OrientationWalk {
    int originX, originY;
    int dxX, dxY;
    int dyX, dyY;
};

// Takes the stored width and height. For kOrientationRight and a stored picture of 3 x 2 the walk
// starts at (0, 1), a step right goes up one row and a step down goes one column right. Upright
// pixel (1, 2) is therefore stored pixel (2, 0).
OrientationWalk walkFor(ImageOrientation orientation, int w, int h) {
    switch (orientation) {
        case kOrientationUpMirrored:
            return {w - 1, 0, -1, 0, 0, 1};
        case kOrientationDown:
            return {w - 1, h - 1, -1, 0, 0, -1};
        case kOrientationDownMirrored:
            return {0, h - 1, 1, 0, 0, -1};
        case kOrientationLeftMirrored:
            return {0, 0, 0, 1, 1, 0};
        case kOrientationRight:
            return {0, h - 1, 0, -1, 1, 0};
        case kOrientationRightMirrored:
            return {w - 1, h - 1, 0, -1, -1, 0};
        case kOrientationLeft:
            return {w - 1, 0, 0, 1, -1, 0};
        // Upright pictures and unknown values are copied as they are.
        default:
            return {0, 0, 1, 0, 0, 1};
    }
}

}  // namespace

ImageSize SDCalculateThumbnailSize(ImageSize size, bool preserveAspectRatio, ImageSize thumbnail) {
    const double w = size.width, h = size.height, tw = thumbnail.width, th = thumbnail.height;
    // An all-zero thumbnail, the default of the options, ends here and means no scaling.
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0) return size;
    if (w <= tw && h <= th) return size;
    if (!preserveAspectRatio) return thumbnail;
    const double ratio = w / h;
    // A picture wider in proportion than the box is limited by its width: 400 x 300 in 50 x 50
    // gives 50 x 38, from 37.5 rounded up. Rounding up also keeps a very thin picture at least one
    // pixel thick, as 1000 x 1 in 100 x 100 gives 100 x 1.
    if (ratio > tw / th) return {thumbnail.width, static_cast<int>(std::ceil(tw / ratio))};
    return {static_cast<int>(std::ceil(ratio * th)), thumbnail.height};
}

ImageIOSRead::~ImageIOSRead() { TLPrint("%s", "-[ImageIOSRead dealloc]"); }

// Tests a range of enum values, so it relies on the four kinds with alpha being neighbours in
// ImageAlphaInfo, from PremultipliedLast to First.
bool ImageIOSRead::CGImageContainsAlpha(const PlatformImage* image) {
    if (!image) return false;
    const int info = static_cast<int>(image->alphaInfo);
    return info >= static_cast<int>(ImageAlphaInfo::PremultipliedLast) &&
           info <= static_cast<int>(ImageAlphaInfo::First);
}

ImageSize ImageIOSRead::GetWebPSizeWithData(const uint8_t* data, size_t length,
                                            const WebPDecodeOptions&) {
    int width = 0, height = 0;
    // Only the header is parsed, and the options have no influence: the size is the unscaled one
    // even when a thumbnail size is set.
    if (!data || !WebPGetInfo(data, length, &width, &height)) return {};
    return {width, height};
}

uint8_t* ImageIOSRead::GetWebPDataWithData(const uint8_t* data, size_t length,
                                           const WebPDecodeOptions& options, int& width,
                                           int& height, bool premultiplied) {
    WebPDemuxHandle demux(data, length);
    if (!demux.valid()) {
        if (data && length > 0) ZELogWarn("WebP container cannot be parsed");
        return nullptr;
    }
    const ImageSize canvas = demux.canvasSize();
    ImageSize output;
    // Without a first frame the output size stays zero and is replaced by the canvas size further
    // down.
    if (demux.hasFirstFrame()) {
        output = SDCalculateThumbnailSize(canvas, options.decodePreserveAspectRatio,
                                          options.decodeThumbnailPixelSize);
    }
    if (demux.animated() && !options.decodeFirstFrameOnly) {
        ZELogWarn("animated WebP not decoded: only its first frame can be asked for");
        return nullptr;
    }
    if (isZero(output)) output = canvas;
    // The limit applies to the size that will be produced, so a scaled-down result is measured
    // after scaling.
    if (!ImageSizeAllowed(output.width, output.height, "WebP")) return nullptr;
    PixelBlock pixels;
    if (demux.animated()) {
        pixels =
            WebPImageDecoder::decodeFirstFrame(demux, output.width, output.height, premultiplied);
    } else {
        pixels = AllocatePixels(output.width, output.height, false);
        if (pixels &&
            !WebPImageDecoder::decodeStill(data, length, output.width, output.height, premultiplied,
                                           pixels.get(), static_cast<size_t>(output.width) * 4)) {
            // Drops a block that may be partly filled, so that the failure is reported as null.
            pixels.reset();
        }
    }
    if (!pixels) return nullptr;
    // The sizes are written only on success; on the earlier returns the caller's values are
    // untouched.
    width = output.width;
    height = output.height;
    return pixels.release();
}

std::unique_ptr<PlatformImage> ImageIOSRead::CreateWebpImageWithData(
    const uint8_t* data, size_t length, std::shared_ptr<const ImageColorSpace> colorSpace,
    ImageSize scaledSize) {
    WebPBitstreamFeatures features;
    if (!data || WebPGetFeatures(data, length, &features) != VP8_STATUS_OK ||
        features.has_animation) {
        ZELogWarn("WebP bitstream cannot be decoded as a still picture");
        return nullptr;
    }
    // The caller's scaled size is used as it is, without regard to the aspect ratio.
    // decodedImageWithData has already worked it out with SDCalculateThumbnailSize.
    const ImageSize size =
        isZero(scaledSize) ? ImageSize{features.width, features.height} : scaledSize;
    if (!ImageSizeAllowed(size.width, size.height, "WebP")) return nullptr;
    auto image = std::make_unique<PlatformImage>();
    image->width = size.width;
    image->height = size.height;
    image->pixels = AllocatePixels(size.width, size.height, false);
    // Premultiplying is requested only for streams with alpha, which matches the alphaInfo set
    // below.
    if (!image->pixels ||
        !WebPImageDecoder::decodeStill(data, length, size.width, size.height, features.has_alpha,
                                       image->pixels.get(), image->bytesPerRow())) {
        return nullptr;
    }
    image->alphaInfo =
        features.has_alpha ? ImageAlphaInfo::PremultipliedFirst : ImageAlphaInfo::NoneSkipFirst;
    image->colorSpace = colorSpace ? std::move(colorSpace) : colorSpaceGetDeviceRGB();
    return image;
}

std::shared_ptr<const ImageColorSpace> ImageIOSRead::CreateColorSpaceWithDemuxer(
    const WebPDemuxHandle& demux) {
    // The flag announces a profile, and chunk number 1 is the first one with that name. If the
    // chunk is absent or not RGB, the device space below is used.
    if (demux.valid() && (demux.flags() & ICCP_FLAG)) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
            // Bytes 16..19 of an ICC profile name the data colour space.
            const WebPData& profile = chunk.chunk;
            // The size is tested first because the comparison reads up to byte 19. A grey or CMYK
            // profile would not describe the RGB pixels that the decoder delivers.
            const bool rgb = profile.size >= 20 && std::memcmp(profile.bytes + 16, "RGB ", 4) == 0;
            std::shared_ptr<ImageColorSpace> space;
            if (rgb) {
                space = std::make_shared<ImageColorSpace>();
                space->deviceRGB = false;
                // The chunk points into memory the demuxer works on, so the bytes are copied. The
                // colour space can then outlive both the iterator and the demuxer.
                space->iccProfile.assign(profile.bytes, profile.bytes + profile.size);
            }
            WebPDemuxReleaseChunkIterator(&chunk);
            if (space) return space;
        }
    }
    return colorSpaceGetDeviceRGB();
}

std::shared_ptr<const ImageColorSpace> ImageIOSRead::colorSpaceGetDeviceRGB() {
    // Initialisation of a local static is thread-safe, and later calls share the same immutable
    // object.
    static const std::shared_ptr<const ImageColorSpace> deviceRGB =
        std::make_shared<const ImageColorSpace>();
    return deviceRGB;
}

std::unique_ptr<PlatformImage> ImageIOSRead::decodedImageWithData(
    const uint8_t* data, size_t length, const WebPDecodeOptions& options) {
    // The signature test also turns away inputs shorter than kMinSniffBytes before the demuxer
    // sees them.
    if (!data || TLImageDetectType(data, length) != kSniffedWebP) return nullptr;
    WebPDemuxHandle demux(data, length);
    if (!demux.valid() || (demux.animated() && !options.decodeFirstFrameOnly)) return nullptr;
    auto colorSpace = CreateColorSpaceWithDemuxer(demux);
    const ImageSize size = SDCalculateThumbnailSize(
        demux.canvasSize(), options.decodePreserveAspectRatio, options.decodeThumbnailPixelSize);
    std::unique_ptr<PlatformImage> image;
    // A still picture gets its alpha kind from the stream's features. An animation's first frame
    // may cover just part of the canvas, so that branch decodes with premultiplied alpha in any
    // case.
    if (!demux.animated()) {
        image = CreateWebpImageWithData(data, length, colorSpace, size);
    } else if (ImageSizeAllowed(size.width, size.height, "WebP")) {
        PixelBlock pixels =
            WebPImageDecoder::decodeFirstFrame(demux, size.width, size.height, true);
        if (pixels) {
            image = std::make_unique<PlatformImage>();
            image->width = size.width;
            image->height = size.height;
            image->pixels = std::move(pixels);
            image->alphaInfo = ImageAlphaInfo::PremultipliedFirst;  // the canvas may show through
            image->colorSpace = colorSpace;
        }
    }
    if (!image) return nullptr;
    image->scale = std::max(1.0, options.decodeScaleFactor);
    image->orientation = kOrientationUp;
    return image;
}

// Works on whole 32-bit pixels, so it needs 4 bytes per pixel and rows without padding. The source
// is left unchanged, and a picture without pixels gives null.
std::unique_ptr<PlatformImage> ImageIOSRead::fixOrientation(const PlatformImage& image) {
    const bool swap = OrientationSwapsSides(image.orientation);
    auto upright = std::make_unique<PlatformImage>();
    upright->width = swap ? image.height : image.width;
    upright->height = swap ? image.width : image.height;
    upright->alphaInfo = image.alphaInfo;
    upright->scale = image.scale;
    upright->colorSpace = image.colorSpace;
    upright->orientation = kOrientationUp;
    upright->pixels = AllocatePixels(upright->width, upright->height, false);
    if (!upright->pixels || !image.pixels) return nullptr;

    const OrientationWalk walk = walkFor(image.orientation, image.width, image.height);
    // Folds each step into one distance in the pixel array. For a stored picture of 3 x 2 with
    // kOrientationRight, stepX is -3, stepY is 1 and origin is 3, so upright pixel (1, 2) reads
    // index 3 - 3 + 2 = 2. The distances can be negative, hence the signed type.
    const ptrdiff_t stepX = walk.dxX + static_cast<ptrdiff_t>(walk.dxY) * image.width;
    const ptrdiff_t stepY = walk.dyX + static_cast<ptrdiff_t>(walk.dyY) * image.width;
    const auto* source = reinterpret_cast<const uint32_t*>(image.pixels.get());
    auto* out = reinterpret_cast<uint32_t*>(upright->pixels.get());
    const ptrdiff_t origin = walk.originX + static_cast<ptrdiff_t>(walk.originY) * image.width;
    // Quarter turns read the source down its columns; going tile by tile keeps both sides in
    // the cache.
    const int outWidth = upright->width, outHeight = upright->height;
    for (int tileY = 0; tileY < outHeight; tileY += kOrientationTile) {
        // Tiles at the right and bottom edges are cut to the picture: with a height of 40 the
        // second row of tiles covers rows 32 to 39.
        const int endY = std::min(tileY + kOrientationTile, outHeight);
        for (int tileX = 0; tileX < outWidth; tileX += kOrientationTile) {
            const int endX = std::min(tileX + kOrientationTile, outWidth);
            for (int y = tileY; y < endY; ++y) {
                // The start is computed anew for each row of a tile, and within the row it just
                // advances by stepX.
                ptrdiff_t from = origin + stepY * y + stepX * tileX;
                uint32_t* to = out + static_cast<ptrdiff_t>(y) * outWidth;
                for (int x = tileX; x < endX; ++x, from += stepX) to[x] = source[from];
            }
        }
    }
    return upright;
}

}  // namespace Tolvane::Core
