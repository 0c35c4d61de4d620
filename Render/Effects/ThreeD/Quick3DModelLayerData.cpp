/*
 * Works out which part of a source layer an extruded model needs, and has a distance field build
 * the height map for it. read() stores the parameters and the layer size, updateBounds() derives
 * the rectangle, offset and bounds and creates the field, and draw() then renders into that field.
 * The calls must come in this order, since each uses what the one before it stored.
 */
#include "Render/Effects/ThreeD/Quick3DModelLayerData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Render/Effects/ThreeD/Quick3DDistanceField.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The density at the blur radius: 1/256 of the peak.
constexpr double kRadiusDensity = 256.0;

}  // namespace

int calculateSampleRadiusAndSigmaFromPixel(float pixels) {
    const double s = std::round(static_cast<double>(pixels));
    if (s < 1.0) return 0;
    // Solves for the distance r at which a normalised Gaussian of sigma s has the density 1/256.
    // For s = 3 the argument is 7.52 / 256 = 0.0294, the root is 7.97, its floor is 7, and the
    // step to an even number gives 8.
    const double argument = std::sqrt(kTwoPi * s * s) / kRadiusDensity;
    // From 1 upwards the logarithm is no longer negative, and the root below would be taken of a
    // negative number.
    if (argument >= 1.0) return 0;
    int radius = static_cast<int>(std::floor(std::sqrt(-2.0 * s * s * std::log(argument))));
    if (radius % 2 != 0) ++radius;
    return radius;
}

Quick3DModelLayerData::Quick3DModelLayerData(RenderLayer* parent) : mParent(parent) {}

// Defined here, where Quick3DDistanceField is a complete type; the header only declares it, and
// the unique_ptr needs the full type to delete it.
Quick3DModelLayerData::~Quick3DModelLayerData() = default;

Quick3DModelLayerData::Bounds Quick3DModelLayerData::EmptyBounds() {
    return {Vec3T<float>(FLT_MAX, FLT_MAX, FLT_MAX), Vec3T<float>(FLT_MIN, FLT_MIN, FLT_MIN)};
}

void Quick3DModelLayerData::read(const Parm& parm) {
    // Without a layer the size stays zero, which makes empty() true and draw() do nothing.
    mSourceSize = Vec2T<float>(0.0f, 0.0f);
    if (parm.layer != nullptr) {
        mSource = parm.layer;
        mSourceSize = Vec2T<float>(static_cast<float>(parm.layer->width(false)),
                                   static_cast<float>(parm.layer->height(false)));
    }
    mQuality = parm.quality;
    mSmooth = std::round(parm.smooth);
    mFaceChannel = parm.faceChannel;
    mFaceEdgeMixWidth = parm.faceEdgeMixWidth;
    mFaceSmooth = parm.faceSmooth > 0.0f;
}

void Quick3DModelLayerData::updateBounds(float margin) {
    // Grows the content by the blur radius as well as the caller's margin: a smoothing of 3 and a
    // margin of 2 give 8 + 2 = 10.
    mBounds = getLayerBounds(static_cast<float>(calculateSampleRadiusAndSigmaFromPixel(mSmooth)) +
                             margin);
}

Quick3DModelLayerData::Bounds Quick3DModelLayerData::getLayerBounds(float m) {
    if (mSource == nullptr) return EmptyBounds();
    const float sw = mSourceSize.x;
    const float sh = mSourceSize.y;
    // box is the content itself and requested is the area to cover. They differ only for text and
    // shape layers, where requested is grown and clipped while box is not.
    RectT<float> box(0.0f, 0.0f, sw, sh);
    RectT<float> requested = box;
    const int kind = mSource->layerKind();
    auto* av = dynamic_cast<RenderAVLayer*>(mSource);
    if (av != nullptr && (kind == RenderLayer::kKindText || kind == RenderLayer::kKindShape)) {
        const RectT<float> r = av->layerRect();
        const Mat4T<float> t = mSource->getCurrentWorldAETransformWithLocal();
        const float* e = t.data();
        const float xs[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
        const float ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
        float left = FLT_MAX, top = FLT_MAX, right = -FLT_MAX, bottom = -FLT_MAX;
        // Transforms all four corners, since a rotated box needs the extremes of every corner: 100
        // by 50 turned by 90 degrees becomes 50 by 100. Elements 12 and 13 are the translation.
        for (int i = 0; i < 4; ++i) {
            const float x = e[0] * xs[i] + e[4] * ys[i] + e[12];
            const float y = e[1] * xs[i] + e[5] * ys[i] + e[13];
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        box = RectT<float>(left, top, right - left, bottom - top);
        const float rl = std::max(left - m, 0.0f);
        const float rt = std::max(top - m, 0.0f);
        const float rr = std::min(sw, right + m);
        const float rb = std::min(sh, bottom + m);
        requested = RectT<float>(rl, rt, rr - rl, rb - rt);
    }
    // Created on first use, and again after unprepare().
    if (!mField) mField = std::make_unique<Quick3DDistanceField>(mParent);
    mField->setBounds(requested, mSourceSize, mQuality + 1);
    const float a = static_cast<float>(mField->downsample());
    const RectT<float>& window = mField->window();
    // The window is counted in downsampled cells, so multiplying by the factor returns it to layer
    // pixels.
    mHeightMapRect = RectT<float>(window.x * a, window.y * a, window.width * a, window.height * a);
    // Centre of the map minus centre of the content: 302 and 301 wide from 0 give 151 - 150.5 =
    // 0.5. The y terms are swapped because model y points up.
    mOffset = Vec2T<float>(
        (mHeightMapRect.x + mHeightMapRect.width * 0.5f) - (box.x + box.width * 0.5f),
        (box.y + box.height * 0.5f) - (mHeightMapRect.y + mHeightMapRect.height * 0.5f));
    const float w = mHeightMapRect.width;
    const float h = mHeightMapRect.height;
    // The bounds are centred on the model origin and flat in z; the position over the content is
    // carried by mOffset alone.
    return {Vec3T<float>(-w * 0.5f, h * 0.5f, 0.0f), Vec3T<float>(w * 0.5f, -h * 0.5f, 0.0f)};
}

bool Quick3DModelLayerData::empty() const {
    if (mSourceSize.x == 0.0f && mSourceSize.y == 0.0f) return true;
    const RectT<float>& r = mHeightMapRect;
    // True when the rectangle does not overlap the layer; merely touching an edge also counts as
    // empty.
    return !(r.x < mSourceSize.x && r.y < mSourceSize.y && r.x + r.width > 0.0f &&
             r.y + r.height > 0.0f);
}

bool Quick3DModelLayerData::draw(const std::shared_ptr<GLTexture>& texture) {
    // Both paths return true, so the result does not tell whether anything was drawn.
    if (empty() || !mField || !texture) return true;
    mField->draw(texture, kShapeRange, mSmooth, mFaceSmooth, mFaceChannel, mFaceEdgeMixWidth);
    return true;
}

// Frees the height map only. draw() then does nothing until getLayerBounds() has created a new
// field.
void Quick3DModelLayerData::unprepare() { mField.reset(); }

}  // namespace Tolvane::Core
