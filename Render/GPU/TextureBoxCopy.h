// Copies a box of one picture to the same place in another by drawing it: the plain copy program
// of the full-screen pass reads the source unfiltered at texel centres over a quad the size of
// the source, into a framebuffer of this object's own that holds the target alone, with the
// scissor on the box and blending off. RGBA8 and half-float pictures come out bit for bit.
//
// A draw and not glCopyTexSubImage2D or glBlitFramebuffer: llvmpipe does those on the CPU at
// once, and whether it first waits for queued drawing into the source depends on how the source
// was used before (a queued draw that only reads the source can hide a later one that writes
// it), so the copy could read a picture before it was drawn, more or less often from run to
// run. A draw is queued behind every draw before it.
//
// GL state the copy touches (framebuffer binding, viewport, scissor, blending, program, texture
// unit 0 and the source's filters) is as before when copy returns. Drawing thread of the tree;
// release deletes the framebuffer with the context current.
#pragma once

#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class GLShaderManager;
class GLTexture;

class TextureBoxCopy {
public:
    TextureBoxCopy() = default;
    TextureBoxCopy(const TextureBoxCopy&) = delete;
    TextureBoxCopy& operator=(const TextureBoxCopy&) = delete;

    // Copies the pixels of box (clipped to both pictures) from source to the same place in
    // target, another texture; quadBuffer is the tree's full-screen quad. False, with a log line,
    // without a program or with a framebuffer GL refuses; an empty box copies nothing.
    bool copy(GLShaderManager& shaders, GLuint quadBuffer, const GLTexture& source,
              const GLTexture& target, const PixelBox& box);
    void release();

private:
    GLuint mFramebuffer = 0;
};

}  // namespace Tolvane::Core
