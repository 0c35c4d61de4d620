/*
 * Creates, fills and deletes 2D textures, and switches textures to unfiltered sampling for a
 * while. The upload functions write to whatever texture is bound on the active unit, so the
 * creating and replacing helpers bind on unit 0 first and unbind afterwards. How BGRA data is
 * uploaded is learned once and shared by later uploads through an atomic. Encoded images go to a
 * decoder function that must be installed beforehand.
 */
#include "Render/GPU/GLTextureUtil.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLError.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// How this driver takes BGRA data into a texture, found at the first BGRA upload.
enum BgraRule : int { kBgraUnknown = 0, kBgraIntoRgba = 1, kBgraIntoBgra = 2 };
// Relaxed access is enough because no other data is published through this value; threads that
// probe at the same time each store what they found.
std::atomic<int> gBgraRule{kBgraUnknown};

void setLinearClampParameters(OpenGLSuite* gl) {
    // GL's default minifying filter needs mipmaps, and these textures have one level: without this
    // they would be incomplete and could not be sampled properly. OpenGL ES 2 also demands edge
    // clamping for sizes that are not powers of two.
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
    // Pixels are read as 16-bit halves; null only reserves storage.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, hasAlpha ? GL_RGBA16F : GL_RGB16F, width, height, 0,
                     hasAlpha ? GL_RGBA : GL_RGB, GL_HALF_FLOAT, pixels);
    setLinearClampParameters(gl);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return GLTexture(id, width, height, false, ColorFormatRGBA16F);
}

// Generates a texture with the parameters of CreateTexture and uploads the pixels into it.
// 0 when the texture's storage was refused (the texture made for it is deleted).
GLuint createFilledTexture(int width, int height, GLenum layout, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    setLinearClampParameters(gl);
    const bool filled = UploadTexturePixels(true, width, height, layout, pixels);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    // Returning 0 lets the caller's handle stay empty, so a later fill starts again with a new
    // texture.
    if (!filled && id != 0) {
        gl->glDeleteTextures(1, &id);
        id = 0;
    }
    return id;
}

// Errors earlier calls left pending, read silently: an allocation's check must not blame one of
// them on the allocation.
void clearPendingErrors(OpenGLSuite* gl) {
    // The bound keeps the loop finite if GL goes on reporting an error, as it may without a usable
    // context. With three errors pending, the fourth read ends it.
    constexpr int kMaxErrorsDrained = 8;
    for (int i = 0; i < kMaxErrorsDrained && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
}

// After an allocating upload: false, with a log line, when GL refused it (its storage could not
// be had: GL_OUT_OF_MEMORY).
bool allocationTaken(int width, int height) {
    // Meaningful only if clearPendingErrors ran before the upload, since GL reports errors that
    // were recorded earlier too.
    const GLenum error = Driver::GL()->glGetError();
    if (error == GL_NO_ERROR) return true;
    ZELogWarn("GL error %s (0x%04x) allocating a %dx%d texture", GLErrorName(error), error, width,
              height);
    return false;
}

void replaceTextureContent(GLuint id, int width, int height, GLenum layout, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    // The size must fit the storage the texture already has, as this path normally writes into it
    // from corner 0, 0.
    UploadTexturePixels(false, width, height, layout, pixels);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace

// Needs the target texture bound to GL_TEXTURE_2D on the active unit. For BGRA data the first
// upload serves as a probe: its error decides the rule, and later calls go straight to the layout
// that worked.
bool UploadTexturePixels(bool allocate, int width, int height, GLenum layout, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    // A texture's storage may be refused (a large picture when memory has run out): allocations
    // are checked; replacing content in storage the texture has is not.
    if (allocate) clearPendingErrors(gl);
    if (layout != GL_BGRA_EXT) {
        if (allocate) {
            // The layout serves as internal format and as data format, because OpenGL ES 2
            // requires the two to match.
            gl->glTexImage2D(GL_TEXTURE_2D, 0, layout, width, height, 0, layout, GL_UNSIGNED_BYTE,
                             pixels);
            return allocationTaken(width, height);
        }
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, layout, GL_UNSIGNED_BYTE,
                            pixels);
        return true;
    }

    int rule = gBgraRule.load(std::memory_order_relaxed);
    if (rule != kBgraIntoBgra) {
        // The probe is judged by the next glGetError, so an error pending from earlier calls could
        // pass for a refusal of the layout.
        if (rule == kBgraUnknown) GLCheckError("before the first BGRA upload");
        if (allocate) {
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA_EXT,
                             GL_UNSIGNED_BYTE, pixels);
        } else {
            gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA_EXT,
                                GL_UNSIGNED_BYTE, pixels);
        }
        // With the rule known, a replacement returns true without reading GL's error state.
        if (rule == kBgraIntoRgba) return !allocate || allocationTaken(width, height);
        const GLenum error = gl->glGetError();
        if (error == GL_NO_ERROR) {
            gBgraRule.store(kBgraIntoRgba, std::memory_order_relaxed);
            return true;
        }
        // Refused storage says nothing of the layouts the driver takes.
        if (error == GL_OUT_OF_MEMORY) {
            ZELogWarn("GL error %s (0x%04x) allocating a %dx%d texture", GLErrorName(error), error,
                      width, height);
            // The rule stays unknown, so the next BGRA upload probes again.
            return false;
        }
        ZELogInfo("BGRA data into RGBA textures refused (%s): using BGRA textures",
                  GLErrorName(error));
        // Control falls through, so the refused pixels are uploaded again below; later calls skip
        // the RGBA attempt altogether.
        gBgraRule.store(kBgraIntoBgra, std::memory_order_relaxed);
    }
    // The extension's own rule: BGRA data into a BGRA texture. A texture allocated as RGBA must
    // be allocated again to take BGRA data.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                     pixels);
    return GLCheckError("BGRA texture upload");
}

