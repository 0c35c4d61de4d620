// What a pass asks of the object it belongs to (its parent): its size, the tree's output
// resolution ratio and mipmap switch, the tree's GPU state, and the few traits of the owner that
// change how a pass draws. Layers implement it; a pass never sees the layer class itself, so the
// passes stand below the render tree.
//
// Sizes are template units unless scaled, then pixels at the tree's resolution ratio. The
// accessors of the GPU state are empty outside a tree. Called on the drawing thread of the tree.
#pragma once

#include <memory>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class GLFrameBufferManager;
class GLGlobalSettings;
class GLShaderManager;

class RenderPassOwner {
public:
    virtual ~RenderPassOwner() = default;

    virtual int width(bool scaled) const = 0;
    virtual int height(bool scaled) const = 0;
    // The size of the picture the owner is composited onto (its composition); 0 when it stands
    // alone.
    virtual int containerWidth(bool scaled) const = 0;
    virtual int containerHeight(bool scaled) const = 0;
    // The part of the container (template units, y down) that the picture the owner draws into
    // holds, and so the part clip space spans: all of it, unless the container draws only a
    // window of itself.
    virtual RectT<float> containerView() const {
        return RectT<float>(0.0f, 0.0f, static_cast<float>(containerWidth(false)),
                            static_cast<float>(containerHeight(false)));
    }
    // The view's size as a share of the container's: (1, 1) exactly unless it is a window. A
    // length in clip space times half the container's size, times this, is in template units.
    virtual Vec2T<float> containerViewShare() const {
        const RectT<float> view = containerView();
        const float w = static_cast<float>(containerWidth(false));
        const float h = static_cast<float>(containerHeight(false));
        return Vec2T<float>(w > 0.0f ? view.width / w : 1.0f, h > 0.0f ? view.height / h : 1.0f);
    }
    // The tree's output resolution ratio (1 outside a tree), and a length in template units
    // converted by it (unchanged outside a tree).
    virtual float resolutionRatio() const = 0;
    virtual int convertByResolutionRatio(int value) const = 0;
    // Whether the tree draws scaled pictures with mipmaps.
    virtual bool mipmapEnabled() const = 0;

    virtual std::shared_ptr<GLGlobalSettings> glGlobalSettings() const = 0;
    virtual std::shared_ptr<GLShaderManager> shaderManager() const = 0;
    virtual std::shared_ptr<GLFrameBufferManager> frameBufferManager() const = 0;

    // Traits of a layer owner: placed in 3D, an adjustment layer, a collapsed composition.
    virtual bool is3D() const = 0;
    virtual bool isAdjustmentLayer() const = 0;
    virtual bool isCollapse() const = 0;
};

}  // namespace Tolvane::Core
