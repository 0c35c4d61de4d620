// Temporary pictures of multi-pass effects. An effect that draws an intermediate picture takes a
// pooled texture of its tree (EffectTempTexture), points the current render destination at it
// for the duration of one drawing step (WithTempTarget: save, setTexture, draw, restore), and
// lets the texture go back to the pool when its last pointer goes. The step's own passes bind
// and clear the destination as usual (EffectPass::begin).
//
// Drawing thread of the tree only.
#pragma once

#include <functional>
#include <memory>

#include "Render/Foundation/Math/Vec2i.h"
#include "Render/GPU/ColorFormat.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class RenderPassOwner;

// The largest side of an intermediate picture an effect may ask for, in pixels; larger requests
// fail (with a log line) so that a parameter cannot make an effect allocate without bound.
constexpr int kMaxEffectTextureSide = 16384;

// A pooled texture of the owner's tree (half float when asked; the tree must say it can draw
// into one, GLGlobalSettings::halfFloatRenderable). Null, with a log line, when the owner has no
// tree, a side is not in 1..kMaxEffectTextureSide or above the driver's GL_MAX_TEXTURE_SIZE, or
// the picture holds more pixels than the picture limit of WorkLimits (8192 x 8192).
std::shared_ptr<GLTexture> EffectTempTexture(const RenderPassOwner* owner, int width, int height,
                                             ColorFormat format = ColorFormatRGBA);

// The format of an intermediate picture whose sums are divided by alpha later: half floats where
// the owner's tree can draw into them (GLGlobalSettings::halfFloatRenderable), so that faint
// pixels keep their colour, else bytes.
ColorFormat EffectPreciseFormat(const RenderPassOwner* owner);

// Runs draw with the owner's current destination pointed at target, then restores the
// destination. False (draw not run) when there is no destination or no target; otherwise
// draw's answer.
bool WithTempTarget(const RenderPassOwner* owner, const std::shared_ptr<GLTexture>& target,
                    const std::function<bool()>& draw);

// The size in texels of what the owner's current destination draws into, as its bind sets the
// viewport: the texture it is given, else the destination's own size. The effect chain points the
// composition-sized destination at layer-sized textures, so an effect placing or clipping by
// pixels asks this, not the destination's own size. (0, 0) without a destination.
Vec2i EffectDestinationSize(const RenderPassOwner* owner);

// The driver's GL_MAX_TEXTURE_SIZE (asked once per process), at most kMaxEffectTextureSide.
int EffectMaxTextureSide();

}  // namespace Tolvane::Core
