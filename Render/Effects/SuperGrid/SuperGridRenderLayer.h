// The layer the collage effect's cell shapes are drawn for. It is not part of its composition's
// layer list; it only answers the projection that takes the effect's pixels (0..width,
// 0..height, first row on top) to clip space, for the view size the effect sets each frame.
#pragma once

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Tree/Layers/RenderAVLayer.h"

namespace Tolvane::Core {

class SuperGridRenderLayer : public RenderAVLayer {
public:
    explicit SuperGridRenderLayer(RenderComp* comp);
    ~SuperGridRenderLayer() override;

    // Keeps (w, h) unless both are within 1e-6 of the stored size.
    void setViewSize(int width, int height);
    const Vec2T<float>& viewSize() const { return mViewSize; }
    // The orthographic projection of left -w/2, right w/2, bottom -h/2, top h/2, near -1, far
    // 100, applied after the move of the effect's pixels to that centred frame.
    Mat4T<float> mvpMatrix() override;
    // The projection alone, as last computed.
    const Mat4T<float>& projection() const { return mProjection; }

private:
    Mat4T<float> mProjection;
    Vec2T<float> mViewSize;
};

}  // namespace Tolvane::Core
