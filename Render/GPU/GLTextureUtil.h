// Creating, deleting and filling textures from raw pixels, decoded frames and image files. All
// but DeleteTexture work on texture unit 0 and leave GL_TEXTURE_2D unbound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/GPU/GLTexture.h"
#include "Render/Sources/AVFileType.h"

namespace Tolvane {
namespace Core {

struct TLPixelData;

// An 8-bit texture (RGBA, or RGB without alpha), linear filtering, clamped to the edge. The
// format recorded is 2 even for an RGB texture. Null pixels leave the content undefined.
GLTexture CreateTexture(int width, int height, bool hasAlpha, const void* pixels);
// A half-float texture (GL_RGBA16F / GL_RGB16F); pixels are half floats.
GLTexture CreateTextureFloat(int width, int height, bool hasAlpha, const void* pixels);
// The same half-float texture as CreateTextureFloat (16-bit channels, not 32-bit).
GLTexture CreateTextureFloat32(int width, int height, bool hasAlpha, const void* pixels);
// Deletes the GL texture when its id is not 0; the value itself is not changed.
void DeleteTexture(const GLTexture& texture);

// Uploads a decoded frame: three-channel frames as RGB; four-channel frames of videos, images
// and image sequences (decoded by the platform, BGRA) as BGRA, of the other kinds as RGBA. A
// texture with an id keeps its GL texture and gets the frame's content; one without is created.
// False, changing nothing, when the record holds no pixels.
bool UpdatePixelDataTexture(GLTexture& texture, const std::shared_ptr<TLPixelData>& pixels,
                            AVFileType fileType);
// As above; an empty pointer is first set to a fresh texture value, whatever the result.
bool UpdatePixelDataTexture(std::shared_ptr<GLTexture>& texture,
                            const std::shared_ptr<TLPixelData>& pixels, AVFileType fileType);

// Decodes an image file (BGRA) into the texture. A texture with an id has its content replaced
// and keeps its recorded size and format; one without is created with the image's. False when
// the file does not decode.
bool UpdateImageTexture(const std::string& path, GLTexture& texture, bool matting);
bool UpdateImageTexture(const std::string& path, std::shared_ptr<GLTexture>& texture,
                        bool matting);
// Decodes an encoded image held in memory into the texture, as above.
bool UpdateImageTexture(const uint8_t* bytes, uint32_t length, GLTexture& texture);
// Decodes into a brand-new GL texture; only on success the pointed-to texture takes its members
// (back link cleared), or an empty pointer is set to a new texture.
bool UpdateImageTexture(const uint8_t* bytes, uint32_t length,
                        std::shared_ptr<GLTexture>& texture);

// Allocates (allocate true) or replaces the whole level 0 of the texture bound to
// GL_TEXTURE_2D with 8-bit pixels of the given layout (GL_RGB, GL_RGBA or GL_BGRA_EXT).
// BGRA data goes into an RGBA texture, which Mesa and iOS accept; a driver that insists on the
// extension's own rule gets a GL_BGRA_EXT texture instead (decided once per process, at the
// first BGRA upload). False when GL refused the upload.
bool UploadTexturePixels(bool allocate, int width, int height, GLenum layout, const void* pixels);

}  // namespace Core
}  // namespace Tolvane
