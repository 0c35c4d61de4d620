// "ZE_EdgeChokerEffect": chokes a layer's alpha inside a clip rectangle (each pixel's alpha
// times the least alpha on a circle of 64 samples at the edge width, in layer pixels) and makes
// everything outside the rectangle transparent. The rectangle's margins are measured inward from
// the edges in texture coordinates (v = 0, v = 1, u = 0, u = 1, in setClip's order). It has no
// parameter streams; created from a template (width 0, margins 0) it squares the alpha. A layer
// without a size draws nothing.
#pragma once

#include "Render/Effects/Common/SinglePassEffect.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Math/Vec4T.h"

namespace Tolvane::Core {

class EdgeChokerEffect : public SinglePassEffect {
public:
    static constexpr const char* kMatchName = "ZE_EdgeChokerEffect";

    explicit EdgeChokerEffect(RenderLayer* layer);
    EdgeChokerEffect(const EdgeChokerEffect& other) = default;

    void setEdgeWidth(float width) { mWidth = width; }
    void setClip(float bottom, float top, float left, float right);

    // The choke is redrawn at every frame.
    bool hasAnimation() override { return true; }
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;

private:
    void setUniforms(GLShader& program, const GLTexture& input) override;

    float mWidth = 0.0f;
    Vec4T<float> mClip{0.0f, 0.0f, 0.0f, 0.0f};
    Vec2i mTextureSize;
};

}  // namespace Tolvane::Core
