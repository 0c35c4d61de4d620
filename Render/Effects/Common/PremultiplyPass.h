// A copy of a picture with its colour premultiplied by its alpha, texel for texel, into a pooled
// texture of the picture's size and orientation (half floats where the tree can draw into them,
// else bytes). Blurs whose taps fetch between texels (linear
// filtering mixes two or four texels) read this copy instead of a picture of straight colour, so
// that every neighbour's colour is weighted by its alpha before it is mixed.
//
// A plain object owned by its user; the program is registered in the owner's tree under
// kShaderKey. Drawing thread of the tree only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class PremultiplyPass {
public:
    static constexpr const char* kShaderKey = "PremultiplyPass";

    PremultiplyPass();

    // The premultiplied copy; null (with the pool's or the program's log line) when it cannot be
    // drawn. The current destination is left as it was.
    std::shared_ptr<GLTexture> draw(RenderPassOwner* owner,
                                    const std::shared_ptr<GLTexture>& input);
    // Drops the cached program (the tree keeps it).
    void release() { mPass.release(); }

private:
    EffectPass mPass;
};

}  // namespace Tolvane::Core
