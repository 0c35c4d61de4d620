#include "Render/GPU/GLTextureUtil.h"

#include <atomic>
#include <cstdlib>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLError.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Sources/TLPixelData.h"

namespace Tolvane {
namespace Core {

namespace {

// How this driver takes BGRA data into a texture, found at the first BGRA upload.
enum BgraRule : int { kBgraUnknown = 0, kBgraIntoRgba = 1, kBgraIntoBgra = 2 };
std::atomic<int> gBgraRule{kBgraUnknown};

void setLinearClampParameters(OpenGLSuite* gl) {
    gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLTexture createHalfFloatTexture(int width, int height, bool hasAlpha, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, hasAlpha ? GL_RGBA16F : GL_RGB16F, width, height, 0,
                     hasAlpha ? GL_RGBA : GL_RGB, GL_HALF_FLOAT, pixels);
    setLinearClampParameters(gl);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return GLTexture(id, width, height, false, kColorFormatRGBA);
}

// Generates a texture with the parameters of CreateTexture and uploads the pixels into it.
GLuint createFilledTexture(int width, int height, GLenum layout, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    setLinearClampParameters(gl);
    UploadTexturePixels(true, width, height, layout, pixels);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return id;
}

void replaceTextureContent(GLuint id, int width, int height, GLenum layout, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    UploadTexturePixels(false, width, height, layout, pixels);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

bool UploadTexturePixels(bool allocate, int width, int height, GLenum layout, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    if (layout != GL_BGRA_EXT) {
        if (allocate) {
            gl->glTexImage2D(GL_TEXTURE_2D, 0, layout, width, height, 0, layout,
                             GL_UNSIGNED_BYTE, pixels);
        } else {
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, layout, GL_UNSIGNED_BYTE,
                                pixels);
        }
        return true;
    }

    int rule = gBgraRule.load(std::memory_order_relaxed);
    if (rule != kBgraIntoBgra) {
        if (rule == kBgraUnknown) GLCheckError("before the first BGRA upload");
        if (allocate) {
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT,
                             GL_UNSIGNED_BYTE, pixels);
        } else {
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA_EXT,
                                GL_UNSIGNED_BYTE, pixels);
        }
        if (rule == kBgraIntoRgba) return true;
        const GLenum error = gl->glGetError();
        if (error == GL_NO_ERROR) {
            gBgraRule.store(kBgraIntoRgba, std::memory_order_relaxed);
            return true;
        }
        ZELogInfo("BGRA data into RGBA textures refused (%s): using BGRA textures",
                  GLErrorName(error));
        gBgraRule.store(kBgraIntoBgra, std::memory_order_relaxed);
    }
    // The extension's own rule: BGRA data into a BGRA texture. A texture allocated as RGBA must
    // be allocated again to take BGRA data.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT,
                     GL_UNSIGNED_BYTE, pixels);
    return GLCheckError("BGRA texture upload");
}

GLTexture CreateTexture(int width, int height, bool hasAlpha, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    const GLenum layout = hasAlpha ? GL_RGBA : GL_RGB;
    gl->glTexImage2D(GL_TEXTURE_2D, 0, layout, width, height, 0, layout, GL_UNSIGNED_BYTE, pixels);
    setLinearClampParameters(gl);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return GLTexture(id, width, height, false, kColorFormatRGBA);
}

GLTexture CreateTextureFloat(int width, int height, bool hasAlpha, const void* pixels) {
    return createHalfFloatTexture(width, height, hasAlpha, pixels);
}

GLTexture CreateTextureFloat32(int width, int height, bool hasAlpha, const void* pixels) {
    return createHalfFloatTexture(width, height, hasAlpha, pixels);
}

void DeleteTexture(const GLTexture& texture) {
    if (texture.id == 0) return;
    GLuint id = texture.id;
    Driver::GL()->glDeleteTextures(1, &id);
}

bool UpdatePixelDataTexture(GLTexture& texture, const std::shared_ptr<TLPixelData>& data,
                            AVFileType fileType) {
    if (!data || data->pixels == nullptr) return false;
    GLenum layout;
    if (data->colorFormat == kColorFormatRGB) {
        layout = GL_RGB;
    } else if (fileType == kAVFileTypeVideo || fileType == kAVFileTypeImage ||
               fileType == kAVFileTypeImageSequence) {
        layout = GL_BGRA_EXT;
    } else {
        layout = GL_RGBA;
    }
    if (texture.id != 0) {
        replaceTextureContent(texture.id, data->width, data->height, layout, data->pixels);
    } else {
        texture.id = createFilledTexture(data->width, data->height, layout, data->pixels);
    }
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

namespace {

bool uploadDecodedImage(uint8_t* pixels, int width, int height, ColorFormat format, bool flipped,
                        GLTexture& texture) {
    const GLenum layout = format == kColorFormatRGB ? GL_RGB : GL_BGRA_EXT;
    if (texture.id != 0) {
        replaceTextureContent(texture.id, width, height, layout, pixels);
    } else {
        texture.id = createFilledTexture(width, height, layout, pixels);
        texture.width = width;
        texture.height = height;
        texture.format = format;
    }
    texture.upsideDown = !flipped;
    std::free(pixels);
    return true;
}

}  // namespace

bool UpdateImageTexture(const std::string& path, GLTexture& texture, bool matting) {
    int width = 0, height = 0;
    ColorFormat format = kColorFormatNone;
    bool flipped = false;
    uint8_t* pixels =
        ImageLoader::instance()->load(path, width, height, format, flipped, matting);
    if (pixels == nullptr) return false;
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
    ColorFormat format = kColorFormatNone;
    bool flipped = false;
    uint8_t* pixels =
        ImageLoader::instance()->load(bytes, static_cast<int32_t>(length), width, height, format, flipped);
    if (pixels == nullptr) return false;
    return uploadDecodedImage(pixels, width, height, format, flipped, texture);
}

bool UpdateImageTexture(const uint8_t* bytes, uint32_t length,
                        std::shared_ptr<GLTexture>& texture) {
    GLTexture fresh;
    if (!UpdateImageTexture(bytes, length, fresh)) return false;
    if (texture) {
        *texture = fresh;  // assignment clears the back link
    } else {
        texture = std::make_shared<GLTexture>(fresh);
    }
    return true;
}

}  // namespace Core
}  // namespace Tolvane
