/*
 * Draws four-vertex quads from an array buffer: MakeGLQuadBuffer uploads the vertices once, and
 * DrawGLQuad then draws them with whatever program is in use.
 */
#include "Render/GPU/GLQuad.h"

#include <cstdint>

#include "Render/GPU/Driver.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

void DrawGLQuad(GLShader& shader, GLuint quadBuffer, GLenum primitive) {
    // Without the buffer the attribute offsets would be read as client memory at address 0.
    if (quadBuffer == 0) {
        ZELogError("DrawGLQuad: the quad buffer was never made (no GL context then?)");
        return;
    }
    OpenGLSuite* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    // With an array buffer bound, the pointer argument is a byte offset into it: 0 for x, y and 8
    // for u, v.
    shader.setAttribute2fv(0, reinterpret_cast<const void*>(uintptr_t{0}), 16);
    shader.setAttribute2fv(1, reinterpret_cast<const void*>(uintptr_t{8}), 16);
    gl->glDrawArrays(primitive, 0, 4);
    shader.disableVertexAttributeArray(0);
    shader.disableVertexAttributeArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GLuint MakeGLQuadBuffer(const float (&vertices)[16]) {
    OpenGLSuite* gl = Driver::GL();
    GLuint buffer = 0;
    gl->glGenBuffers(1, &buffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The parameter is a reference to the array, so sizeof gives 64 bytes, not a pointer's size.
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

}  // namespace Tolvane::Core
