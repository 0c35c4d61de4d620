// One GL texture that receives successive decoded frames of a frame source: the stand-in for the
// platform's texture cache, which binds a decoder's pixel buffer as a texture. The texture is
// allocated at the frame size once and refilled in place for every new frame; padded rows are
// uploaded as they are (OpenGL ES 3 row length) or, on OpenGL ES 2, through a packed copy.
//
// GL work (upload, release, destruction of a texture that exists) must run with the GL context
// current. The owner deletes the texture; nobody else may.
#pragma once

#include <cstdint>
#include <vector>

#include "Render/GPU/GLHeaders.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace Tolvane::Core {

class PixelBufferTexture {
public:
    PixelBufferTexture() = default;
    // Deletes the texture when a GL context is current (else the name is left to the context).
    ~PixelBufferTexture();
    PixelBufferTexture(const PixelBufferTexture&) = delete;
    PixelBufferTexture& operator=(const PixelBufferTexture&) = delete;

    // Puts the picture into the texture (BGRA or RGBA as the buffer says), creating or resizing
    // it as needed, with linear filtering and clamped edges. False, keeping the previous name and
    // content, when the picture is empty or GL refuses.
    bool upload(const PixelBuffer& picture);
    void release();

    GLuint name() const { return mName; }
    int width() const { return mWidth; }
    int height() const { return mHeight; }

private:
    GLuint mName = 0;
    int mWidth = 0;
    int mHeight = 0;
    PixelFormat mFormat = PixelFormat::BGRA;
    std::vector<uint8_t> mPacked;  // OpenGL ES 2 only: rows packed for upload
};

}  // namespace Tolvane::Core
