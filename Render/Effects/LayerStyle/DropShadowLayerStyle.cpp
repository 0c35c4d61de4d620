/*
 * Builds a shadow in two temporary pictures and then draws the running picture over it into the
 * current destination. prepareForFrame turns angle and distance into mOffset; drawSelf shifts and
 * fades the layer's picture with it, blurs and colours the result, and composes. The blend pass
 * serves both the first and the last step, so its settings have to be replaced in between. Both
 * helper passes are owned here, and changes of parent and unprepare are passed on to them.
 */
#include "Render/Effects/LayerStyle/DropShadowLayerStyle.h"

#include <cmath>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/LayerStyle/LayerStyleBlend.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayerStyleRegistrar.h"

namespace Tolvane::Core {

namespace {

RenderLayerStyleRegistrar<DropShadowLayerStyle> DropShadowLayerStyleHelper(
    DropShadowLayerStyle::kName);

}  // namespace

const ParameterTable<DropShadowLayerStyle>& DropShadowLayerStyle::Parameters() {
    using Row = ParameterTable<DropShadowLayerStyle>::Row;
    // Percent rows take their default in percent while the field holds a fraction: 75.0 here goes
    // with 0.75 in mOpacity.
    static const ParameterTable<DropShadowLayerStyle> table({
        Row::Integer("dropShadow/mode2", "Blend Mode", &DropShadowLayerStyle::mBlendMode, 0),
        Row::Color("dropShadow/color", "Color", &DropShadowLayerStyle::mColor,
                   ColorT<float>(1.0f, 0.0f, 0.0f, 1.0f)),
        Row::Percent("dropShadow/opacity", "Opacity", &DropShadowLayerStyle::mOpacity, 75.0),
        Row::Number("dropShadow/localLightingAngle", "Angle", &DropShadowLayerStyle::mAngle, 120.0),
        Row::Number("dropShadow/distance", "Distance", &DropShadowLayerStyle::mDistance, 5.0),
        Row::Number("dropShadow/blur", "Size", &DropShadowLayerStyle::mSize, 0.0),
    });
    return table;
}

DropShadowLayerStyle::DropShadowLayerStyle(RenderAVLayer* layer)
    : RenderLayerStyle(layer, kName, kOrder) {
    Parameters().create(*mStreamGroup, mParameters);
    makePasses();
}

DropShadowLayerStyle::DropShadowLayerStyle(const DropShadowLayerStyle& other)
    : RenderLayerStyle(other) {
    makePasses();
}

DropShadowLayerStyle::~DropShadowLayerStyle() = default;

// Both constructors call this after the base class is built, because it needs mParent and the
// parent layer. The blur is told to use its own size, which drawSelf then sets before each blur.
void DropShadowLayerStyle::makePasses() {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    mShadowBlur = std::make_unique<GaussianBlurEffect>(layer);
    mShadowBlur->setUseOwnSize(true);
    mBlendPass = std::make_unique<AEBlendPass>(mParent);
}

void DropShadowLayerStyle::setParent(RenderPassOwner* parent) {
    RenderLayerStyle::setParent(parent);
    if (mShadowBlur) mShadowBlur->setParent(parent);
    if (mBlendPass) mBlendPass->setParent(parent);
}

void DropShadowLayerStyle::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // The angle points to the light and y runs downwards, so 180 minus the angle gives the
    // direction away from it. Angle 90 with distance 10 gives (0, 10), straight down; angle 0
    // gives (-10, 0), to the left.
    const float theta = (180.0f - mAngle) * kDegreesToRadians;
    mOffset = AffineT<float>(1.0f, 0.0f, mDistance * std::cos(theta), 0.0f, 1.0f,
                             mDistance * std::sin(theta));
    RenderPass::prepareForFrame(time);
}

bool DropShadowLayerStyle::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    const std::shared_ptr<GLTexture>& shape = layerTexture();
    if (!input || !shape || mParent == nullptr) return false;
    // Pixels W x H of the composition, and its size CW x CH in composition units.
    const int w = shape->width;
    const int h = shape->height;
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = layer != nullptr ? layer->parentComp() : nullptr;
    // A ratio that is not positive counts as 1, which keeps the divisions below valid. Without a
    // composition its size is derived from the pixels: 960 pixels at ratio 0.5 make 1920 units.
    const float ratio = mParent->resolutionRatio() > 0.0f ? mParent->resolutionRatio() : 1.0f;
    const int cw = comp != nullptr ? comp->width(false) : static_cast<int>(std::lround(w / ratio));
    const int ch = comp != nullptr ? comp->height(false) : static_cast<int>(std::lround(h / ratio));
    // Two pictures are needed because the blur reads one while it writes the other.
    std::shared_ptr<GLTexture> shifted = EffectTempTexture(mParent, w, h);
    std::shared_ptr<GLTexture> shadow = EffectTempTexture(mParent, w, h);
    if (!shifted || !shadow || cw <= 0 || ch <= 0) return false;

    // The layer's picture moved by the offset, its alpha times the opacity.
    mBlendPass->setAlpha(mOpacity);
    // Sizes are given in composition units because mOffset is in them too; pixel sizes would make
    // the shift wrong at any ratio other than 1.
    mBlendPass->setSourceTextureSize(cw, ch);
    mBlendPass->setViewSize(cw, ch);
    mBlendPass->setTransForm(mOffset);
    mBlendPass->setBlendMode(LayerStyleBlendMode(mBlendMode, kName, &mModeLogged));
    mBlendPass->setPreviousTexture(nullptr);
    if (!WithTempTarget(mParent, shifted, [&] { return mBlendPass->draw(shape, time); })) {
        return false;
    }
    // Its alpha blurred, in the shadow colour.
    mShadowBlur->setSize(cw, ch);
    mShadowBlur->setBlurScale(blurSize());
    // Alpha is 1 because the opacity was already applied in the shift step, and a second factor
    // would fade the shadow twice.
    mShadowBlur->setColor(ColorT<float>(mColor.r, mColor.g, mColor.b, 1.0f));
    if (!WithTempTarget(mParent, shadow, [&] { return mShadowBlur->draw(shifted, time); })) {
        return false;
    }
    // The running picture over the shadow.
    mBlendPass->setBlendMode(kBlendNormal);
    mBlendPass->setAlpha(1.0f);
    mBlendPass->setTransForm(AffineT<float>());
    mBlendPass->setPreviousTexture(shadow);
    const bool drawn = mBlendPass->draw(input, time);
    // The result is kept first so that the shadow is cleared from the pass even when the draw
    // fails, and the pass does not go on referring to a temporary picture.
    mBlendPass->setPreviousTexture(nullptr);
    return drawn;
}

void DropShadowLayerStyle::unprepare() {
    RenderLayerStyle::unprepare();
    if (mShadowBlur) mShadowBlur->unprepare();
    if (mBlendPass) mBlendPass->unprepare();
}

}  // namespace Tolvane::Core
