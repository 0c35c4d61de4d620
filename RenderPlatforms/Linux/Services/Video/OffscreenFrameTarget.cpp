/*
 * Owns a texture and the framebuffer it is attached to, and copies what was drawn there into
 * memory. create must succeed before readPixels can work; it drops whatever was held before, and
 * the size fields are set only once the framebuffer is complete. Both methods save the caller's
 * framebuffer binding and put it back, on their failure paths as well. The reason for a failed
 * read is kept as text beside the log line.
 */
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"

#include <cstdio>
#include <string>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLBase.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

OffscreenFrameTarget::~OffscreenFrameTarget() {
    // A target that holds nothing never asks for the current context, so it can be destroyed on
    // any thread.
    if (mFramebuffer != 0 || mTexture != 0) {
        if (GLContextGetCurrentContext() != nullptr) release();
    }
}

// Can be called repeatedly: names of 0 are skipped, and zeroing them makes valid() false. Unlike
// the destructor it does not check for a context, so the caller must have one current.
void OffscreenFrameTarget::release() {
    OpenGLSuite* gl = Driver::GL();
    if (mFramebuffer != 0) gl->glDeleteFramebuffers(1, &mFramebuffer);
    if (mTexture != 0) gl->glDeleteTextures(1, &mTexture);
    mFramebuffer = 0;
    mTexture = 0;
    mWidth = mHeight = 0;
}

bool OffscreenFrameTarget::create(int width, int height) {
    release();
    OpenGLSuite* gl = Driver::GL();
    GLint maxSide = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    // Refused before any GL object is made: with a limit of 8192, a frame of 8193x100 stops here.
    // The earlier target is already gone by then.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide) {
        ZELogError("Frame target: unusable size %dx%d (largest side %d)", width, height,
                   static_cast<int>(maxSide));
        return false;
    }
    // The caller may be drawing into a framebuffer other than 0, so its binding is remembered
    // rather than assumed. The texture binding of unit 0 is not saved: it ends as 0, with unit 0
    // active.
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    gl->glGenTextures(1, &mTexture);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, mTexture);
    // GL's default minifying filter expects mipmaps, and this texture has a single level; without
    // a plain filter it would be incomplete when sampled.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    gl->glBindTexture(GL_TEXTURE_2D, 0);

    gl->glGenFramebuffers(1, &mFramebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTexture, 0);
    const GLenum status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (mTexture == 0 || mFramebuffer == 0 || status != GL_FRAMEBUFFER_COMPLETE) {
        ZELogError("Frame target: framebuffer of %dx%d incomplete (status 0x%x)", width, height,
                   static_cast<unsigned>(status));
        release();
        return false;
    }
    mWidth = width;
    mHeight = height;
    // Asked once here, where the context is current, not on every read.
    mHasPackRowLength = GLBase::IsOpenGLES3(GLBase::GetOpenGLVersion());
    return true;
}

// The reason is cleared first, so an empty readFailure() means the last read succeeded. When GL
// reports the error, picture has already been resized and its content should not be used.
bool OffscreenFrameTarget::readPixels(PixelBuffer& picture) {
    mReadFailure.clear();
    if (!valid()) {
        ZELogError("Frame target: nothing to read");
        mReadFailure = "nothing to read";
        return false;
    }
    if (!picture.allocate(mWidth, mHeight, PixelFormat::RGBA)) {
        ZELogError("Frame target: no memory for a %dx%d picture", mWidth, mHeight);
        mReadFailure = "no memory for a " + std::to_string(mWidth) + "x" + std::to_string(mHeight) +
                       " picture";
        return false;
    }
    OpenGLSuite* gl = Driver::GL();
    // Errors left by earlier calls would be taken for this read's (a context holds few flags).
    for (int i = 0; i < 8 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);

    // Compares the bytes of a packed row with the buffer's stride. A 100 pixel row takes 400
    // bytes; if the stride is 448, GL is told a row length of 448 / 4 = 112 pixels and skips the
    // 12 at the end of each row.
    const int packedRow = mWidth * PixelBuffer::kBytesPerPixel;
    if (picture.stride() == packedRow) {
        gl->glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
    } else if (mHasPackRowLength) {
        // Padded rows: GL writes each row at the buffer's stride.
        gl->glPixelStorei(GL_PACK_ROW_LENGTH, picture.stride() / PixelBuffer::kBytesPerPixel);
        gl->glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        // Row length is context state: left set, it would shift the rows of every later read in
        // this context.
        gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        // OpenGL ES 2 has no pack row length: one read per row.
        for (int y = 0; y < mHeight; ++y) {
            gl->glReadPixels(0, y, mWidth, 1, GL_RGBA, GL_UNSIGNED_BYTE, picture.row(y));
        }
    }
    // Fetched before the binding is restored, so that an error from the restoring call is not
    // blamed on the read.
    const GLenum error = gl->glGetError();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (error != GL_NO_ERROR) {
        ZELogError("Frame target: reading %dx%d pixels failed (GL error 0x%x)", mWidth, mHeight,
                   static_cast<unsigned>(error));
        // The longest text, with eight hex digits, is 44 characters and its terminator, so it
        // fits.
        char why[64];
        std::snprintf(why, sizeof why, "GL error 0x%x while reading the pixels",
                      static_cast<unsigned>(error));
        mReadFailure = why;
        return false;
    }
    return true;
}

}  // namespace Tolvane::Core
