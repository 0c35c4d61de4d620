/*
 * Supplies the chroma key's parameters and key uniforms, while KeyingEffect does the drawing.
 * Setters write to the parameter streams and not to the members, so a change shows only after the
 * next prepareForFrame loads the streams. That call also derives the key's chroma and scales the
 * edge sizes, and must come before the draw.
 */
#include "Render/Effects/Keying/ChromaKeyEffect.h"

#include <algorithm>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Keying_ChromaKeyFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<ChromaKeyEffect> ChromaKeyEffectHelper(ChromaKeyEffect::kMatchName);

}  // namespace

const ParameterTable<ChromaKeyEffect>& ChromaKeyEffect::Parameters() {
    using Row = ParameterTable<ChromaKeyEffect>::Row;
    static const ParameterTable<ChromaKeyEffect> table({
        Row::Color(1, "Key Color", &ChromaKeyEffect::mKeyColor,
                   ColorT<float>(0.0f, 1.0f, 0.0f, 1.0f)),
        Row::Number(2, "Similarity", &ChromaKeyEffect::mSimilarity, 150.0),
        Row::Number(3, "Smoothness", &ChromaKeyEffect::mSmoothness, 70.0),
        Row::Number(4, "Spill", &ChromaKeyEffect::mSpill, 300.0),
        Row::Number(5, "Edge Thin", &ChromaKeyEffect::mEdgeThin, 0.0),
        Row::Number(6, "Edge Feather", &ChromaKeyEffect::mEdgeFeather, 0.0),
    });
    return table;
}

ChromaKeyEffect::ChromaKeyEffect(RenderLayer* layer)
    : KeyingEffect(layer, kMatchName, Render_Effects_Keying_ChromaKeyFragment_glsl,
                   "ChromaKey_EdgeRender") {
    Parameters().create(*mStreamGroup, mParameters);
    // Gives chromaKey() a usable value before the first frame; for pure green it is about (0.1634,
    // 0.1030).
    mChromaKey = ChromaOf(mKeyColor);
}

void ChromaKeyEffect::setNumber(Parameter row, float value) {
    // Without a stream for the row the call does nothing.
    if (const auto& stream = mParameters.stream(row)) {
        stream->setDefaultValue(PropertyValue(static_cast<double>(value), PropertyValue::kNumber));
    }
}

void ChromaKeyEffect::setKeyColor(const ColorT<float>& colour) {
    if (const auto& stream = mParameters.stream(kKeyColor)) {
        stream->setDefaultValue(PropertyValue(colour));
    }
}

void ChromaKeyEffect::setSimilarity(float value) {
    // A NaN becomes 1, the lower limit. Keyframed values do not pass through this clamp, which is
    // why the key pass limits its divisors again.
    setNumber(kSimilarity, ClampValue(value, kMinKeyValue, kMaxKeyValue));
}

void ChromaKeyEffect::setSmoothness(float value) {
    setNumber(kSmoothness, ClampValue(value, kMinKeyValue, kMaxKeyValue));
}

void ChromaKeyEffect::setSpillReduce(float value) {
    setNumber(kSpill, ClampValue(value, kMinKeyValue, kMaxKeyValue));
}

void ChromaKeyEffect::setEdgeThin(float value) {
    setNumber(kEdgeThin, ClampValue(value, 0.0f, kMaxEdge));
}

void ChromaKeyEffect::setEdgeFeather(int value) {
    setNumber(kEdgeFeather, ClampValue(static_cast<float>(value), 0.0f, kMaxEdge));
}

void ChromaKeyEffect::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    mChromaKey = ChromaOf(mKeyColor);
    const float ratio = mParent != nullptr ? mParent->resolutionRatio() : 1.0f;
    // Scaling in place relies on the load above having rewritten both members; without it the
    // ratio would be applied again on every frame. At ratio 0.5 an Edge Thin of 4 becomes 2
    // texels.
    mEdgeThin *= ratio;
    mEdgeFeather *= ratio;
    RenderEffect::prepareForFrame(time);
}

void ChromaKeyEffect::setKeyUniforms(GLShader& program, const Vec2i& textureSize) {
    program.setUniform2f("chroma_key", mChromaKey);
    // The step of one texel in texture coordinates: 500 x 250 gives (0.002, 0.004). The lower
    // bound of 1 prevents a division by zero for an empty size.
    program.setUniform2f("pixel_size", 1.0f / static_cast<float>(std::max(textureSize.x, 1)),
                         1.0f / static_cast<float>(std::max(textureSize.y, 1)));
}

}  // namespace Tolvane::Core
