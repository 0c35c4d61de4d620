#include "Render/Sources/ImageLoader.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace Tolvane {
namespace Core {

namespace {

ImageLoader* gImageLoader = nullptr;

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// libjpeg reports errors by longjmp: only plain data lives in this frame.
uint8_t* decodeJpeg(const uint8_t* data, unsigned long length, int* width, int* height) {
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegErrorExit;
    errors.base.output_message = jpegSilence;
    uint8_t* volatile pixels = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(info.output_width) * 4;
    pixels = static_cast<uint8_t*>(std::malloc(stride * info.output_height));
    if (pixels == nullptr) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return pixels;
}

uint8_t* decodePng(const uint8_t* data, size_t length, int* width, int* height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, length)) return nullptr;
    image.format = PNG_FORMAT_BGRA;
    const size_t size = PNG_IMAGE_SIZE(image);
    auto* pixels = static_cast<uint8_t*>(std::malloc(size));
    if (pixels == nullptr || !png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        png_image_free(&image);
        std::free(pixels);
        return nullptr;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

}  // namespace

ImageLoader::~ImageLoader() {
    if (gImageLoader == this) gImageLoader = nullptr;
}

ImageLoader* ImageLoader::instance() {
    static ImageLoader* loader = gImageLoader = new ImageLoader();
    return loader;
}

uint8_t* ImageLoader::load(const std::string& path, int* width, int* height, ColorFormat* format,
                           bool* flipped, bool) {
    if (path.empty()) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    if (bytes.size() > UINT32_MAX) return nullptr;
    return load(bytes.data(), static_cast<uint32_t>(bytes.size()), width, height, format,
                flipped);
}

uint8_t* ImageLoader::load(const uint8_t* data, uint32_t length, int* width, int* height,
                           ColorFormat* format, bool* flipped) {
    if (data == nullptr || length < 8) return nullptr;
    int w = 0, h = 0;
    uint8_t* pixels = nullptr;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        pixels = decodeJpeg(data, length, &w, &h);
    } else if (std::memcmp(data, kPngSignature, 8) == 0) {
        pixels = decodePng(data, length, &w, &h);
    }
    if (pixels == nullptr) return nullptr;
    if (width) *width = w;
    if (height) *height = h;
    if (format) *format = kColorFormatRGBA;
    if (flipped) *flipped = false;
    return pixels;
}

}  // namespace Core
}  // namespace Tolvane