// Uploads rows that may have padding after them. The stride is in bytes, with 0 meaning tightly
// packed, and pixels are four bytes wide, so GL_RGB data does not fit here.
bool UploadTextureRows(bool allocate, int width, int height, int stride, GLenum layout,
                       const uint8_t* pixels, std::vector<uint8_t>& packed) {
    constexpr int kBytesPerPixel = 4;
    const size_t packedRow = static_cast<size_t>(width) * kBytesPerPixel;
    // A width of 100 gives a packed row of 400 bytes; strides of 0 and 400 go straight through,
    // while 448 needs one of the two ways below.
    if (stride == 0 || static_cast<size_t>(stride) == packedRow) {
        return UploadTexturePixels(allocate, width, height, layout, pixels);
    }
    OpenGLSuite* gl = Driver::GL();
    if (GLBase::IsOpenGLES3(GLBase::GetOpenGLVersion())) {
        // GL counts the row length in pixels: a stride of 448 becomes 112. The stride must be a
        // multiple of 4 for this to be exact.
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, stride / kBytesPerPixel);
        const bool uploaded = UploadTexturePixels(allocate, width, height, layout, pixels);
        // This is context state, and a value left set would skew the row starts of later uploads;
        // 0 means that rows are as long as the upload's width.
        gl->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return uploaded;
    }
    // Without row length support the padding is squeezed out on the CPU. The caller's buffer is
    // reused, so repeated uploads of one size need not allocate again.
    packed.resize(packedRow * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        // For width 100 and stride 448, row 2 is copied from byte 896 to byte 800. Padding is
        // never read, so the last row need not have it.
        std::memcpy(packed.data() + packedRow * y, pixels + static_cast<size_t>(stride) * y,
                    packedRow);
    }
    return UploadTexturePixels(allocate, width, height, layout, packed.data());
}

// Saves the texture's two filters and sets them to nearest, leaving it bound to the given unit for
// drawing. Filters belong to the texture, not the unit, so other users of it see the change until
// end runs.
void UnfilteredReads::add(int unit, GLuint texture) {
    // Once the list is full, a further texture is neither bound nor changed.
    if (texture == 0 || mCount == kMaxTextures) return;
    OpenGLSuite* gl = Driver::GL();
    Saved& saved = mSaved[mCount++];
    saved.unit = unit;
    saved.texture = texture;
    gl->glActiveTexture(GL_TEXTURE0 + unit);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &saved.minFilter);
    gl->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &saved.magFilter);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glActiveTexture(GL_TEXTURE0);
}

