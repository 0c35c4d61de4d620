/*
 * Feeds a byte buffer to OpenJPEG through read, skip and seek callbacks and turns the decoded
 * component planes into packed 8-bit pixels. Both entry points open a session on the stack, which
 * parses the header; decoding then checks size and colour space before OpenJPEG unpacks samples.
 * The component readers refer to planes owned by the session's image, so they must not outlive the
 * session. The input buffer is not copied and has to stay valid for the whole call.
 */
#include "RenderPlatforms/Linux/Services/Images/Jpeg2000ImageReader.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

const uint8_t kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};

// The bytes OpenJPEG reads through its stream callbacks; they must outlive the session.
struct MemoryStream {
    const uint8_t* data = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
};

OPJ_SIZE_T readBytes(void* into, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    // OpenJPEG takes -1, not 0, as the end of the stream.
    if (stream->position >= stream->length) return static_cast<OPJ_SIZE_T>(-1);
    // The last read may be short: with 10 bytes left and 64 asked for, 10 are copied and 10 is
    // returned.
    const uint64_t n = std::min<uint64_t>(count, stream->length - stream->position);
    std::memcpy(into, stream->data + stream->position, n);
    stream->position += n;
    return static_cast<OPJ_SIZE_T>(n);
}

// Returns the distance really moved, which is shorter than asked at the end of the data: from
// position 90 of 100, a skip of 20 returns 10. A skip to before the start returns -1 and leaves
// the position alone.
OPJ_OFF_T skipBytes(OPJ_OFF_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    const int64_t target = static_cast<int64_t>(stream->position) + count;
    if (target < 0) return -1;
    const uint64_t before = stream->position;
    stream->position = std::min<uint64_t>(static_cast<uint64_t>(target), stream->length);
    return static_cast<OPJ_OFF_T>(stream->position) - static_cast<OPJ_OFF_T>(before);
}

OPJ_BOOL seekTo(OPJ_OFF_T offset, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    // An offset equal to the length is valid; the next read then reports the end.
    if (offset < 0 || static_cast<uint64_t>(offset) > stream->length) return OPJ_FALSE;
    stream->position = static_cast<uint64_t>(offset);
    return OPJ_TRUE;
}

// Cuts the message to 255 characters and drops one trailing newline, as OpenJPEG ends its messages
// with one.
void logError(const char* message, void*) {
    char line[256];
    std::snprintf(line, sizeof line, "%s", message ? message : "unknown error");
    const size_t end = std::strlen(line);
    if (end > 0 && line[end - 1] == '\n') line[end - 1] = '\0';
    ZELogWarn("JPEG 2000 data cannot be read: %s", line);
}

void ignoreMessage(const char*, void*) {}

// One codec, stream and image of a read from memory, released with the session.
class Jpeg2000Session {
public:
    Jpeg2000Session() = default;
    ~Jpeg2000Session() {
        // Each handle is tested because open() can stop at several points and leave later ones
        // null.
        if (mImage) opj_image_destroy(mImage);
        if (mCodec) opj_destroy_codec(mCodec);
        if (mStream) opj_stream_destroy(mStream);
    }
    // A copy would release the handles twice, and the stream keeps the address of this object's
    // mMemory.
    Jpeg2000Session(const Jpeg2000Session&) = delete;
    Jpeg2000Session& operator=(const Jpeg2000Session&) = delete;

