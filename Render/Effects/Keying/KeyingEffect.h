// What the two keying effects (ChromaKeyEffect, MultipleColorKeyEffect) share: the key pass
// (KeyMask.glsl: similarity, smoothness and spill in thousandths of a Cb/Cr distance), the
// conversion of a key colour to its (Cb, Cr), and the optional clean-up after the key pass:
// edge thin (KeyingEdgeRender, at 0.1 texel and more) and edge feather (KeyingFeatherRender, a
// blur of max(feather, 1) texels when above 0). With a clean-up the key pass draws into a pooled
// picture of the effect's texture size, the passes after it read upright pictures, and the last
// one writes the output. Edge thin and feather beyond +-kMaxEffectSize are drawn as that (one log
// line).
//
// Drawing thread of the tree only.
#pragma once

#include <memory>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Effects/Keying/KeyingEdgeRender.h"
#include "Render/Effects/Keying/KeyingFeatherRender.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class KeyingEffect : public RenderEffect {
public:
    // The range the setters keep similarity, smoothness and spill in (thousandths).
    static constexpr float kMinKeyValue = 1.0f;
    static constexpr float kMaxKeyValue = 1000.0f;
    // The range the setters keep edge thin and edge feather in (texels).
    static constexpr float kMaxEdge = 10.0f;
    // Edge thin from this many texels on erodes.
    static constexpr double kMinEdgeThin = 0.1;

    // value within lo..hi; a value that is not a number gives lo.
    static float ClampValue(float value, float lo, float hi) {
        return !(value >= lo) ? lo : (value > hi ? hi : value);
    }
    // (Cb, Cr) of a colour in BT.709 limited-range YCbCr (0..1); alpha plays no part.
    static Vec2T<float> ChromaOf(const ColorT<float>& colour);

    // False, nothing drawn, without an input or when a program does not build.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // Deletes the clean-up renderers; the next draw that needs them makes them again.
    void unprepare() override;

    bool hasEdgeRender() const { return mEdgeRender != nullptr; }
    bool hasFeatherRender() const { return mFeatherRender != nullptr; }
    const KeyingFeatherRender* featherRender() const { return mFeatherRender.get(); }

protected:
    // keyFragment: the fragment source after KeyMask.glsl; edgeKey: the erosion program's key.
    KeyingEffect(RenderLayer* layer, const std::string& matchName, const char* keyFragment,
                 std::string edgeKey);
    KeyingEffect(const KeyingEffect& other);
    ~KeyingEffect() override;

    // The key uniforms of the subclass (chroma_key and what else its fragment reads).
    virtual void setKeyUniforms(GLShader& program, const Vec2i& textureSize) = 0;

    // Thousandths.
    float mSimilarity = 150.0f;
    float mSmoothness = 70.0f;
    float mSpill = 300.0f;
    // Texels of the effect's pictures.
    float mEdgeThin = 0.0f;
    float mEdgeFeather = 0.0f;

private:
    bool keyPass(const GLTexture& input, const Vec2i& textureSize);
    bool featherStep(const std::shared_ptr<GLTexture>& input, const Vec2i& textureSize);

    EffectPass mKeyPass;
    std::string mEdgeKey;
    std::unique_ptr<KeyingEdgeRender> mEdgeRender;
    std::unique_ptr<KeyingFeatherRender> mFeatherRender;
    EffectWarning mLimited;
    // Edge Thin or Edge Feather beyond kMaxEffectSize.
    EffectWarning mSizeWarning;
};

}  // namespace Tolvane::Core
