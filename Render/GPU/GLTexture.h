// The engine's handle of one GL texture: GL name, size, orientation and colour format. Passed
// around as a value and, far more often, as a shared pointer.
//
// Pooled textures: the object a GLTextureManager hands out carries a back link to that pool, and
// its destructor gives the texture back to the pool instead of deleting it. Only that object
// carries the link: copies and assigned values name the same GL texture but never the link, so a
// texture is given back exactly once, when its last shared owner lets go. Unpooled textures are
// deleted explicitly with DeleteTexture; this class never deletes a GL texture itself.
#pragma once

#include <cstdint>

#include "Render/GPU/ColorFormat.h"
#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class GLTextureManager;

class GLTexture {
public:
    GLTexture() = default;
    // Logs "texture id = 0 !" when the id is 0.
    GLTexture(GLuint id, int32_t width, int32_t height, bool upsideDown, ColorFormat format);
    GLTexture(const GLTexture& other);
    GLTexture& operator=(const GLTexture& other);
    ~GLTexture();

    GLuint id = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Rows are stored top row first, the opposite of GL's bottom-up order; false for every
    // texture the engine renders into.
    bool upsideDown = false;
    ColorFormat format = ColorFormatRGBA;
    // Every pixel is known to be opaque (a picture uploaded without alpha, or one whose alpha
    // was found to be full everywhere); false whenever that is not known.
    bool opaque = false;
    // Back link to the pool that handed this object out; null everywhere else. Not owned.
    GLTextureManager* manager = nullptr;
};

}  // namespace Tolvane::Core
