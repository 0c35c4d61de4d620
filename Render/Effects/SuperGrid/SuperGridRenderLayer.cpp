#include "Render/Effects/SuperGrid/SuperGridRenderLayer.h"

#include <cmath>

namespace Tolvane::Core {

SuperGridRenderLayer::SuperGridRenderLayer(RenderComp* comp) : RenderAVLayer(comp) {}

SuperGridRenderLayer::~SuperGridRenderLayer() = default;

void SuperGridRenderLayer::setViewSize(int width, int height) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (std::fabs(w - mViewSize.x) <= 1e-6f && std::fabs(h - mViewSize.y) <= 1e-6f) return;
    mViewSize = Vec2T<float>(w, h);
    // The shapes' on-screen scale is measured against the layer's size.
    setSize(width, height);
}

Mat4T<float> SuperGridRenderLayer::mvpMatrix() {
    const float w = mViewSize.x;
    const float h = mViewSize.y;
    Mat4T<float> projection;
    for (float& e : projection.elements) e = 0.0f;
    if (w != 0.0f && h != 0.0f) {
        projection.at(0, 0) = 2.0f / w;
        projection.at(1, 1) = 2.0f / h;
    }
    projection.at(2, 2) = -2.0f / 101.0f;
    projection.at(2, 3) = -99.0f / 101.0f;
    projection.at(3, 3) = 1.0f;
    mProjection = projection;
    // Effect pixels to the centred frame of the projection, as the composition's projection
    // does: the picture's first row lands at clip y = -1, the engine's top row.
    Mat4T<float> centred;
    centred.at(0, 3) = -w / 2.0f;
    centred.at(1, 3) = -h / 2.0f;
    return projection * centred;
}

}  // namespace Tolvane::Core
