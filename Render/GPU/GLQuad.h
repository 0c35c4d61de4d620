// Drawing a quad of four vertices x, y, u, v (16 bytes each) held in an array buffer with a
// program: the tree's full-screen quad (GLGlobalSettings::kQuadVertices) or a pass's own.
#pragma once

#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"

namespace Tolvane::Core {

// With the program in use: binds the quad buffer, points attribute 0 (position, byte 0) and
// attribute 1 (texture coordinate, byte 8) at it with a stride of 16, draws the 4 vertices as
// the primitive (the tree's quad is a fan), disables both arrays and unbinds the array buffer.
// Draws nothing (with a log line) when the buffer was never made.
void DrawGLQuad(GLShader& shader, GLuint quadBuffer, GLenum primitive = GL_TRIANGLE_FAN);

// A new static array buffer holding the four vertices, left unbound.
GLuint MakeGLQuadBuffer(const float (&vertices)[16]);

}  // namespace Tolvane::Core
