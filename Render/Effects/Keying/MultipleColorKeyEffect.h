// A chroma key with up to three key colours ("ZE_Multi_Color_Key", not in the registry: an
// application constructs it on a layer and adds it to the layer's effects). A pixel is judged by
// its own distance (no neighbours) to the nearest key; otherwise it keys like ChromaKeyEffect.
// It has no parameter streams: every value comes from the setters, edge thin and edge feather
// in texels of the effect's pictures. A fresh effect keys out pure green.
#pragma once

#include <array>
#include <vector>

#include "Render/Effects/Keying/KeyingEffect.h"

namespace Tolvane::Core {

class MultipleColorKeyEffect : public KeyingEffect {
public:
    static constexpr const char* kMatchName = "ZE_Multi_Color_Key";
    static constexpr size_t kMaxKeys = 3;
    // The chroma of a key slot without a colour: far outside the unit square every colour's
    // (Cb, Cr) lies in, so it is never the nearest.
    static constexpr float kNoKey = 9.0f;

    explicit MultipleColorKeyEffect(RenderLayer* layer);
    MultipleColorKeyEffect(const MultipleColorKeyEffect& other) = default;

    // The first kMaxKeys colours become the keys; slots without a colour hold kNoKey.
    void setKeyColor(const std::vector<ColorT<float>>& colours);
    // Clamped to 1..1000 (thousandths).
    void setSimilarity(float value);
    void setSmoothness(float value);
    void setSpillReduce(float value);
    // Clamped to 0..10 texels.
    void setEdgeThin(float value);
    void setEdgeFeather(int value);

    const std::vector<ColorT<float>>& keyColors() const { return mColors; }
    const std::array<Vec2T<float>, kMaxKeys>& chromaKeys() const { return mKeys; }
    float similarity() const { return mSimilarity; }
    float edgeThin() const { return mEdgeThin; }
    float edgeFeather() const { return mEdgeFeather; }

    void prepareForFrame(const TimeUnit& time) override;

private:
    void setKeyUniforms(GLShader& program, const Vec2i& textureSize) override;

    std::vector<ColorT<float>> mColors;
    std::array<Vec2T<float>, kMaxKeys> mKeys;
};

}  // namespace Tolvane::Core
