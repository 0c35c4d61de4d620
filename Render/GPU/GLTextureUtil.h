// Creating, deleting and filling textures from raw pixels. All but DeleteTexture work on texture
// unit 0 and leave GL_TEXTURE_2D unbound. Decoded frames and image files are turned into
// textures by the sources (Render/Sources/SourceTextureUtil.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

// An 8-bit texture (RGBA, or RGB without alpha), linear filtering, clamped to the edge. The
// format recorded is 2 even for an RGB texture. Null pixels leave the content undefined.
GLTexture CreateTexture(int width, int height, bool hasAlpha, const void* pixels);
// A half-float texture (GL_RGBA16F / GL_RGB16F); pixels are half floats.
GLTexture CreateTextureFloat(int width, int height, bool hasAlpha, const void* pixels);
// The same half-float texture as CreateTextureFloat (16-bit channels, not 32-bit).
GLTexture CreateTextureFloat32(int width, int height, bool hasAlpha, const void* pixels);
// Deletes the GL texture when its id is not 0; the value itself is not changed.
void DeleteTexture(const GLTexture& texture);

// Fills the texture with 8-bit pixels of the given layout (GL_RGB, GL_RGBA or GL_BGRA_EXT): a
// texture with an id keeps its GL texture and gets the new content, one without gets a new GL
// texture made like CreateTexture's. Only the id and `opaque` of the value are set (opaque for
// GL_RGB; a caller that finds four-byte pixels opaque with PixelsOpaque says so); the caller
// records size, format and orientation. False, with a log line, when a new texture's storage
// was refused (the id stays 0).
bool FillTexturePixels(GLTexture& texture, int width, int height, GLenum layout,
                       const void* pixels);

// Whether every one of `count` four-byte pixels (R, G, B, A or B, G, R, A) has full alpha.
bool PixelsOpaque(const uint8_t* pixels, size_t count);

// Decoding encoded pictures (JPEG, PNG, ...) is the image loader's job, above the GPU code; it
// installs its entry point here at start-up, and the tree's GPU state decodes its placeholder
// picture through it. The function fills the texture as UpdateImageTexture does.
using EncodedImageTextureFunction = bool (*)(const uint8_t* bytes, uint32_t length,
                                             GLTexture& texture);
void SetEncodedImageTextureFunction(EncodedImageTextureFunction function);
// False, with a log line, when no decoder is installed; otherwise the decoder's result.
bool DecodeEncodedImageTexture(const uint8_t* bytes, uint32_t length, GLTexture& texture);

// Allocates (allocate true) or replaces the whole level 0 of the texture bound to
// GL_TEXTURE_2D with 8-bit pixels of the given layout (GL_RGB, GL_RGBA or GL_BGRA_EXT).
// BGRA data goes into an RGBA texture, which Mesa accepts; a driver that insists on the
// extension's own rule gets a GL_BGRA_EXT texture instead (decided once per process, at the
// first BGRA upload). False when GL refused the upload: an allocation is checked (its storage
// may be refused when memory has run out), a replacement of content is not.
bool UploadTexturePixels(bool allocate, int width, int height, GLenum layout, const void* pixels);

// The same for four-byte pixels whose rows lie stride bytes apart (stride 0 or width x 4:
// packed). Padded rows go as they are on OpenGL ES 3 (unpack row length) and through a packed
// copy in `packed` on OpenGL ES 2; the caller keeps `packed` between frames so that nothing is
// allocated per upload.
bool UploadTextureRows(bool allocate, int width, int height, int stride, GLenum layout,
                       const uint8_t* pixels, std::vector<uint8_t>& packed);

// Reads of a few textures made unfiltered for the span of a draw. Meant for pictures whose texels
// land one to one on the target's pixels: every read then falls on a texel's centre, where
// filtering changes nothing, and an unfiltered read costs llvmpipe about a third less. end() (or
// the destructor) gives each texture back the filters it had. Leaves unit 0 active.
class UnfilteredReads {
public:
    UnfilteredReads() = default;
    ~UnfilteredReads() { end(); }
    UnfilteredReads(const UnfilteredReads&) = delete;
    UnfilteredReads& operator=(const UnfilteredReads&) = delete;

    // Binds the texture to the unit (GL_TEXTURE0 + unit) and reads it unfiltered. Up to
    // kMaxTextures textures; a 0 id or one more is left as it is.
    void add(int unit, GLuint texture);
    // Gives the textures back their own filters, each bound to its unit again.
    void end();

    static constexpr int kMaxTextures = 3;

private:
    struct Saved {
        int unit = 0;
        GLuint texture = 0;
        GLint minFilter = 0;
        GLint magFilter = 0;
    };
    Saved mSaved[kMaxTextures];
    int mCount = 0;
};

}  // namespace Tolvane::Core
