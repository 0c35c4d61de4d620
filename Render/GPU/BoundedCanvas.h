// A picture the size of the current destination of which only a box of pixels is in use, so
// that drawing it costs about its own pixels: a shape that covers a corner of a 1080p frame
// clears, draws, copies and blends only that corner.
//
// The texture comes from the tree's pool and holds whatever the pool left outside `used`: those
// pixels mean transparent, and whoever samples the picture must keep to the `drawn` box (the
// pixels that may be other than transparent) or call fillUnused first. Pixels inside `used` but
// outside `drawn` are cleared.
//
// Drawing goes through the tree's current destination: beginDraw points it at the canvas,
// clears what the box adds to the pixels in use and limits drawing to the box with the scissor;
// endDraw lifts the scissor. The destination's depth attachment (a 3D batch's depth buffer) stays
// as the caller set it for drawing and is switched off around copies and blends. Drawing thread
// of the tree only.
#pragma once

#include <functional>
#include <memory>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/PixelBox.h"

namespace Tolvane::Core {

class AEBlendPass;
class AreaBlendPass;
class GLGlobalSettings;
class GLRenderDestination;
class GLTexture;

class BoundedCanvas {
public:
    BoundedCanvas() = default;
    BoundedCanvas(const BoundedCanvas&) = delete;
    BoundedCanvas& operator=(const BoundedCanvas&) = delete;

    const std::shared_ptr<GLTexture>& texture() const { return mTexture; }
    const PixelBox& used() const { return mUsed; }
    const PixelBox& drawn() const { return mDrawn; }
    bool drewSomething() const { return mTexture != nullptr && !mDrawn.empty(); }

    // Points the current destination at the canvas (taking a width x height texture from the
    // pool when it has none), clears the pixels of box not yet in use (all of box with wipe: what
    // was drawn there is gone) and sets the scissor to box. False, with nothing bound, without a
    // destination or a texture.
    bool beginDraw(GLGlobalSettings& settings, int width, int height, const PixelBox& box,
                   bool wipe);
    // Pixels cleared beyond the first box of a fresh picture on every side.
    static constexpr int kClearMargin = 32;
    // Lifts the scissor; with drew the box counts as drawn.
    void endDraw(bool drew);
    // Clears every pixel not in use: the whole texture then holds the picture, transparent
    // outside what was drawn.
    void fillUnused(GLGlobalSettings& settings);
    // Forgets what was drawn (the pixels stay until the next wipe) and keeps the texture.
    void forgetDrawn();
    // Gives the texture back to the pool.
    void release();
    // Takes over other's texture and boxes; other is left empty.
    void adopt(BoundedCanvas& other);

    // Copies the pixels other drew into this canvas; meant for pictures whose drawn boxes do not
    // meet (a blend there would give other's pixels unchanged).
    bool copyFrom(GLGlobalSettings& settings, const BoundedCanvas& other);
    // Blends other's drawn pixels with this canvas in place: other over this canvas (otherAbove)
    // or this canvas over other, by the pass's blend mode (set by the caller). Only other's
    // drawn box is touched: outside it other is transparent, which leaves this canvas as it is
    // in every blend mode. The box is copied aside first so the pass never reads what it writes.
    bool blendWith(GLGlobalSettings& settings, const BoundedCanvas& other, bool otherAbove,
                   AEBlendPass& pass, const TimeUnit& time);

    // The same where other's paint is transparent outside the pixels drawGeometry covers: the
    // blend runs over that geometry only (AreaBlendPass), with mvp placing it.
    bool blendWithin(GLGlobalSettings& settings, const BoundedCanvas& other, bool otherAbove,
                     BlendMode mode, AreaBlendPass& pass, const Mat4T<float>& mvp,
                     const std::function<void()>& drawGeometry);

private:
    // This canvas's pixels of box, copied to the same place in a picture of its size from the
    // pool; the canvas is bound.
    std::shared_ptr<GLTexture> setAside(GLGlobalSettings& settings, const PixelBox& box);
    // Clears the pixels of box outside mUsed (up to four strips) with the scissor, or the whole
    // of a fresh picture where that costs less (ClearsWholeTarget); the caller has bound the
    // canvas. A box wiped with nothing drawn to keep clears the whole picture by the same rule.
    void clearOutsideUsed(const PixelBox& box);
    bool clearsWhole(const PixelBox& box) const;
    // Binds the canvas as the current destination's texture, taking a width x height texture
    // when it has none; false without a destination or a texture.
    bool bind(GLGlobalSettings& settings, int width, int height);

    std::shared_ptr<GLTexture> mTexture;
    // The box of the draw between beginDraw and endDraw.
    PixelBox mDrawing;
    PixelBox mUsed;
    PixelBox mDrawn;
};

}  // namespace Tolvane::Core
