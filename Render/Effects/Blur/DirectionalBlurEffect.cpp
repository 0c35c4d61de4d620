#include "Render/Effects/Blur/DirectionalBlurEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Foundation/Math/MathConstants.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Blur_DirectionalBlurVertex_glsl[];
extern const char Render_Effects_Blur_DirectionalBlurFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<DirectionalBlurEffect> DirectionalBlurEffectHelper(
    DirectionalBlurEffect::kMatchName);

}  // namespace

const ParameterTable<DirectionalBlurEffect>& DirectionalBlurEffect::Parameters() {
    using Row = ParameterTable<DirectionalBlurEffect>::Row;
    static const ParameterTable<DirectionalBlurEffect> table({
        Row::Number(1, "Direction", &DirectionalBlurEffect::mDirection, 0.0),
        Row::Number(2, "Blur Length", &DirectionalBlurEffect::mBlurLength, 0.0),
    });
    return table;
}

std::string DirectionalBlurEffect::FragmentSource(bool premultiplyInShader) {
    return PremultipliedInput::ProgramHead(premultiplyInShader) +
           Render_Effects_Blur_DirectionalBlurFragment_glsl;
}

DirectionalBlurEffect::DirectionalBlurEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, FragmentSource(false), EffectPassNaming::kA,
            Render_Effects_Blur_DirectionalBlurVertex_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

DirectionalBlurEffect::DirectionalBlurEffect(const DirectionalBlurEffect& other)
    : RenderEffect(other),
      mDirection(other.mDirection),
      mBlurLength(other.mBlurLength),
      mPass(other.mPass),
      mProgramInShader(other.mProgramInShader) {}

int DirectionalBlurEffect::MaxGrowth(const Vec2i& before, float resolutionRatio) {
    const double maxSide = LayerGrowth::MaxSide(resolutionRatio);
    const double w = before.x;
    const double h = before.y;
    // Each side: before + 2 g <= maxSide.
    double growth = std::floor((maxSide - std::max(w, h)) * 0.5);
    // The area: (w + 2 g)(h + 2 g) <= P, the larger root of 4 g^2 + 2 (w + h) g + w h - P.
    const double area = (std::sqrt((w - h) * (w - h) + 4.0 * kMaxGrownLayerPixels) - (w + h)) / 4.0;
    growth = std::min(growth, std::floor(area));
    if (!(growth > 0.0)) return 0;
    // Rounding may leave the area a pixel row over: step back until the clamp keeps the size.
    int g = static_cast<int>(growth);
    const int side = static_cast<int>(maxSide);
    while (g > 0) {
        const Vec2i grown(before.x + 2 * g, before.y + 2 * g);
        if (LayerGrowth::Clamp(grown, side, kMaxGrownLayerPixels) == grown) break;
        --g;
    }
    return g;
}

bool DirectionalBlurEffect::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit&) {
    if (mParent == nullptr || mParent->isCollapse() || mParent->isAdjustmentLayer()) return false;
    // Nothing to grow from when the layer gave no size (an effect drawn outside a layer's chain).
    if (!std::isfinite(mBlurLength) || data.inputSize.x <= 0 || data.inputSize.y <= 0) {
        return false;
    }
    float length = std::round(mBlurLength);
    if (length < 1.0f) return false;
    // The grown texture must stay drawable and bounded: the growth is cut to the side and area
    // limits every growing effect keeps (LayerGrowth).
    const float room = static_cast<float>(MaxGrowth(data.inputSize, mParent->resolutionRatio()));
    if (length > room) {
        if (!mCapLogged) {
            ZELogWarn("%s: a growth of %g pixels on each side is cut to %g", kMatchName,
                      static_cast<double>(length), static_cast<double>(std::max(room, 0.0f)));
        }
        mCapLogged = true;
        length = room;
        if (length < 1.0f) return false;
    }
    const int grow = static_cast<int>(length);
    data.offset.x += length;
    data.offset.y += length;
    data.stepOffset = Vec2T<float>(length, length);
    const Vec2i before2(data.inputSize);
    data.size = Vec2i(std::abs(before2.x + 2 * grow), std::abs(before2.y + 2 * grow));
    const Vec2i scaled(mParent->convertByResolutionRatio(data.size.x),
                       mParent->convertByResolutionRatio(data.size.y));
    if (scaled.x > kLargeSide || scaled.y > kLargeSide) {
        ZELogWarn(
            "(%s extended size:[%d, %d], Origin Size:[%d, %d]).It is not recommended that "
            "the material size exceed 4096.",
            kMatchName, data.size.x, data.size.y, before2.x, before2.y);
    }
    return true;
}

void DirectionalBlurEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // Grown before the layer makes the texture this effect draws into.
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        if (!isSubEffect()) willExtendLayerSize(layer->layerSizeExtendData(), time);
    }
    RenderPass::prepareForFrame(time);
}

bool DirectionalBlurEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr || !(mBlurLength > 1.0f)) return false;
    if (input->width <= 0 || input->height <= 0) return false;
    // The input (w x h) sits at the latest growth inside the target (W x H), in pixels. The
    // target is the texture the layer grew for this effect, not the destination's own size.
    const Vec2i target = EffectDestinationSize(mParent);
    const float w = static_cast<float>(input->width);
    const float h = static_cast<float>(input->height);
    const float W = static_cast<float>(target.x);
    const float H = static_cast<float>(target.y);
    if (W <= 0.0f || H <= 0.0f) return false;
    Vec2T<float> growth(0.0f, 0.0f);
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        growth = layer->layerSizeExtendData().stepOffset;
    }
    const float ratio = mParent->resolutionRatio();
    growth = Vec2T<float>(growth.x * ratio, growth.y * ratio);
    const float length = mBlurLength * ratio;
    // The quad reaches e past the picture; past the target it draws nothing, so a longer reach
    // is cut there (the texture coordinates keep the same scale).
    const float e = std::min(std::round(length * 0.5f), std::max(W, H));
    const float x0 = growth.x - e;
    const float x1 = growth.x + w + e;
    const float y0 = growth.y - e;
    const float y1 = growth.y + h + e;
    const float theta = (mDirection - 270.0f) * kDegreesToRadians;

    // The smear's jittered samples fall between texels: they read premultiplied colour, so that
    // their fetches mix colour weighted by alpha.
    const bool inShader = PremultipliedInput::InShader(mParent);
    if (inShader != mProgramInShader) {
        mPass.setProgram(mParent,
                         inShader ? std::string(kMatchName) + "_premultiplying" : kMatchName,
                         FragmentSource(inShader), Render_Effects_Blur_DirectionalBlurVertex_glsl);
        mProgramInShader = inShader;
    }
    const PremultipliedInput::Source source = mPremultiply.read(mParent, input);
    if (!source) return false;
    GLShader* shader = mPass.begin(mParent, source.texture());
    if (shader == nullptr) return false;
    source.setUniforms(*shader);
    shader->setUniform4f("quadRect", 2.0f * x0 / W - 1.0f, 1.0f - 2.0f * y1 / H,
                         2.0f * x1 / W - 1.0f, 1.0f - 2.0f * y0 / H);
    shader->setUniform4f("texRect", -e / w, -e / h, 1.0f + e / w, 1.0f + e / h);
    // The direction over the picture as shown: rows stored top first turn its y round.
    const float flip = source.texture().upsideDown ? -1.0f : 1.0f;
    shader->setUniform2f("direction", length * std::cos(theta) / w,
                         flip * length * std::sin(theta) / h);
    shader->setUniform1f("blur", length);
    mPass.draw();
    return true;
}

void DirectionalBlurEffect::unprepare() {
    mPass.release();
    mPremultiply.release();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
