// A packed depth-and-stencil renderbuffer (GL_DEPTH24_STENCIL8) that masks attach as stencil.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

class StencilBuffer {
public:
    // Allocates the storage; the renderbuffer bound before stays bound.
    StencilBuffer(int width, int height);
    ~StencilBuffer();

    StencilBuffer(const StencilBuffer&) = delete;
    StencilBuffer& operator=(const StencilBuffer&) = delete;

    bool suitable(int width, int height) const { return width == mWidth && height == mHeight; }
    int32_t renderbuffer() const { return mRenderbuffer; }

private:
    int32_t mRenderbuffer = -1;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

}  // namespace Tolvane::Core
