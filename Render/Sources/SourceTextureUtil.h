// Turning what the sources decode into textures: decoded frames (TLPixelData) and image files or
// encoded images in memory (through the image loader). Works on texture unit 0 and leaves
// GL_TEXTURE_2D unbound. Also installs the image loader as the decoder the GPU state uses for
// its placeholder picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/GPU/GLTexture.h"
#include "Render/Sources/AVFileType.h"

namespace Tolvane::Core {

struct TLPixelData;

// Uploads a decoded frame: three-channel frames as RGB; four-channel frames of videos, video
// sequences, images and image sequences (decoded by the platform, BGRA) as BGRA, of the other
// kinds as RGBA. A texture with an id keeps its GL texture and gets the frame's content; one
// without is created.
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
bool UpdateImageTexture(const std::string& path, std::shared_ptr<GLTexture>& texture, bool matting);
// Decodes an encoded image held in memory into the texture, as above.
bool UpdateImageTexture(const uint8_t* bytes, uint32_t length, GLTexture& texture);
// Decodes into a brand-new GL texture; only on success the pointed-to texture takes its members
// (back link cleared), or an empty pointer is set to a new texture.
bool UpdateImageTexture(const uint8_t* bytes, uint32_t length, std::shared_ptr<GLTexture>& texture);

}  // namespace Tolvane::Core
