#include "Render/GPU/StencilBuffer.h"

#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

StencilBuffer::StencilBuffer(int width, int height) : mWidth(width), mHeight(height) {
    OpenGLSuite* gl = Driver::GL();
    GLuint name = 0;
    gl->glGenRenderbuffers(1, &name);
    GLint previous = 0;
    gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, name);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    mRenderbuffer = static_cast<int32_t>(name);
}

StencilBuffer::~StencilBuffer() {
    if (mRenderbuffer >= 0) {
        GLuint name = static_cast<GLuint>(mRenderbuffer);
        Driver::GL()->glDeleteRenderbuffers(1, &name);
    }
    mRenderbuffer = -1;
}

}  // namespace Tolvane::Core