    // Callbacks, stream length and message handlers are set before opj_read_header, which already
    // pulls bytes through them. On false the handles made so far stay with the session and its
    // destructor releases them.
    bool open(const uint8_t* data, size_t length) {
        if (!data || length < sizeof kCodestreamStart) return false;
        // The codec must be chosen before parsing: data that starts with the codestream bytes goes
        // to the raw J2K decoder, and everything else is tried as a JP2 file.
        const bool bare = std::memcmp(data, kCodestreamStart, sizeof kCodestreamStart) == 0;
        mMemory = {data, length, 0};
        mStream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        mCodec = opj_create_decompress(bare ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
        if (!mStream || !mCodec) return false;
        opj_stream_set_user_data(mStream, &mMemory, nullptr);
        // OpenJPEG works out the bytes left from this length, so it must match the buffer.
        opj_stream_set_user_data_length(mStream, length);
        opj_stream_set_read_function(mStream, readBytes);
        opj_stream_set_skip_function(mStream, skipBytes);
        opj_stream_set_seek_function(mStream, seekTo);
        opj_set_error_handler(mCodec, logError, nullptr);
        opj_set_warning_handler(mCodec, ignoreMessage, nullptr);
        opj_set_info_handler(mCodec, ignoreMessage, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        // Strict: a truncated codestream is an error, not a partly decoded picture.
        if (!opj_setup_decoder(mCodec, &parameters) ||
            !opj_decoder_set_strict_mode(mCodec, OPJ_TRUE) ||
            !opj_read_header(mStream, mCodec, &mImage) || !mImage) {
            return false;
        }
        // The picture covers x0 up to but not including x1 on a grid whose origin need not be 0:
        // x0 = 10 and x1 = 110 make 100 columns. Refusing empty areas here keeps width() and
        // height() at 1 or more.
        if (mImage->x1 <= mImage->x0 || mImage->y1 <= mImage->y0 || mImage->numcomps == 0) {
            ZELogWarn("JPEG 2000 picture has no area or no components");
            return false;
        }
        return true;
    }

    // Needs a successful open() and uses up the stream, so call it once. Trouble found while
    // finishing the stream fails the picture too.
    bool decode() {
        return opj_decode(mCodec, mStream, mImage) && opj_end_decompress(mCodec, mStream);
    }

    const opj_image_t& image() const { return *mImage; }
    // The grid coordinates are unsigned 32-bit values, so the difference is taken in 64 bits,
    // where even 4294967295 fits.
    int64_t width() const { return int64_t{mImage->x1} - mImage->x0; }
    int64_t height() const { return int64_t{mImage->y1} - mImage->y0; }

private:
    MemoryStream mMemory;
    opj_stream_t* mStream = nullptr;
    opj_codec_t* mCodec = nullptr;
    opj_image_t* mImage = nullptr;
};

// Reads one component as 8-bit samples, whatever its precision, sign and subsampling.
class ComponentReader {
public:
    // Call usable() first: a precision of 0 would make mMax 0, and at() divides by it. Signed
    // samples are shifted to start at 0, so 8-bit -128..127 becomes 0..255; mMax is the largest
    // sample, 4095 for 12 bits.
    explicit ComponentReader(const opj_image_comp_t& component) : mComponent(component) {
        mOffset = component.sgnd ? int64_t{1} << (component.prec - 1) : 0;
        mMax = (int64_t{1} << component.prec) - 1;
    }

    static bool usable(const opj_image_comp_t& component) {
        return component.data && component.w > 0 && component.h > 0 && component.dx > 0 &&
               component.dy > 0 && component.prec >= 1 && component.prec <= 31;
    }

    uint8_t at(int x, int y) const {
        // Picture coordinates are divided by the subsampling step: with dx = 2, columns 0 and 1
        // both read sample 0. The minimum keeps the right and bottom edges inside a plane that is
        // smaller than the division suggests.
        const uint32_t cx =
            std::min<uint32_t>(static_cast<uint32_t>(x) / mComponent.dx, mComponent.w - 1);
        const uint32_t cy =
            std::min<uint32_t>(static_cast<uint32_t>(y) / mComponent.dy, mComponent.h - 1);
        const int64_t value = std::clamp<int64_t>(
            int64_t{mComponent.data[size_t{cy} * mComponent.w + cx]} + mOffset, 0, mMax);
        // Scales to 0..255 and rounds to nearest: the 12-bit value 2048 gives (522240 + 2047) /
        // 4095 = 128, and a 1-bit 1 gives 255.
        return static_cast<uint8_t>((value * 255 + mMax / 2) / mMax);
    }

private:
    const opj_image_comp_t& mComponent;
    int64_t mOffset = 0;
    int64_t mMax = 1;
};

}  // namespace

bool Jpeg2000ImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    Jpeg2000Session session;
    if (!session.open(data, length)) return false;
    // A width above INT32_MAX is capped instead of turning negative. The size limits are not
    // applied here, so callers may see sizes that decode() refuses.
    header.width = static_cast<int>(std::min<int64_t>(session.width(), INT32_MAX));
    header.height = static_cast<int>(std::min<int64_t>(session.height(), INT32_MAX));
    header.orientation = kOrientationUp;
    return true;
}

std::unique_ptr<PlatformImage> Jpeg2000ImageReader::decode(const uint8_t* data, size_t length) {
    Jpeg2000Session session;
    // The size is checked between header and decoding, before sample memory is needed for the full
    // picture.
    if (!session.open(data, length) ||
        !ImageSizeAllowed(session.width(), session.height(), "JPEG 2000")) {
        return nullptr;
    }
    const OPJ_COLOR_SPACE space = session.image().color_space;
    if (space == OPJ_CLRSPC_SYCC || space == OPJ_CLRSPC_EYCC || space == OPJ_CLRSPC_CMYK) {
        ZELogWarn("JPEG 2000 colour space %d is not supported", static_cast<int>(space));
        return nullptr;
    }
    if (!session.decode()) return nullptr;
    const opj_image_t& decoded = session.image();
    const uint32_t count = decoded.numcomps;
    // Tested after decoding, since the planes have no data before it. Components past the fourth
    // are ignored, so a bad fifth one does not fail the picture.
    for (uint32_t c = 0; c < std::min<uint32_t>(count, 4); ++c) {
        if (!ComponentReader::usable(decoded.comps[c])) {
            ZELogWarn("JPEG 2000 component %u cannot be read", c);
            return nullptr;
        }
    }
    const bool grey = count < 3;
    const bool hasAlpha = count == 2 || count >= 4;
    const ComponentReader first(decoded.comps[0]);
    // With one or two components the same grey plane serves red, green and blue.
    const ComponentReader second(decoded.comps[grey ? 0 : 1]);
    const ComponentReader third(decoded.comps[grey ? 0 : 2]);
    // Without alpha this is bound to component 0 just to have a valid reference; the loop then
    // writes 255 and does not read it.
    const ComponentReader alpha(decoded.comps[hasAlpha ? (grey ? 1 : 3) : 0]);

    auto image = std::make_unique<PlatformImage>();
    image->width = static_cast<int>(session.width());
    image->height = static_cast<int>(session.height());
    image->pixels = AllocatePixels(image->width, image->height, false);
    if (!image->pixels) return nullptr;
    uint8_t* out = image->pixels.get();
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x, out += 4) {
            // Components come as R, G, B while memory order is B, G, R, so the third is written
            // first.
            out[0] = third.at(x, y);
            out[1] = second.at(x, y);
            out[2] = first.at(x, y);
            out[3] = hasAlpha ? alpha.at(x, y) : 255;
        }
    }
    image->alphaInfo = hasAlpha ? ImageAlphaInfo::First : ImageAlphaInfo::NoneSkipFirst;
    return image;
}

}  // namespace Tolvane::Core
