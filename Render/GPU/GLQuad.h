// Drawing the tree's full-screen quad (GLGlobalSettings::kQuadVertices) with a program.
#pragma once

#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"

namespace Tolvane {
namespace Core {

// With the program in use: binds the quad buffer, points attribute 0 (position, byte 0) and
// attribute 1 (texture coordinate, byte 8) at it with a stride of 16, draws a GL_TRIANGLE_FAN of
// 4 vertices, disables both arrays and unbinds the array buffer. Draws nothing (with a log line)
// when the buffer was never made.
void DrawGLQuad(GLShader& shader, GLuint quadBuffer);

}  // namespace Core
}  // namespace Tolvane
