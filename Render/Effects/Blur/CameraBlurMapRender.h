// The lens blur's blur map: a grey picture of the working size whose brightness tells the lens
// blur how strongly to blur each pixel, one of the shapes of CameraBlurMapFragment.glsl placed by
// a centre, a scale and a rotation, with a soft edge. A plain object owned by the lens blur,
// which writes the public placement before each draw. Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class RenderPassOwner;

class CameraBlurMapRender {
public:
    // 1 no map, 2 two halves, 3 three bands, 4 ellipse, 5 rectangle, 6 a layer's picture.
    enum MapType : int32_t {
        kFlat = 1,
        kLinear2 = 2,
        kLinear3 = 3,
        kCircle = 4,
        kSquare = 5,
        kCustomLayer = 6,
    };

    explicit CameraBlurMapRender(RenderPassOwner* layer);

    // Draws the map of a type 2 to 5 at size (pixels) into the current destination; false for
    // another type or without a program.
    bool draw(const Vec2T<float>& size, int type);

    // In pixels of the working size: the soft edge (at least 0.5), the centre (y downwards).
    float feather = 0.0f;
    Vec2T<float> center;
    // 1 = 100 %.
    Vec2T<float> scale = Vec2T<float>(1.0f, 1.0f);
    // Degrees.
    float rotation = 0.0f;
    // Read back by the lens blur, which inverts the map weights itself.
    bool invert = false;

private:
    void submitData(GLShader& shader, const Vec2T<float>& size, int type) const;

    RenderPassOwner* mLayer;
    int mType = kFlat;
    EffectPass mPass;
};

}  // namespace Tolvane::Core
