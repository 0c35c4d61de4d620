/*
 * Creates the renderbuffer with its storage on construction and deletes it on destruction, so the
 * object owns one GL name for its whole life.
 */
#include "Render/GPU/StencilBuffer.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/Renderbuffer.h"

namespace Tolvane::Core {

StencilBuffer::StencilBuffer(int width, int height) : mWidth(width), mHeight(height) {
    const GLuint name = NewRenderbuffer(GL_DEPTH24_STENCIL8, width, height);
    // A zero name is not stored: renderbuffer() then stays at -1.
    if (name != 0) mRenderbuffer = static_cast<int32_t>(name);
}

StencilBuffer::~StencilBuffer() {
    if (mRenderbuffer >= 0) {
        GLuint name = static_cast<GLuint>(mRenderbuffer);
        Driver::GL()->glDeleteRenderbuffers(1, &name);
    }
    mRenderbuffer = -1;
}

}  // namespace Tolvane::Core