// Puts back the saved filters, rebinding each texture to its unit because the draws may have bound
// others there. The textures stay bound afterwards.
void UnfilteredReads::end() {
    if (mCount == 0) return;
    OpenGLSuite* gl = Driver::GL();
    // Last added first: a texture added twice ends with the filters it had before the first.
    for (int i = mCount - 1; i >= 0; --i) {
        const Saved& saved = mSaved[i];
        gl->glActiveTexture(GL_TEXTURE0 + saved.unit);
        gl->glBindTexture(GL_TEXTURE_2D, saved.texture);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, saved.minFilter);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, saved.magFilter);
    }
    gl->glActiveTexture(GL_TEXTURE0);
    // Makes a second call do nothing and lets the object be filled again.
    mCount = 0;
}

GLTexture CreateTexture(int width, int height, bool hasAlpha, const void* pixels) {
    OpenGLSuite* gl = Driver::GL();
    // Rows of GL_RGB pixels need not end on four bytes: at width 5 a row has 15, and GL's default
    // alignment of 4 would step 16. The setting stays at 1 after this call.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    const GLenum layout = hasAlpha ? GL_RGBA : GL_RGB;
    // Null pixels reserve storage with undefined content. A refusal is not detected here and the
    // handle still carries its id; GLTextureManager::generateTexture watches for it with a
    // PictureAllocation.
    gl->glTexImage2D(GL_TEXTURE_2D, 0, layout, width, height, 0, layout, GL_UNSIGNED_BYTE, pixels);
    setLinearClampParameters(gl);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return GLTexture(id, width, height, false, ColorFormatRGBA);
}

GLTexture CreateTextureFloat(int width, int height, bool hasAlpha, const void* pixels) {
    return createHalfFloatTexture(width, height, hasAlpha, pixels);
}

// Takes the same path as CreateTextureFloat, so the storage is half-float and the pixels must be
// 16-bit halves.
GLTexture CreateTextureFloat32(int width, int height, bool hasAlpha, const void* pixels) {
    return createHalfFloatTexture(width, height, hasAlpha, pixels);
}

// The handle is const and keeps its id, so neither it nor its copies may be used for drawing
// afterwards.
void DeleteTexture(const GLTexture& texture) {
    if (texture.id == 0) return;
    GLuint id = texture.id;
    Driver::GL()->glDeleteTextures(1, &id);
}

bool FillTexturePixels(GLTexture& texture, int width, int height, GLenum layout,
                       const void* pixels) {
    // Only a layout without alpha proves opacity by itself; any other resets the flag, even if an
    // earlier picture had set it.
    texture.opaque = layout == GL_RGB;
    if (texture.id != 0) {
        // The GL name is kept, so copies of the handle show the new content too. Width and height
        // in the handle are left to the caller.
        replaceTextureContent(texture.id, width, height, layout, pixels);
        return true;
    }
    texture.id = createFilledTexture(width, height, layout, pixels);
    return texture.id != 0;
}

// The count is in pixels of four bytes with alpha last. Null gives false, and a count of 0 gives
// true.
bool PixelsOpaque(const uint8_t* pixels, size_t count) {
    if (pixels == nullptr) return false;
    // Alphas ANDed a block at a time, so that the loop has no branch per pixel.
    constexpr size_t kBlock = 256;
    // A count of 600 is read as 0 to 255, 256 to 511 and 512 to 599. One alpha of 0xFE clears a
    // bit of the block's result, and the scan ends after that block.
    for (size_t start = 0; start < count; start += kBlock) {
        const size_t end = std::min(count, start + kBlock);
        uint8_t all = 0xFF;
        for (size_t i = start; i < end; ++i) all &= pixels[i * 4 + 3];
        if (all != 0xFF) return false;
    }
    return true;
}

namespace {
std::atomic<EncodedImageTextureFunction> gEncodedImageTexture{nullptr};
}  // namespace

void SetEncodedImageTextureFunction(EncodedImageTextureFunction function) {
    // Release here pairs with the acquire in DecodeEncodedImageTexture: whatever the installing
    // thread wrote beforehand is visible to a thread that sees the pointer. Null uninstalls the
    // decoder.
    gEncodedImageTexture.store(function, std::memory_order_release);
}

bool DecodeEncodedImageTexture(const uint8_t* bytes, uint32_t length, GLTexture& texture) {
    // Loaded once, so the pointer tested is the one called, even if another thread replaces it in
    // between.
    EncodedImageTextureFunction function = gEncodedImageTexture.load(std::memory_order_acquire);
    if (function == nullptr) {
        ZELogError("DecodeEncodedImageTexture: no image decoder is installed");
        return false;
    }
    return function(bytes, length, texture);
}

}  // namespace Tolvane::Core
