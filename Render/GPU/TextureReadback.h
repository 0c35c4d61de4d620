// Reading a texture's pixels back to memory.
#pragma once

#include <cstdint>

#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

// Why a read-back failed: the framebuffer's status with the texture attached and the GL error
// the read left (GL_FRAMEBUFFER_COMPLETE and GL_NO_ERROR when it succeeded).
struct TextureReadbackResult {
    GLenum status = 0;
    GLenum error = GL_NO_ERROR;
    bool ok() const { return status == GL_FRAMEBUFFER_COMPLETE && error == GL_NO_ERROR; }
};

// Reads level 0 of texture (width x height, RGBA) into rows of width x 4 bytes in GL's order
// (bottom row first for an upright texture), through framebuffer with the texture attached for
// this read only; the framebuffer binding in force before is restored. Errors pending before the
// read are dropped first so that they are not taken for the read's. rowPixels, when more than
// width, spaces the rows that many pixels apart in memory.
TextureReadbackResult ReadTexturePixels(GLuint framebuffer, GLuint texture, int32_t width,
                                        int32_t height, uint8_t* rows, int32_t rowPixels = 0);

}  // namespace Tolvane::Core
