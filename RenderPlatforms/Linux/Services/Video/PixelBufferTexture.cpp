/*
 * Keeps one GL texture in step with the pictures passed to upload. The recorded size and format
 * describe the storage the texture has now, and comparing them with the incoming picture decides
 * between allocating and refilling. They change only after a successful upload or a release.
 */
#include "RenderPlatforms/Linux/Services/Video/PixelBufferTexture.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLError.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

PixelBufferTexture::~PixelBufferTexture() {
    if (mName != 0 && GLContextGetCurrentContext() != nullptr) release();
}

void PixelBufferTexture::release() {
    if (mName != 0) Driver::GL()->glDeleteTextures(1, &mName);
    mName = 0;
    mWidth = mHeight = 0;
}

bool PixelBufferTexture::upload(const PixelBuffer& picture) {
    if (picture.empty()) return false;
    OpenGLSuite* gl = Driver::GL();
    const int w = picture.width();
    const int h = picture.height();
    const GLenum layout = picture.format() == PixelFormat::BGRA ? GL_BGRA_EXT : GL_RGBA;
    // A second 1920x1080 BGRA picture refills the storage; the same size in RGBA allocates again,
    // since the layout differs.
    const bool allocate = mName == 0 || w != mWidth || h != mHeight || picture.format() != mFormat;
    if (mName == 0) {
        gl->glGenTextures(1, &mName);
        if (mName == 0) {
            ZELogError("PixelBufferTexture: no texture name");
            return false;
        }
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mName);
    // Filter and wrap settings stay with the texture object, so refills need not repeat them.
    if (allocate) {
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const bool uploaded =
        UploadTextureRows(allocate, w, h, picture.stride(), layout, picture.data(), mPacked);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    if (!uploaded) {
        // Storage that was refused leaves no texture to show: it goes, and the next upload
        // allocates afresh.
        if (allocate) release();
        return false;
    }
    // Recorded last: set before a failed upload, these would make the next one refill storage that
    // does not match.
    mWidth = w;
    mHeight = h;
    mFormat = picture.format();
    return true;
}

}  // namespace Tolvane::Core
