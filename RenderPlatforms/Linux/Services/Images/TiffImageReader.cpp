/*
 * Reads the first page of a TIFF held in memory, as a header or as B, G, R, A pixels. TiffSession
 * opens libtiff over a MemoryStream, whose callbacks serve reads and seeks from the caller's
 * bytes, and caches the size and orientation. decode checks the size limit, asks libtiff whether
 * it can convert the picture, reads it as RGBA and swaps the channels in place. The caller's bytes
 * must stay alive until the session ends.
 */
#include "RenderPlatforms/Linux/Services/Images/TiffImageReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ExifOrientation.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

// The bytes libtiff reads through the client callbacks; they must outlive the session.
struct MemoryStream {
    const uint8_t* data = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
};

// Returns a short count near the end and 0 past it: with 100 bytes, position 90 and a request for
// 20, it copies 10. Testing the position first keeps the subtraction below from wrapping.
tmsize_t readBytes(thandle_t handle, void* into, tmsize_t count) {
    auto* stream = static_cast<MemoryStream*>(handle);
    if (count <= 0 || stream->position >= stream->length) return 0;
    const uint64_t left = stream->length - stream->position;
    const uint64_t n = static_cast<uint64_t>(count) < left ? static_cast<uint64_t>(count) : left;
    std::memcpy(into, stream->data + stream->position, n);
    stream->position += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return -1; }

// toff_t is unsigned, so a negative move arrives as a huge value and becomes negative again
// through the cast to int64_t. With 100 bytes, SEEK_END and -8 give position 92. A position past
// the end is accepted; readBytes then returns 0.
toff_t seekTo(thandle_t handle, toff_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(stream->position);
    if (whence == SEEK_END) base = static_cast<int64_t>(stream->length);
    // Moves relative to the current position or the end may be negative.
    const int64_t target =
        whence == SEEK_SET ? static_cast<int64_t>(offset) : base + static_cast<int64_t>(offset);
    if (target < 0) return static_cast<toff_t>(-1);
    stream->position = target;
    return stream->position;
}

// Nothing to release: the bytes belong to the caller and the stream record to the session.
int closeStream(thandle_t) { return 0; }
toff_t streamSize(thandle_t handle) { return static_cast<MemoryStream*>(handle)->length; }
int noMapping(thandle_t, void**, toff_t*) { return 0; }
void noUnmapping(thandle_t, void*, toff_t) {}

