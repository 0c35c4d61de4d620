// What a texture brush paints with: a texture, the affine that maps texture pixel space into the
// shape's space, and what is painted outside the texture (the edge mode).
//
// Built and used on the render tree's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/Math/AffineT.h"

namespace Tolvane::Core {

class GLTexture;

enum PLImageEdgeMode : int32_t {
    kPLImageEdgeNone = 0,          // transparent outside the texture
    kPLImageEdgeClamp = 1,         // the edge texels extend outwards
    kPLImageEdgeRepeat = 2,        // tiled
    kPLImageEdgeMirrorRepeat = 3,  // tiled, every other tile mirrored
};

class PLImagePattern {
public:
    // Takes the texture over; identity transform, repeating edges.
    explicit PLImagePattern(std::shared_ptr<GLTexture> texture);
    // Shares the texture.
    PLImagePattern(const PLImagePattern& other) = default;
    PLImagePattern& operator=(const PLImagePattern&) = delete;
    virtual ~PLImagePattern();

    void setTransform(const AffineT<float>& transform) { mTransform = transform; }
    void setTexture(std::shared_ptr<GLTexture> texture) { mTexture = std::move(texture); }

    const std::shared_ptr<GLTexture>& texture() const { return mTexture; }
    const AffineT<float>& transform() const { return mTransform; }

    // No setter: users write it directly (the collage grid paints nothing outside).
    int32_t edgeMode = kPLImageEdgeRepeat;

private:
    std::shared_ptr<GLTexture> mTexture;
    AffineT<float> mTransform;
};

}  // namespace Tolvane::Core
