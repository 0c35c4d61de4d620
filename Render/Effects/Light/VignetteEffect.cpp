/*
 * Blends a layer toward a colour around a centre point. prepareForFrame loads the parameters, and
 * drawSelf turns them into texture units for a single pass. Most of the work is placing the
 * centre: it is given relative to the layer's own content, while the input texture may be larger
 * and hold that content at an offset.
 */
#include "Render/Effects/Light/VignetteEffect.h"

#include <algorithm>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Light_VignetteFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<VignetteEffect> VignetteEffectHelper(VignetteEffect::kMatchName);

}  // namespace

const ParameterTable<VignetteEffect>& VignetteEffect::Parameters() {
    using Row = ParameterTable<VignetteEffect>::Row;
    static const ParameterTable<VignetteEffect> table({
        Row::Point2D(1, "Center", &VignetteEffect::mCenter, Vec2T<float>(0.0f, 0.0f)),
        Row::Color(2, "Color", &VignetteEffect::mColor, ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f)),
        Row::Number(3, "Start", &VignetteEffect::mStart, 30.0),
        Row::Number(4, "End", &VignetteEffect::mEnd, 75.0),
        Row::Point2D(50, "CenterPercent", &VignetteEffect::mCenterPercent,
                     Vec2T<float>(0.0f, 0.0f)),
    });
    return table;
}

VignetteEffect::VignetteEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Light_VignetteFragment_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

VignetteEffect::VignetteEffect(const VignetteEffect& other)
    : RenderEffect(other), mPass(other.mPass) {}

void VignetteEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

bool VignetteEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input) return false;
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    // Own size S, grown size G and the content's offset O inside it, in layer pixels.
    Vec2T<float> own(static_cast<float>(width(false)), static_cast<float>(height(false)));
    // Without a parent layer, or where its data has no positive size, the effect's own width and
    // height stand for both sizes.
    Vec2T<float> grown = own;
    Vec2T<float> offset(0.0f, 0.0f);
    if (layer != nullptr) {
        const LayerSizeExtendData& data = layer->layerSizeExtendData();
        if (data.baseSize.x > 0 && data.baseSize.y > 0) {
            own = Vec2T<float>(static_cast<float>(data.baseSize.x),
                               static_cast<float>(data.baseSize.y));
        }
        if (data.size.x > 0 && data.size.y > 0) {
            grown = Vec2T<float>(static_cast<float>(data.size.x), static_cast<float>(data.size.y));
        }
        offset = data.offset;
    }
    // Both sizes are divisors below, so an empty one ends the draw here.
    if (own.x <= 0.0f || own.y <= 0.0f || grown.x <= 0.0f || grown.y <= 0.0f) return false;
    Vec2T<float> fraction = mCenterPercent;
    // Both parts must be exactly 0 for Center to take over; (0, 0.5) still counts as a set
    // CenterPercent.
    if (fraction.x == 0.0f && fraction.y == 0.0f) {
        fraction = Vec2T<float>(mCenter.x / own.x, mCenter.y / own.y);
    }
    // With own size 400 x 200, Center (100, 50) gives the fraction (0.25, 0.25). In a grown size
    // of 500 x 300 with offset (50, 50), x is (50 + 100) / 500 = 0.3 and yDown is (50 + 50) / 300,
    // about 0.33.
    const float x = (offset.x + fraction.x * own.x) / grown.x;
    const float yDown = (offset.y + fraction.y * own.y) / grown.y;
    const float start = std::min(mStart, mEnd) / 100.0f;
    // Start 75 and End 30 give 0.3 and 0.75. Two values of 50 give 0.5 and 0.5001, so the end
    // stays above the start.
    const float end = std::max(std::max(mStart, mEnd) / 100.0f, start + kMinEdge);

    GLShader* shader = mPass.begin(mParent, *input);
    if (shader == nullptr) return false;
    shader->setUniform1f("vignetteStart", start);
    shader->setUniform1f("vignetteEnd", end);
    shader->setUniform3f("vignetteColor", mColor.r, mColor.g, mColor.b);
    // yDown counts from the top. An upside-down input takes it as it is; otherwise it is mirrored,
    // so 0.33 becomes 0.67.
    shader->setUniform2f("vignetteCenter", x, input->upsideDown ? yDown : 1.0f - yDown);
    mPass.draw();
    return true;
}

void VignetteEffect::unprepare() {
    mPass.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
