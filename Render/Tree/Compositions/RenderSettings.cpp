/*
 * Scales points, transforms and outlines by mResolutionRatio and keeps the media metadata map. The
 * transform and outline forms return early or do nothing at ratio 1, so their values stay exactly
 * as given.
 */
#include "Render/Tree/Compositions/RenderSettings.h"

#include <cmath>

#include "Render/Geometry/Shape.h"
#include "Render/Tree/Layers/TransformManager.h"

namespace Tolvane::Core {

RenderSettings::RenderSettings() { LoadSystemFont(); }

// A tree's settings leave the system fonts to the first text builder or renderer: a template
// without text never opens them.
RenderSettings::RenderSettings(const RenderOptions& options) : RenderOptions(options) {}

Vec2T<float> RenderSettings::convertByResolutionRatio(const Vec2T<float>& value) const {
    return Vec2T<float>(value.x * mResolutionRatio, value.y * mResolutionRatio);
}

Vec2i RenderSettings::convertByResolutionRatio(const Vec2i& value) const {
    // At ratio 0.5, 101 becomes 50 and -101 becomes -50.
    return Vec2i(static_cast<int32_t>(static_cast<float>(value.x) * mResolutionRatio),
                 static_cast<int32_t>(static_cast<float>(value.y) * mResolutionRatio));
}

AffineT<float> RenderSettings::convertByResolutionRatio(const AffineT<float>& value) const {
    AffineT<float> result = value;
    if (mResolutionRatio == 1.0f) return result;
    result.tx *= mResolutionRatio;
    result.ty *= mResolutionRatio;
    return result;
}

Shape* RenderSettings::convertByResolutionRatio(Shape* shape) const {
    // Changes the caller's shape, so a second call at ratio 0.5 would leave it at a quarter of its
    // size.
    if (shape != nullptr && mResolutionRatio != 1.0f)
        shape->scale(mResolutionRatio, mResolutionRatio);
    return shape;
}

Mat4T<float> RenderSettings::convertByResolutionRatio(const Mat4T<float>& matrix, float width,
                                                      float height, bool direct) const {
    if (mResolutionRatio == 1.0f) return matrix;
    auto scaleTranslation = [this](Mat4T<float>& m) {
        // Elements 12 to 14 hold the translation; the other elements stay as they are.
        m.elements[12] *= mResolutionRatio;
        m.elements[13] *= mResolutionRatio;
        m.elements[14] *= mResolutionRatio;
    };
    if (direct) {
        Mat4T<float> result = matrix;
        scaleTranslation(result);
        return result;
    }
    // The two conventions differ by the layer's size, so the way in uses the original size and the
    // way back the scaled one: a width of 200 at ratio 0.5 returns with 100.
    Mat4T<float> layer = TransformManager::ConvertCoordinateFrom3DTo2D(matrix, width, height);
    scaleTranslation(layer);
    return TransformManager::ConvertCoordinateFrom2DTo3D(layer, width * mResolutionRatio,
                                                         height * mResolutionRatio);
}

void RenderSettings::addVideoSourceMetadata(const std::string& path, VideoSourceMetadata metadata) {
    // An existing record is overwritten in place, so pointers from findMetadataByName stay valid
    // and see the new values. Adding other paths does not move it either, as std::map keeps its
    // nodes.
    mVideoMetadata[path] = metadata;
}

void RenderSettings::removeVideoSourceMetadata(const std::string& path) {
    mVideoMetadata.erase(path);
}

void RenderSettings::clearVideoSourceMetadata() { mVideoMetadata.clear(); }

VideoSourceMetadata* RenderSettings::findMetadataByName(const std::string& path) {
    auto it = mVideoMetadata.find(path);
    return it == mVideoMetadata.end() ? nullptr : &it->second;
}

}  // namespace Tolvane::Core
