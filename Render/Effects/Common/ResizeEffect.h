// Draws a picture into the current render destination at the destination's size, with a
// smoothed bilinear lookup (ResizeFragment.glsl): the fast blur shrinks its input and enlarges
// its blurred result with it, the glass effect does the same. A plain object owned by its user
// (not an effect, whatever its name says).
//
// Contract (frozen): construct on the layer whose tree draws (registers the program of its mode
// in that tree: "ResizeEffect" as stored); draw(size, input) clears the current destination and
// fills it with the input stretched over its whole viewport; size is the output size the caller
// chose for the destination, in pixels, and only sets the smoothing grid (size x 2). An input
// stored upside down comes out upright. False (nothing drawn) without an input, a tree or a
// program.
//
// Modes: kAsStored mixes texels as they are; kPremultiply reads straight colour and writes it
// premultiplied, each texel weighted by its alpha before the mix (four fetches instead of one);
// kUnpremultiply reads premultiplied colour and writes straight colour. A blur of a picture of
// straight colour shrinks with the second and enlarges its premultiplied result with the third.
// Drawing thread of the tree only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

class ResizeEffect {
public:
    static constexpr const char* kShaderKey = "ResizeEffect";
    enum class Mode { kAsStored, kPremultiply, kUnpremultiply };

    explicit ResizeEffect(RenderPassOwner* layer, Mode mode = Mode::kAsStored);

    bool draw(const Vec2i& size, const std::shared_ptr<GLTexture>& input);

private:
    RenderPassOwner* mLayer;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
