// "ZE_Chroma_Key": keys out Key Color (pure green by default). A pixel's distance from the key
// in the Cb/Cr plane is averaged with four neighbours; within Similarity the pixel turns
// transparent, over the next Smoothness it fades back in, and within Similarity + Spill its
// colour is pulled toward its own grey (all three in thousandths of that distance). Edge Thin
// and Edge Feather (template pixels, scaled by the resolution ratio) erode and soften the matte
// (KeyingEffect). The camera's chroma keying drives it through the setters.
#pragma once

#include "Render/Effects/Keying/KeyingEffect.h"
#include "Render/Foundation/Properties/ParameterTable.h"

namespace Tolvane::Core {

class ChromaKeyEffect : public KeyingEffect {
public:
    static constexpr const char* kMatchName = "ZE_Chroma_Key";
    enum Parameter { kKeyColor, kSimilarity, kSmoothness, kSpill, kEdgeThin, kEdgeFeather };
    static const ParameterTable<ChromaKeyEffect>& Parameters();

    explicit ChromaKeyEffect(RenderLayer* layer);
    ChromaKeyEffect(const ChromaKeyEffect& other) = default;

    // Each sets its stream's default value (keyframes, where a template gave any, still decide):
    // the key colour as given, similarity, smoothness and spill clamped to 1..1000, edge thin and
    // edge feather to 0..10.
    void setKeyColor(const ColorT<float>& colour);
    void setSimilarity(float value);
    void setSmoothness(float value);
    void setSpillReduce(float value);
    void setEdgeThin(float value);
    void setEdgeFeather(int value);

    // The key's (Cb, Cr) of the current frame.
    const Vec2T<float>& chromaKey() const { return mChromaKey; }

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setKeyUniforms(GLShader& program, const Vec2i& textureSize) override;
    void setNumber(Parameter row, float value);

    ColorT<float> mKeyColor{0.0f, 1.0f, 0.0f, 1.0f};
    Vec2T<float> mChromaKey;
};

}  // namespace Tolvane::Core