// Messages longer than 255 characters are cut by vsnprintf. Returning 1 tells libtiff the message
// is handled, so its global handler does not run as well.
int logError(TIFF*, void*, const char* module, const char* format, va_list args) {
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    ZELogWarn("TIFF data cannot be read: %s%s%s", module ? module : "", module ? ": " : "",
              message);
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One open TIFF read from memory, closed with the session.
class TiffSession {
public:
    TiffSession() = default;
    ~TiffSession() {
        if (mTiff) TIFFClose(mTiff);
    }
    TiffSession(const TiffSession&) = delete;
    TiffSession& operator=(const TiffSession&) = delete;

    // Call once per session. When it fails after libtiff has opened the stream, mTiff stays set
    // and the destructor closes it.
    bool open(const uint8_t* data, size_t length) {
        if (!data || length == 0) return false;
        mStream = {data, length, 0};
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        if (!options) return false;
        TIFFOpenOptionsSetErrorHandlerExtR(options, logError, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
        // No single buffer larger than the largest picture the readers accept.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxImagePixels * 4));
        // "m": never map the stream, it is already in memory.
        mTiff = TIFFClientOpenExt("memory", "rm", &mStream, readBytes, refuseWrite, seekTo,
                                  closeStream, streamSize, noMapping, noUnmapping, options);
        // libtiff takes over the settings during the open call, so the options can go whether or
        // not it succeeded.
        TIFFOpenOptionsFree(options);
        if (!mTiff) return false;
        uint32_t width = 0, height = 0;
        if (!TIFFGetField(mTiff, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(mTiff, TIFFTAG_IMAGELENGTH, &height)) {
            ZELogWarn("TIFF has no picture size");
            return false;
        }
        mWidth = width;
        mHeight = height;
        uint16_t orientation = ORIENTATION_TOPLEFT;
        TIFFGetFieldDefaulted(mTiff, TIFFTAG_ORIENTATION, &orientation);
        // A damaged tag, such as 0 or 9, counts as top-left, so the later calls that take the
        // orientation only see 1 to 8.
        mOrientation = orientation >= 1 && orientation <= 8 ? orientation : ORIENTATION_TOPLEFT;
        return true;
    }

    TIFF* tiff() const { return mTiff; }
    int64_t width() const { return mWidth; }
    int64_t height() const { return mHeight; }
    // The orientation tag; its values are the ones Exif took over.
    int orientation() const { return mOrientation; }

    // Extra samples of unspecified kind do not count as alpha. The kinds array belongs to libtiff
    // and must not be freed here.
    bool hasAlpha() const {
        uint16_t count = 0;
        uint16_t* kinds = nullptr;
        if (!TIFFGetField(mTiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || !kinds) return false;
        for (uint16_t i = 0; i < count; ++i) {
            if (kinds[i] == EXTRASAMPLE_ASSOCALPHA || kinds[i] == EXTRASAMPLE_UNASSALPHA)
                return true;
        }
        return false;
    }

private:
    // libtiff keeps a pointer to this member, so the session must stay at one address while open;
    // the deleted copy operations help to ensure that.
    MemoryStream mStream;
    TIFF* mTiff = nullptr;
    // Wide enough for the tags' whole unsigned 32-bit range, so a huge size reaches the limit
    // check unchanged instead of turning negative.
    int64_t mWidth = 0;
    int64_t mHeight = 0;
    int mOrientation = ORIENTATION_TOPLEFT;
};

}  // namespace

bool TiffImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    TiffSession session;
    if (!session.open(data, length) || session.width() <= 0 || session.height() <= 0) return false;
    // The header path has no size limit, so values are clamped to fit an int: 3000000000 is
    // reported as 2147483647.
    header.width = static_cast<int>(std::min<int64_t>(session.width(), INT32_MAX));
    header.height = static_cast<int>(std::min<int64_t>(session.height(), INT32_MAX));
    header.orientation = ExifOrientation::toPlatform(session.orientation());
    return true;
}

std::unique_ptr<PlatformImage> TiffImageReader::decode(const uint8_t* data, size_t length) {
    TiffSession session;
    if (!session.open(data, length) ||
        !ImageSizeAllowed(session.width(), session.height(), "TIFF")) {
        return nullptr;
    }
    char why[1024] = {};
    // Asks before allocating whether libtiff's RGBA conversion supports this layout; the reason
    // for a refusal lands in the buffer.
    if (!TIFFRGBAImageOK(session.tiff(), why)) {
        ZELogWarn("TIFF picture cannot be decoded: %s", why);
        return nullptr;
    }
    auto image = std::make_unique<PlatformImage>();
    image->width = static_cast<int>(session.width());
    image->height = static_cast<int>(session.height());
    image->pixels = AllocatePixels(image->width, image->height, true);
    if (!image->pixels) return nullptr;
    // Asking for the file's own orientation keeps the rows as stored (no flip); the orientation
    // is then recorded like the other readers do. Each pixel comes as R, G, B, A in memory.
    if (!TIFFReadRGBAImageOriented(session.tiff(), static_cast<uint32_t>(image->width),
                                   static_cast<uint32_t>(image->height),
                                   reinterpret_cast<uint32_t*>(image->pixels.get()),
                                   session.orientation(), 1)) {
        // The final argument 1 makes libtiff stop at the first error, so damaged data ends here
        // instead of yielding a partly filled picture.
        ZELogWarn("TIFF picture data cannot be decoded");
        return nullptr;
    }
    uint8_t* p = image->pixels.get();
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    // Swaps red and blue in each pixel: bytes 10, 20, 30, 255 become 30, 20, 10, 255.
    for (size_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
    image->alphaInfo =
        session.hasAlpha() ? ImageAlphaInfo::PremultipliedFirst : ImageAlphaInfo::NoneSkipFirst;
    image->orientation = ExifOrientation::toPlatform(session.orientation());
    return image;
}

}  // namespace Tolvane::Core
