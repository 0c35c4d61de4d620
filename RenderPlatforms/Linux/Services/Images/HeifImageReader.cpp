/*
 * Reads the primary image of a HEIF file through libheif, either its size alone or its pixels. A
 * session object holds the three libheif objects of one read and frees them when it goes out of
 * scope, so early returns need no cleanup. It must be opened before its handle is used, and
 * decoded before its image is used. Decoding then copies libheif's R, G, B, A rows into a picture
 * of its own.
 */
#include "RenderPlatforms/Linux/Services/Images/HeifImageReader.h"

#include <libheif/heif.h>

#include <mutex>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

// Holds what one read needs; the data must outlive it (it is read without a copy).
class HeifSession {
public:
    HeifSession() {
        // libheif wants one heif_init before use (it loads its codec plug-ins); the matching
        // heif_deinit is left to process exit since other threads may be decoding.
        static std::once_flag initialised;
        std::call_once(initialised, [] { heif_init(nullptr); });
        mContext = heif_context_alloc();
    }
    // Releases in the reverse order of creation; a member is still null when the read stopped
    // before reaching it.
    ~HeifSession() {
        if (mImage) heif_image_release(mImage);
        if (mHandle) heif_image_handle_release(mHandle);
        if (mContext) heif_context_free(mContext);
    }
    HeifSession(const HeifSession&) = delete;
    HeifSession& operator=(const HeifSession&) = delete;

    bool open(const uint8_t* data, size_t length) {
        if (!mContext || !data || length == 0) return false;
        // The limit has to be set before the read to apply to it. The primary image is asked for
        // only when the read succeeded.
        heif_context_set_maximum_image_size_limit(mContext, kMaxImageDimension);
        return succeeded(
                   heif_context_read_from_memory_without_copy(mContext, data, length, nullptr)) &&
               succeeded(heif_context_get_primary_image_handle(mContext, &mHandle));
    }

    // Needs a successful open(). Asking for interleaved RGBA gives 4 bytes per pixel whatever the
    // file stores, which the copy loop relies on.
    bool decodeRgba() {
        return succeeded(heif_decode_image(mHandle, &mImage, heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGBA, nullptr));
    }

    heif_image_handle* handle() const { return mHandle; }
    heif_image* image() const { return mImage; }

private:
    static bool succeeded(const heif_error& error) {
        if (error.code == heif_error_Ok) return true;
        ZELogWarn("HEIF data cannot be read: %s", error.message ? error.message : "unknown error");
        return false;
    }

    heif_context* mContext = nullptr;
    heif_image_handle* mHandle = nullptr;
    heif_image* mImage = nullptr;
};

}  // namespace

bool HeifImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    HeifSession session;
    if (!session.open(data, length)) return false;
    // The handle already knows the size, so no pixels are decoded here.
    header.width = heif_image_handle_get_width(session.handle());
    header.height = heif_image_handle_get_height(session.handle());
    header.orientation = kOrientationUp;
    return true;
}

std::unique_ptr<PlatformImage> HeifImageReader::decode(const uint8_t* data, size_t length) {
    HeifSession session;
    if (!session.open(data, length) ||
        !ImageSizeAllowed(heif_image_handle_get_width(session.handle()),
                          heif_image_handle_get_height(session.handle()), "HEIF") ||
        !session.decodeRgba()) {
        return nullptr;
    }
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(session.image(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(session.image(), heif_channel_interleaved);
    const int height = heif_image_get_height(session.image(), heif_channel_interleaved);
    // The decoded size is checked again because it, not the handle's, bounds the copy. Rows may be
    // padded: at width 5 a row needs 20 bytes, and with a stride of 32 row 2 starts at byte 64, so
    // rows are found by stride and not by width.
    if (!plane || !ImageSizeAllowed(width, height, "HEIF") || stride < width * 4) return nullptr;

    const bool hasAlpha = heif_image_handle_has_alpha_channel(session.handle()) != 0;
    auto image = std::make_unique<PlatformImage>();
    image->width = width;
    image->height = height;
    image->pixels = AllocatePixels(width, height, false);
    if (!image->pixels) return nullptr;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* out = image->pixels.get() + static_cast<size_t>(y) * image->bytesPerRow();
        for (int x = 0; x < width; ++x, in += 4, out += 4) {
            // Swaps red and blue; without an alpha channel the fourth byte is set to opaque.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = hasAlpha ? in[3] : 255;
        }
    }
    // The colours were copied as libheif gave them, so the picture must record whether they are
    // already multiplied by alpha.
    if (!hasAlpha) {
        image->alphaInfo = ImageAlphaInfo::NoneSkipFirst;
    } else if (heif_image_handle_is_premultiplied_alpha(session.handle())) {
        image->alphaInfo = ImageAlphaInfo::PremultipliedFirst;
    } else {
        image->alphaInfo = ImageAlphaInfo::First;
    }
    return image;
}

}  // namespace Tolvane::Core
