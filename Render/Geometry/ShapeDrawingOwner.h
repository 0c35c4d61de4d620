// What the shape drawings (a DrawableShape, and a shape group that paints through one) ask of
// the layer they draw for beyond what any pass asks of its owner: a texture to draw into and the
// matrix that takes the layer's pixels to clip space. The render tree's layers implement it, so
// the drawings need nothing of the tree. Called on the drawing thread of the owner's tree.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/RenderPassOwner.h"

namespace Tolvane::Core {

class ShapeDrawingOwner : public RenderPassOwner {
public:
    // A texture from the tree's pool; empty outside a tree.
    virtual std::shared_ptr<GLTexture> generateTexture(int width, int height) = 0;
    // Takes the owner's pixels (0..width, 0..height) to clip space.
    virtual Mat4T<float> mvpMatrix() = 0;
    // What a log line calls the owner ("layer 7").
    virtual std::string drawingName() const { return "a shape drawing"; }
    // Notes an item of the owner that a bound left out of the picture (what a log line calls
    // it: "fill over 3 paths"): the owner's tree lists it, with the owner's name, among the items
    // not drawn. Nothing outside a tree.
    virtual void noteNotDrawn(const std::string& item) { (void)item; }

protected:
    virtual ~ShapeDrawingOwner() = default;
};

}  // namespace Tolvane::Core
