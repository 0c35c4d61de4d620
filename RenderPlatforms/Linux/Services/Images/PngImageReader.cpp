/*
 * Turns an in-memory PNG into a PlatformImage, or reads just its size, through libpng's png_image
 * calls. Both entry points open a PngSession, which parses the header and releases libpng's state
 * on every return path. decode then checks the size limit, chooses the output layout and allocates
 * the pixels before libpng fills them.
 */
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"

#include <png.h>

#include <cstring>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

// Owns a png_image between begin and finish; png_image_free is safe after either.
class PngSession {
public:
    PngSession() {
        // libpng expects a zeroed structure with its version set before the begin call.
        std::memset(&mImage, 0, sizeof mImage);
        mImage.version = PNG_IMAGE_VERSION;
    }
    ~PngSession() { png_image_free(&mImage); }
    PngSession(const PngSession&) = delete;
    PngSession& operator=(const PngSession&) = delete;

    png_image& image() { return mImage; }

    bool begin(const uint8_t* data, size_t length) {
        if (!data || length == 0) return false;
        if (!png_image_begin_read_from_memory(&mImage, data, length)) {
            ZELogWarn("PNG header cannot be read: %s", mImage.message);
            return false;
        }
        return true;
    }

private:
    png_image mImage;
};

}  // namespace

bool PngImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    PngSession session;
    if (!session.begin(data, length)) return false;
    header.width = static_cast<int>(session.image().width);
    header.height = static_cast<int>(session.image().height);
    header.orientation = kOrientationUp;
    return true;
}

std::unique_ptr<PlatformImage> PngImageReader::decode(const uint8_t* data, size_t length) {
    PngSession session;
    if (!session.begin(data, length)) return nullptr;
    png_image& png = session.image();
    if (!ImageSizeAllowed(png.width, png.height, "PNG")) return nullptr;
    // Must be read before the next line: PNG_FORMAT_BGRA itself contains the alpha flag, so a
    // later test would report alpha for every picture.
    const bool hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_BGRA;
    auto image = std::make_unique<PlatformImage>();
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    image->pixels = AllocatePixels(image->width, image->height, false);
    if (!image->pixels) return nullptr;
    // No background colour is needed because the output keeps its alpha, and no colour map because
    // BGRA is not an indexed format.
    if (!png_image_finish_read(&png, nullptr, image->pixels.get(),
                               static_cast<png_int_32>(image->bytesPerRow()), nullptr)) {
        ZELogWarn("PNG data cannot be decoded: %s", png.message);
        return nullptr;
    }
    image->alphaInfo = hasAlpha ? ImageAlphaInfo::First : ImageAlphaInfo::NoneSkipFirst;
    return image;
}

}  // namespace Tolvane::Core
