/*
 * Allocates renderbuffer storage and confirms that it exists before handing out the name, and
 * picks a depth format. The binding is borrowed during allocation and given back on success and
 * failure alike.
 */
#include "Render/GPU/Renderbuffer.h"

#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/PictureFailure.h"

namespace Tolvane::Core {

GLuint NewRenderbuffer(GLenum format, int width, int height) {
    OpenGLSuite* gl = Driver::GL();
    GLuint name = 0;
    gl->glGenRenderbuffers(1, &name);
    if (name == 0) return 0;
    GLint previous = 0;
    gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, name);
    const PictureAllocation allocation(PictureFailure::Kind::kRenderbuffer, width, height);
    gl->glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    // Storage the driver has no memory for may come without an error, as a renderbuffer of no
    // size.
    GLint made = 0;
    // The query reads whichever renderbuffer is bound, so it has to run before the previous
    // binding is restored.
    gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &made);
    const bool taken = allocation.taken(made == width);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    // A refused buffer is deleted here because the caller receives 0 and could not free it.
    if (!taken) gl->glDeleteRenderbuffers(1, &name);
    return taken ? name : 0;
}

GLenum DepthOnlyFormat(GLGlobalSettings* settings, GLenum fallback) {
    return settings != nullptr && settings->depth24Storage() ? GL_DEPTH_COMPONENT24 : fallback;
}

}  // namespace Tolvane::Core
