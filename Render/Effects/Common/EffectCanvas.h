// The sizes an effect draws at, and the small per-effect helpers that every family needs around
// them. A layer's effects draw into textures of the layer's extended size
// (LayerSizeExtendData::size, template pixels) converted by the tree's resolution ratio.
//
// Drawing thread of the tree only.
#pragma once

#include <string>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"

namespace Tolvane::Core {

class RenderEffect;

// The extended size of the effect's layer in template pixels; the layer's own size when the
// record holds none (a layer that has not run its chain yet); the effect's own size when it is
// a sub-effect or has no layer.
Vec2i EffectLayerSize(const RenderEffect& effect);
// A size in template pixels converted by the tree's resolution ratio, each side multiplied and
// truncated: the pixels of the destination.
Vec2i EffectConvertSize(const RenderEffect& effect, const Vec2i& size);
// EffectConvertSize of EffectLayerSize.
Vec2i EffectCanvasSize(const RenderEffect& effect);
// The tree's resolution ratio (1 outside a tree); lengths are multiplied by it.
float EffectRatio(const RenderEffect& effect);
Vec2T<float> EffectConvertPoint(const RenderEffect& effect, const Vec2T<float>& point);

// Logs a line about a parameter value the effect cannot draw with, once until the value
// changes: an effect that refuses the same value every frame logs it once.
class EffectValueLog {
public:
    // Logs "<match name>: " and the message, whose one %d shows the value, at error level; not
    // again while the same value comes back.
    void once(const RenderEffect& effect, int value, const char* format);
    // Forgets the logged value, so that it logs again when it comes back.
    void clear() { mLogged = false; }

private:
    bool mLogged = false;
    int mKey = 0;
};

}  // namespace Tolvane::Core
