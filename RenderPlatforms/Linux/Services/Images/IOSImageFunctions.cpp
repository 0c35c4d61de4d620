/*
 * Offers image type, size, pixels and saving to callers that hold either a path or bytes in
 * memory. WebP is recognised from its first bytes and goes to its own reader, while other formats
 * go through the platform decoder. Both routes end in one helper that hands the caller a raw pixel
 * buffer. The variants differ in how they treat a stored orientation: sizes by path or data take
 * it into account, and only decoding by path turns the pixels.
 */
#include "RenderPlatforms/Linux/Services/Images/IOSImageFunctions.h"

#include <cstdlib>
#include <vector>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "RenderPlatforms/Linux/Services/Images/ImageIOSRead.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImageDecoder.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"

namespace Tolvane::Core {

namespace {

// With oriented set, a picture stored as 4000 x 3000 whose orientation swaps the sides is reported
// as 3000 x 4000; without it the stored size is given. WebP returns earlier and ignores the flag.
// width and height are written only on success.
bool readSize(const uint8_t* data, size_t length, bool oriented, int& width, int& height) {
    if (!data || length == 0) return false;
    if (SniffImageFormat(data, length) == kSniffedWebP) {
        const ImageSize size = ImageIOSRead::GetWebPSizeWithData(data, length, {});
        if (size.width <= 0 || size.height <= 0) {
            ZELogWarn("WebP size cannot be read");
            return false;
        }
        width = size.width;
        height = size.height;
        return true;
    }
    ImageHeader header;
    if (!PlatformImageDecoder::readHeader(data, length, header)) return false;
    if (header.width <= 0 || header.height <= 0) {
        ZELogWarn("image declares a size of %d x %d", header.width, header.height);
        return false;
    }
    const bool swap = oriented && OrientationSwapsSides(header.orientation);
    width = swap ? header.height : header.width;
    height = swap ? header.width : header.height;
    return true;
}

// Detaches the pixels from image, so the buffer outlives it and belongs to the caller. The size is
// left untouched when null is returned.
uint8_t* takePixels(PlatformImage& image, int& width, int& height) {
    uint8_t* pixels = TakeStraightBGRA(image);
    if (pixels) {
        width = image.width;
        height = image.height;
    }
    return pixels;
}

uint8_t* decodeWebP(const uint8_t* data, size_t length, int& width, int& height) {
    // An animated WebP shows its first frame, and alpha stays straight like every other format.
    WebPDecodeOptions options;
    options.decodeFirstFrameOnly = true;
    PlatformImage image;
    image.alphaInfo = ImageAlphaInfo::First;
    // GetWebPDataWithData fills in image.width and image.height, which takePixels then passes on.
    image.pixels.reset(
        ImageIOSRead::GetWebPDataWithData(data, length, options, image.width, image.height, false));
    return takePixels(image, width, height);
}

}  // namespace

int IOSGetImageTypeWithPath(const std::string& path) {
    uint8_t head[kImageTypeSniffBytes] = {};
    const size_t got = ReadImageFileHead(path, head, sizeof head);
    // Only the bytes really read are examined, so a file shorter than the buffer is not judged by
    // its zero padding; nothing read means no type.
    return got == 0 ? kPlatformImageNone : IOSTypeForImgData(head, got);
}

int IOSGetImageTypeWithMemory(const void* bytes, size_t length) {
    return bytes ? IOSTypeForImgData(bytes, length) : kPlatformImageNone;
}

bool IOSGetImageSizeWithPath(const std::string& path, int& width, int& height) {
    std::vector<uint8_t> data;
    return ReadImageFile(path, data) &&
           IOSGetImageSizeWithData(data.data(), data.size(), width, height);
}

bool IOSGetImageSizeWithData(const uint8_t* data, size_t length, int& width, int& height) {
    return readSize(data, length, true, width, height);
}

// Unlike the path and data variants, this gives the stored size without regard to orientation.
bool IOSGetImageSizeWithMemory(const void* bytes, size_t length, int& width, int& height) {
    return readSize(static_cast<const uint8_t*>(bytes), length, false, width, height);
}

uint8_t* IOSGetImageDataWithPath(const std::string& path, int& width, int& height, bool* decoding) {
    std::vector<uint8_t> data;
    if (!ReadImageFile(path, data)) return nullptr;
    if (SniffImageFormat(data.data(), data.size()) == kSniffedWebP) {
        return IOSGetImageDataWithData(data.data(), data.size(), width, height, decoding);
    }
    // Set before decoding starts and not cleared afterwards, so it stays true when decoding fails.
    // It is untouched when the file cannot be read; the WebP branch above leaves setting it to
    // IOSGetImageDataWithData.
    if (decoding) *decoding = true;
    std::unique_ptr<PlatformImage> image = PlatformImageDecoder::decode(data.data(), data.size());
    // fixOrientation may return null as well, so the check for a failed decode comes after it.
    if (image && image->orientation != kOrientationUp) image = ImageIOSRead::fixOrientation(*image);
    if (!image) {
        ZELogWarn("image file '%s' cannot be decoded", path.c_str());
        return nullptr;
    }
    return takePixels(*image, width, height);
}

uint8_t* IOSGetImageDataWithData(const uint8_t* data, size_t length, int& width, int& height,
                                 bool* decoding) {
    if (!data || length == 0) return nullptr;
    if (decoding) *decoding = true;
    if (SniffImageFormat(data, length) == kSniffedWebP)
        return decodeWebP(data, length, width, height);
    std::unique_ptr<PlatformImage> image = PlatformImageDecoder::decode(data, length);
    // The pixels are handed over as decoded, without the fixOrientation step of the path variant.
    return image ? takePixels(*image, width, height) : nullptr;
}

uint8_t* IOSGetImageDataWithMemory(const void* bytes, size_t length, int& width, int& height) {
    if (!bytes) return nullptr;
    return IOSGetImageDataWithData(static_cast<const uint8_t*>(bytes), length, width, height);
}

bool IOSSaveImage(const uint8_t* pixels, int width, int height, const std::string& path,
                  size_t bytesPerRow) {
    return PngImageWriter::writeFile(pixels, width, height, bytesPerRow, path);
}

// These three share the shape of a data provider's release callback and do the same thing: the
// context and size are ignored, and the buffer must come from malloc or its relatives because it
// goes to free.
void ProReleaseData(void*, const void* data, size_t) { std::free(const_cast<void*>(data)); }
void FreeImageData(void*, const void* data, size_t) { std::free(const_cast<void*>(data)); }
void ProviderReleaseData(void*, const void* data, size_t) { std::free(const_cast<void*>(data)); }

}  // namespace Tolvane::Core
