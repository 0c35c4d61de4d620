// Renderbuffer storage: allocation and the depth format for buffers that hold no stencil.
#pragma once

#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

class GLGlobalSettings;

// A new renderbuffer with storage of `format` and the given size; the renderbuffer bound before
// stays bound. 0 when GL gives no name or refuses the storage (past its largest side, or no
// memory), which fails the frame being drawn (PictureFailure), so that a caller that keeps no
// name asks again for the next frame.
GLuint NewRenderbuffer(GLenum format, int width, int height);

// Depth storage without stencil: 24 bits where the tree's context has them
// (GLGlobalSettings::depth24Storage), otherwise (or without settings) `fallback`. Clearing the
// depth of a packed depth-and-stencil buffer keeps its stencil bits, which costs a software
// rasterizer more than twice a plain fill; a depth-only buffer clears as one.
GLenum DepthOnlyFormat(GLGlobalSettings* settings, GLenum fallback);

}  // namespace Tolvane::Core
