#include "Render/GPU/GLError.h"

#include "Render/GPU/Driver.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

const char* GLErrorName(GLenum error) {
    switch (error) {
        case GL_NO_ERROR:
            return "GL_NO_ERROR";
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        default:
            return "Unknown GL Error";
    }
}

bool GLCheckError(const char* operation) {
    // GL keeps one flag per error kind; a bounded loop also ends when there is no context
    // (some drivers then keep answering an error).
    constexpr int kMaxErrorsDrained = 8;
    bool clean = true;
    for (int i = 0; i < kMaxErrorsDrained; ++i) {
        const GLenum error = Driver::GL()->glGetError();
        if (error == GL_NO_ERROR) break;
        clean = false;
        ZELogWarn("GL error %s (0x%04x) in %s", GLErrorName(error), error, operation);
    }
    return clean;
}

}  // namespace Tolvane::Core

void TLGetGlError(const char* label) {
    const GLenum error = Tolvane::Core::Driver::GL()->glGetError();
    ZELogInfo("%s-->%s", label, Tolvane::Core::GLErrorName(error));
}
