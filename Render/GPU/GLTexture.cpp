#include "Render/GPU/GLTexture.h"

#include "Render/GPU/GLTextureManager.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

GLTexture::GLTexture(GLuint id_, int32_t width_, int32_t height_, bool upsideDown_,
                     ColorFormat format_)
    : id(id_), width(width_), height(height_), upsideDown(upsideDown_), format(format_) {
    if (id == 0) ZELogError("texture id = 0 !");
}

GLTexture::GLTexture(const GLTexture& other)
    : id(other.id),
      width(other.width),
      height(other.height),
      upsideDown(other.upsideDown),
      format(other.format),
      opaque(other.opaque) {}

GLTexture& GLTexture::operator=(const GLTexture& other) {
    id = other.id;
    width = other.width;
    height = other.height;
    upsideDown = other.upsideDown;
    format = other.format;
    opaque = other.opaque;
    // The value now names another texture: handing it to the pool would return a texture the
    // pool never lent. The texture this object named stays listed as busy until its pool ends.
    manager = nullptr;
    return *this;
}

GLTexture::~GLTexture() {
    if (manager != nullptr) manager->restoreTexture(*this);
}

}  // namespace Tolvane::Core
