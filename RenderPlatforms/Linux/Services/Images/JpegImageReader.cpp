#include "RenderPlatforms/Linux/Services/Images/JpegImageReader.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <csetjmp>
#include <cstdio>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ExifOrientation.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

struct JpegErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool truncated;
};

// libjpeg's default error handler ends the process; ours logs and jumps back to the decoder.
// Nothing between the jump and its target owns resources (only libjpeg's C frames), so the jump
// skips no destructor.
void onJpegError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    ZELogWarn("JPEG decoding failed: %s", message);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void onJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    error->base.num_warnings++;
    if (error->base.msg_code == JWRN_JPEG_EOF) error->truncated = true;
}

struct JpegDecoder {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    bool created = false;
};

ImageOrientation orientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 1 || marker->data_length < 6) continue;
        const int exif = ExifOrientation::fromApp1(marker->data, marker->data_length);
        if (exif != ExifOrientation::kUpright) return ExifOrientation::toPlatform(exif);
    }
    return kOrientationUp;
}

// Turns the four CMYK bytes of every pixel into B, G, R, 255. Adobe's files store the inks
// inverted (0 = full ink), which makes the conversion a plain product.
void convertCmykToBgra(uint8_t* p, size_t count, bool adobeInverted) {
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned c = p[0], m = p[1], y = p[2], k = p[3];
        if (!adobeInverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        p[0] = static_cast<uint8_t>(y * k / 255);
        p[1] = static_cast<uint8_t>(m * k / 255);
        p[2] = static_cast<uint8_t>(c * k / 255);
        p[3] = 255;
    }
}

// Reads the header and, with an image to fill, the pixels. Only C calls follow the setjmp; the
// objects it touches live in the caller's frame.
bool runDecoder(JpegDecoder& d, const uint8_t* data, size_t length, ImageHeader& header,
                PlatformImage* image) {
    d.info.err = jpeg_std_error(&d.error.base);
    d.error.base.error_exit = onJpegError;
    d.error.base.emit_message = onJpegMessage;
    d.error.truncated = false;
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, static_cast<unsigned long>(length));
    jpeg_save_markers(&d.info, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
    header.width = static_cast<int>(d.info.image_width);
    header.height = static_cast<int>(d.info.image_height);
    header.orientation = orientationOf(d.info);
    if (!image) return true;
    if (!ImageSizeAllowed(d.info.image_width, d.info.image_height, "JPEG")) return false;

    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 4) return false;
    image->width = static_cast<int>(d.info.output_width);
    image->height = static_cast<int>(d.info.output_height);
    image->pixels = AllocatePixels(image->width, image->height, false);
    if (!image->pixels) return false;
    const size_t stride = image->bytesPerRow();
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = image->pixels.get() + d.info.output_scanline * stride;
        jpeg_read_scanlines(&d.info, &row, 1);
        if (d.error.truncated) {
            ZELogWarn("JPEG data ends before the picture does");
            return false;
        }
    }
    if (cmyk) {
        convertCmykToBgra(image->pixels.get(), static_cast<size_t>(image->width) * image->height,
                          d.info.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&d.info);
    image->alphaInfo = ImageAlphaInfo::NoneSkipFirst;
    image->orientation = header.orientation;
    return !d.error.truncated;
}

bool decodeJpeg(const uint8_t* data, size_t length, ImageHeader& header, PlatformImage* image) {
    if (!data || length == 0) return false;
    JpegDecoder decoder;
    const bool ok = runDecoder(decoder, data, length, header, image);
    if (decoder.created) jpeg_destroy_decompress(&decoder.info);
    return ok;
}

}  // namespace

bool JpegImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    return decodeJpeg(data, length, header, nullptr);
}

std::unique_ptr<PlatformImage> JpegImageReader::decode(const uint8_t* data, size_t length) {
    auto image = std::make_unique<PlatformImage>();
    ImageHeader header;
    if (!decodeJpeg(data, length, header, image.get())) return nullptr;
    return image;
}

}  // namespace Tolvane::Core
