#include "Render/GPU/TextureReadback.h"

#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

TextureReadbackResult ReadTexturePixels(GLuint framebuffer, GLuint texture, int32_t width,
                                        int32_t height, uint8_t* rows, int32_t rowPixels) {
    OpenGLSuite* gl = Driver::GL();
    // A context holds few error flags: a bounded drain clears them.
    for (int i = 0; i < 8 && gl->glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint previous = 0;
    gl->glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attached for this read only: the texture's owner may delete it later, and a name held on
    // the framebuffer could then stand for another texture.
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    TextureReadbackResult result;
    result.status = gl->glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (result.status == GL_FRAMEBUFFER_COMPLETE) {
        gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
        const bool spaced = rowPixels > width;
        if (spaced) gl->glPixelStorei(GL_PACK_ROW_LENGTH, rowPixels);
        gl->glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
        if (spaced) gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    }
    result.error = gl->glGetError();
    gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return result;
}

}  // namespace Tolvane::Core
