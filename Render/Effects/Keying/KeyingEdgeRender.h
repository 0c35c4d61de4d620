// The edge-thin pass of the keying effects: every pixel's alpha times the least alpha found on a
// circle of 16 samples at a radius (in texels of the picture, sample positions clamped to the
// picture), which shrinks the opaque region and removes thin fringes; the colour is kept. Each
// keying effect registers the program under a key of its own.
//
// Drawing thread of the tree only.
#pragma once

#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class RenderPassOwner;

class KeyingEdgeRender {
public:
    KeyingEdgeRender(const RenderPassOwner* owner, std::string programKey);

    // Draws the eroded input (stored upright) into the owner's current destination; textureSize
    // is the pixel size of the picture. False when the program does not build.
    bool draw(const RenderPassOwner* owner, const Vec2i& textureSize, float width,
              const GLTexture& input);

private:
    EffectPass mPass;
};

}  // namespace Tolvane::Core
