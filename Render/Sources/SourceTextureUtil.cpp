/*
 * Uploads decoded frames and images into GL textures and records on each texture how its content
 * is to be read. Frames go from TLPixelData straight to FillTexturePixels; images are first
 * decoded by ImageLoader and then handed to uploadDecodedImage, which also releases the loader's
 * buffer. The shared-pointer overloads wrap the ones that take a reference. A static registrar
 * connects the in-memory decoding path to the GPU state without a call from elsewhere.
 */
#include "Render/Sources/SourceTextureUtil.h"

#include <cstdlib>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/TLPixelData.h"

namespace Tolvane::Core {

namespace {

// Takes ownership of the pixels: they are freed on success and on failure, so a caller must not
// use them afterwards.
bool uploadDecodedImage(uint8_t* pixels, int width, int height, ColorFormat format, bool flipped,
                        GLTexture& texture) {
    const GLenum layout = format == ColorFormatRGB ? GL_RGB : GL_BGRA_EXT;
    // Has to be read before the upload, which gives a texture without an id its GL texture; read
    // later, it would be false for new textures too.
    const bool fresh = texture.id == 0;
    if (!FillTexturePixels(texture, width, height, layout, pixels)) {
        std::free(pixels);
        return false;
    }
    if (layout != GL_RGB) {
        // The scan needs the pixels, so it comes before the free. Widening the width first keeps
        // the product out of int: 50000 x 50000 is 2,500,000,000, above the int limit of
        // 2,147,483,647.
        texture.opaque = PixelsOpaque(pixels, static_cast<size_t>(width) * height);
    }
    if (fresh) {
        texture.width = width;
        texture.height = height;
        texture.format = format;
    }
    texture.upsideDown = !flipped;
    std::free(pixels);
    return true;
}

bool decodeEncodedImage(const uint8_t* bytes, uint32_t length, GLTexture& texture) {
    return UpdateImageTexture(bytes, length, texture);
}

// The GPU state decodes its placeholder picture through the image loader.
struct EncodedImageDecoderRegistrar {
    EncodedImageDecoderRegistrar() { SetEncodedImageTextureFunction(&decodeEncodedImage); }
};
// Exists for its constructor alone, which registers the decoder during static initialisation.
const EncodedImageDecoderRegistrar kRegistrar;

}  // namespace

bool UpdatePixelDataTexture(GLTexture& texture, const std::shared_ptr<TLPixelData>& data,
                            AVFileType fileType) {
    if (!data || data->pixels == nullptr) return false;
    GLenum layout;
    if (data->colorFormat == ColorFormatRGB) {
        layout = GL_RGB;
    } else if (fileType == kAVFileTypeVideo || fileType == kAVFileTypeVideoSequence ||
               fileType == kAVFileTypeImage || fileType == kAVFileTypeImageSequence) {
        // Decoded videos (sequences too: their files are videos) and images are B, G, R, A.
        layout = GL_BGRA_EXT;
    } else {
        layout = GL_RGBA;
    }
    // Returning here leaves the recorded size, format and orientation unwritten when the upload
    // fails.
    if (!FillTexturePixels(texture, data->width, data->height, layout, data->pixels)) return false;
    // A still picture is looked at once: an image whose alpha is full everywhere lets the
    // composition know its picture is opaque where the image covers it.
    if (layout != GL_RGB &&
        (fileType == kAVFileTypeImage || fileType == kAVFileTypeImageSequence)) {
        texture.opaque = PixelsOpaque(static_cast<const uint8_t*>(data->pixels),
                                      static_cast<size_t>(data->width) * data->height);
    }
    // Written on each successful upload, so a reused texture follows a change of frame size,
    // unlike in uploadDecodedImage.
    texture.width = data->width;
    texture.height = data->height;
    texture.format = data->colorFormat;
    texture.upsideDown = !data->upright;
    return true;
}

bool UpdatePixelDataTexture(std::shared_ptr<GLTexture>& texture,
                            const std::shared_ptr<TLPixelData>& data, AVFileType fileType) {
    if (!texture) texture = std::make_shared<GLTexture>();
    return UpdatePixelDataTexture(*texture, data, fileType);
}

bool UpdateImageTexture(const std::string& path, GLTexture& texture, bool matting) {
    int width = 0, height = 0;
    ColorFormat format = ColorFormatNone;
    bool flipped = false;
    uint8_t* pixels = ImageLoader::instance()->load(path, width, height, format, flipped, matting);
    if (pixels == nullptr) return false;
    // Rows are packed without padding. With GL's default alignment of 4, a 5-pixel RGB row of 15
    // bytes would be read with a stride of 16, shifting the rows after it.
    Driver::GL()->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return uploadDecodedImage(pixels, width, height, format, flipped, texture);
}

bool UpdateImageTexture(const std::string& path, std::shared_ptr<GLTexture>& texture,
                        bool matting) {
    if (!texture) texture = std::make_shared<GLTexture>();
    return UpdateImageTexture(path, *texture, matting);
}

bool UpdateImageTexture(const uint8_t* bytes, uint32_t length, GLTexture& texture) {
    int width = 0, height = 0;
    ColorFormat format = ColorFormatNone;
    bool flipped = false;
    uint8_t* pixels = ImageLoader::instance()->load(bytes, static_cast<int32_t>(length), width,
                                                    height, format, flipped);
    if (pixels == nullptr) return false;
    return uploadDecodedImage(pixels, width, height, format, flipped, texture);
}

bool UpdateImageTexture(const uint8_t* bytes, uint32_t length,
                        std::shared_ptr<GLTexture>& texture) {
    GLTexture fresh;
    if (!UpdateImageTexture(bytes, length, fresh)) return false;
    // Assigning through the pointer shows the new image to every holder of the shared texture;
    // replacing the pointer would change this one alone.
    if (texture) {
        *texture = fresh;  // assignment clears the back link
    } else {
        texture = std::make_shared<GLTexture>(fresh);
    }
    return true;
}

}  // namespace Tolvane::Core
