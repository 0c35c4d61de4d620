/*
 * Checks the arguments of still-image calls, then passes them to the installed codec, which does
 * the reading, decoding and writing. The codec is looked up on each call, so a newly installed one
 * takes effect at once. The only state kept here is the pointer to the shared instance, created
 * under a mutex and read without one.
 */
#include "Render/Sources/ImageLoader.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/ImageCodec.h"
#include "Render/Sources/PortraitMattingHook.h"

namespace Tolvane::Core {

namespace {

std::atomic<ImageLoader*> gInstance{nullptr};
std::mutex gInstanceMutex;

// Codes the segmentation pass takes for an upright picture in B, G, R, A with packed rows.
constexpr int kMattingUpright = 1;
constexpr int kMattingBGRA = 1;
constexpr int kMattingPackedRows = 0;

}  // namespace

ImageLoader* ImageLoader::instance() {
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished object.
    ImageLoader* loader = gInstance.load(std::memory_order_acquire);
    if (loader) return loader;
    // The decode cache's workers may ask at the same moment as the tree's thread.
    std::lock_guard<std::mutex> lock(gInstanceMutex);
    // Another thread may have created the instance while this one waited for the lock. Relaxed
    // order is enough here because the mutex already orders the two.
    loader = gInstance.load(std::memory_order_relaxed);
    if (!loader) {
        loader = new ImageLoader();
        gInstance.store(loader, std::memory_order_release);
    }
    return loader;
}

ImageLoader::~ImageLoader() {
    ImageLoader* self = this;
    // Clears the pointer only if it refers to this object, so destroying another instance leaves
    // the shared one in place.
    gInstance.compare_exchange_strong(self, nullptr);
}

int ImageLoader::imageTypeForPlatformType(int platformType) {
    // Indexed by platform type, so the order must follow PlatformImageType. The two enums number
    // GIF and BMP differently: platform 3 is GIF and maps to engine 4, platform 4 is BMP and maps
    // to engine 3.
    static const int kEngineTypes[] = {
        kImageTypeNone, kImageTypeJPEG, kImageTypeJPEG2000, kImageTypeGIF,   kImageTypeBMP,
        kImageTypePNG,  kImageTypeWebP, kImageTypeHEIF,     kImageTypeOther,
    };
    if (platformType < 0) return kImageTypeNone;
    if (platformType > kPlatformImageOther) return kImageTypeOther;
    return kEngineTypes[platformType];
}

int ImageLoader::getImageType(const std::string& path) {
    ImageCodec* codec = installedImageCodec();
    return codec ? imageTypeForPlatformType(codec->typeOfFile(path)) : kImageTypeNone;
}

bool ImageLoader::getImageInfo(const std::string& path, int& width, int& height) {
    // An empty path is turned away before the codec is looked up, so it cannot trigger the message
    // about a missing codec.
    ImageCodec* codec = path.empty() ? nullptr : installedImageCodec();
    if (!codec || codec->typeOfFile(path) == kPlatformImageNone) return false;
    return codec->sizeOfFile(path, width, height);
}

bool ImageLoader::getImageInfo(const unsigned char* data, size_t length, int& width, int& height) {
    ImageCodec* codec = data ? installedImageCodec() : nullptr;
    if (!codec || codec->typeOfData(data, length) == kPlatformImageNone) return false;
    return codec->sizeOfData(data, length, width, height);
}

unsigned char* ImageLoader::load(const std::string& path, int& width, int& height,
                                 ColorFormat& format, bool& flipped, bool matting) {
    // Set before any check, so format and flipped are written even when the result is null.
    format = ColorFormatRGBA;
    flipped = false;
    ImageCodec* codec = path.empty() ? nullptr : installedImageCodec();
    if (!codec) return nullptr;
    unsigned char* pixels = codec->decodeFile(path, width, height);
    if (pixels && matting) {
        // Works on the decoded block in place, and the same block is returned.
        runPortraitMatting(pixels, width, height, kMattingUpright, kMattingBGRA,
                           kMattingPackedRows);
    }
    return pixels;
}

unsigned char* ImageLoader::load(const unsigned char* data, int32_t length, int& width, int& height,
                                 ColorFormat& format, bool& flipped) {
    format = ColorFormatRGBA;
    flipped = false;
    // The length is signed, and a negative one would turn into a huge size in the cast below.
    ImageCodec* codec = data && length > 0 ? installedImageCodec() : nullptr;
    if (!codec) return nullptr;
    return codec->decodeData(data, static_cast<size_t>(length), width, height);
}

void ImageLoader::convertPixel(unsigned char* destination, const unsigned char* source, int width,
                               int height, int) {
    if (!destination || !source || width <= 0 || height <= 0) return;
    // Widening before multiplying matters: 30000 x 30000 x 4 is 3.6 billion, more than an int
    // holds. Both blocks must have packed rows and must not overlap.
    std::memcpy(destination, source, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

bool ImageLoader::saveToImage(const unsigned char* pixels, int width, int height, int bytesPerRow,
                              const std::string& path, bool) {
    // Rejected before the cast to size_t, which would make a negative stride enormous.
    if (bytesPerRow <= 0) {
        ZELogWarn("image '%s' not saved: %d bytes per row", path.c_str(), bytesPerRow);
        return false;
    }
    ImageCodec* codec = installedImageCodec();
    return codec && codec->writePng(pixels, width, height, path, static_cast<size_t>(bytesPerRow));
}

}  // namespace Tolvane::Core
