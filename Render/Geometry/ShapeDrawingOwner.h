// What the shape drawings (a DrawableShape, and a shape group that paints through one) ask of
// the layer they draw for: where to draw, a texture to draw into and the scale the drawing
// appears at. The render tree's layers implement it, so the drawings need nothing of the tree.
// Called on the drawing thread of the owner's tree.
#pragma once

#include <memory>

#include "Render/Foundation/Mat4T.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane {
namespace Core {

class ShapeDrawingOwner {
public:
    // The destination stack of the owner's tree; empty outside a tree.
    virtual std::shared_ptr<GLFrameBufferManager> frameBufferManager() const = 0;
    // A texture from the tree's pool; empty outside a tree.
    virtual std::shared_ptr<GLTexture> generateTexture(int width, int height) = 0;
    // Takes the owner's pixels (0..width, 0..height) to clip space.
    virtual Mat4T<float> mvpMatrix() = 0;
    // The owner's own size in pixels, before the resolution ratio.
    virtual void drawingSize(int& width, int& height) const = 0;
    // The tree's resolution ratio; 1 outside a tree.
    virtual float drawingResolutionRatio() const = 0;
    // The pixel size (at the resolution ratio) of the composition the owner is drawn into;
    // false when it is in none.
    virtual bool compositionPixelSize(int& width, int& height) const = 0;

protected:
    virtual ~ShapeDrawingOwner() = default;
};

}  // namespace Core
}  // namespace Tolvane
