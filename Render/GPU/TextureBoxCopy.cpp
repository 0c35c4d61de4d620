/*
 * Draws one texture's box into another and leaves the GL state as it found it. The box is clipped
 * and the inputs are checked before GL state is touched, so the early returns have nothing to
 * undo. After that, SavedState reads the state, the target is attached to a framebuffer kept
 * between calls, the quad is drawn inside the scissor, and the target is detached before the state
 * goes back. The complete and the incomplete framebuffer share that last part.
 */
#include "Render/GPU/TextureBoxCopy.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// The state the copy changes, read before and put back after.
struct SavedState {
    GLint framebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint scissor[4] = {0, 0, 0, 0};
    GLboolean scissorOn = GL_FALSE;
    GLboolean blendOn = GL_FALSE;
    GLint program = 0;
    GLint activeUnit = GL_TEXTURE0;
    GLint unit0Texture = 0;

    void save(OpenGLSuite* gl) {
        gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        gl->glGetIntegerv(GL_VIEWPORT, viewport);
        gl->glGetIntegerv(GL_SCISSOR_BOX, scissor);
        scissorOn = gl->glIsEnabled(GL_SCISSOR_TEST);
        blendOn = gl->glIsEnabled(GL_BLEND);
        gl->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        gl->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        // Unit 0 has to be active before its binding is read, since the query answers for the
        // active unit; activeUnit is therefore read one line earlier.
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0Texture);
    }

    void restore(OpenGLSuite* gl) const {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        gl->glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        // The copy only ever turns the scissor test on and blending off, so each needs putting
        // back in one direction.
        if (scissorOn != GL_TRUE) gl->glDisable(GL_SCISSOR_TEST);
        if (blendOn == GL_TRUE) gl->glEnable(GL_BLEND);
        gl->glUseProgram(static_cast<GLuint>(program));
        // The texture goes back to unit 0 first and the caller's unit is selected last; the other
        // order would bind it to the caller's unit.
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(unit0Texture));
        gl->glActiveTexture(static_cast<GLenum>(activeUnit));
    }
};

}  // namespace

bool TextureBoxCopy::copy(GLShaderManager& shaders, GLuint quadBuffer, const GLTexture& source,
                          const GLTexture& target, const PixelBox& box) {
    // A box at (50, 50) of 40 x 40, with a 100 x 80 source and a 64 x 64 target, is cut to 14 x 14
    // at the same corner.
    const PixelBox within = box.intersected(PixelBox::Whole(source.width, source.height))
                                .intersected(PixelBox::Whole(target.width, target.height));
    if (within.empty()) return true;
    std::shared_ptr<GLShader> program = FullScreenRenderPass::CopyProgram(shaders);
    // Drawing into a texture while sampling it is undefined in GL, so equal names are refused.
    if (!program || source.id == 0 || target.id == 0 || source.id == target.id) {
        ZELogError("TextureBoxCopy: nothing to copy with (program %d, source %u, target %u)",
                   program ? 1 : 0, source.id, target.id);
        return false;
    }
    OpenGLSuite* gl = Driver::GL();
    SavedState saved;
    saved.save(gl);

    // Made at the first copy that gets this far and used again until release().
    if (mFramebuffer == 0) gl->glGenFramebuffers(1, &mFramebuffer);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.id, 0);
    bool copied = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (copied) {
        // The quad covers the source's size, so texel (x, y) is read at pixel (x, y)'s centre.
        gl->glViewport(0, 0, source.width, source.height);
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(within.x, within.y, within.width, within.height);
        if (saved.blendOn == GL_TRUE) gl->glDisable(GL_BLEND);
        GLShader& shader = *program;
        shader.useProgram();
        shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, source.id, 0);
        shader.setUniform1f("flip", 1.0f);
        UnfilteredReads unfiltered;
        unfiltered.add(0, source.id);
        DrawGLQuad(shader, quadBuffer);
        unfiltered.end();
    } else {
        ZELogError("TextureBoxCopy: the framebuffer of texture %u is incomplete", target.id);
    }
    // Detached so that the framebuffer holds no name its owner may delete.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    saved.restore(gl);
    return copied;
}

void TextureBoxCopy::release() {
    if (mFramebuffer == 0) return;
    Driver::GL()->glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;
}

}  // namespace Tolvane::Core
