#include "Render/GPU/GLQuad.h"

#include <cstdint>

#include "Render/GPU/Driver.h"

namespace Tolvane {
namespace Core {

void DrawGLQuad(GLShader& shader, GLuint quadBuffer) {
    OpenGLSuite* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    shader.setAttribute2fv(0, reinterpret_cast<const void*>(uintptr_t{0}), 16);
    shader.setAttribute2fv(1, reinterpret_cast<const void*>(uintptr_t{8}), 16);
    gl->glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    shader.disableVertexAttributeArray(0);
    shader.disableVertexAttributeArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace Core
}  // namespace Tolvane
