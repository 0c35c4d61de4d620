#include "Render/GPU/Renderbuffer.h"

#include <cstring>

#include "Render/GPU/GLBase.h"

namespace Tolvane::Core {

namespace {

constexpr GLenum kDepth24 = 0x81A6;  // GL_DEPTH_COMPONENT24

}  // namespace

GLuint NewRenderbuffer(GLenum format, int width, int height) {
    OpenGLSuite* gl = Driver::GL();
    GLuint name = 0;
    gl->glGenRenderbuffers(1, &name);
    if (name == 0) return 0;
    GLint previous = 0;
    gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, name);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return name;
}

GLenum DepthOnlyFormat(int glVersion, GLenum fallback) {
    if (GLBase::IsOpenGLES3(glVersion) || glVersion >= 28) return kDepth24;
    const char* extensions =
        reinterpret_cast<const char*>(Driver::GL()->glGetString(GL_EXTENSIONS));
    return extensions != nullptr && std::strstr(extensions, "GL_OES_depth24") != nullptr ? kDepth24
                                                                                         : fallback;
}

}  // namespace Tolvane::Core
