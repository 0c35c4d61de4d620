// Where a render context draws a frame that is to be read back into memory: an RGBA8 texture
// attached to a framebuffer of its own, both sized to the frame. The render context is made with
// framebuffer() as its output framebuffer and kContextFlip as its flip, so that its final pass
// stores the picture top row first; readPixels then copies it with glReadPixels straight into a
// PixelBuffer whose rows also run from the top, so files written from the buffer are upright.
//
// GL work (create, readPixels, release) runs on the thread whose GL context is current, the
// context the render context draws with.
#pragma once

#include <string>

#include "Render/GPU/GLHeaders.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class OffscreenFrameTarget {
public:
    // The flip to give the render context that draws into framebuffer().
    static constexpr bool kContextFlip = true;
    // The output texture to give it instead: 0, the target is the framebuffer.
    static constexpr unsigned int kContextTexture = 0;

    OffscreenFrameTarget() = default;
    // Deletes the GL objects when a GL context is current (else they go with the context).
    ~OffscreenFrameTarget();
    OffscreenFrameTarget(const OffscreenFrameTarget&) = delete;
    OffscreenFrameTarget& operator=(const OffscreenFrameTarget&) = delete;

    // Makes the texture and framebuffer for a width x height frame (again, at a new size). False,
    // with a log line and nothing held, for a size of 0 or less or beyond the GL limit, or when
    // the framebuffer is incomplete.
    bool create(int width, int height);
    void release();

    bool valid() const { return mFramebuffer != 0; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    GLuint texture() const { return mTexture; }
    GLuint framebuffer() const { return mFramebuffer; }
    // framebuffer() in the form the render context takes (-1 when there is none).
    int contextFramebuffer() const { return valid() ? static_cast<int>(mFramebuffer) : -1; }

    // Reads the frame into picture, made RGBA at the target's size (its memory reused when it
    // fits), top row first. The framebuffer binding is restored. False, with a log line, without a
    // target, when the buffer cannot be sized or GL reports an error.
    bool readPixels(PixelBuffer& picture);
    // Why the last readPixels failed ("no memory for a 16384x4096 picture"), for the caller's
    // own message; empty after one that did not.
    const std::string& readFailure() const { return mReadFailure; }

private:
    GLuint mTexture = 0;
    GLuint mFramebuffer = 0;
    int mWidth = 0;
    int mHeight = 0;
    // OpenGL ES 3 reads padded rows in one call (GL_PACK_ROW_LENGTH); ES 2 reads row by row.
    bool mHasPackRowLength = false;
    std::string mReadFailure;
};

}  // namespace Tolvane::Core
