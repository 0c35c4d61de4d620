/*
 * Feeds the edge choker's width and clip margins to its single-pass program. drawSelf works out
 * the texture size and stores it in mTextureSize, then leaves the drawing to SinglePassEffect;
 * setUniforms reads that stored size.
 */
#include "Render/Effects/Keying/EdgeChokerEffect.h"

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Keying_EdgeChokerFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<EdgeChokerEffect> EdgeChokerEffectHelper(EdgeChokerEffect::kMatchName);

}  // namespace

EdgeChokerEffect::EdgeChokerEffect(RenderLayer* layer)
    : SinglePassEffect(layer, kMatchName,
                       EffectPass(kMatchName, Render_Effects_Keying_EdgeChokerFragment_glsl)) {}

void EdgeChokerEffect::setClip(float bottom, float top, float left, float right) {
    mClip = Vec4T<float>(bottom, top, left, right);
}

bool EdgeChokerEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    // Must be stored before the base class draws, or setUniforms would send the size of an earlier
    // draw.
    mTextureSize = EffectScaledWorkingSize(*this);
    if (mTextureSize.x <= 0 || mTextureSize.y <= 0) return false;
    return SinglePassEffect::drawSelf(input, time);
}

void EdgeChokerEffect::setUniforms(GLShader& program, const GLTexture&) {
    // The ratio is applied to the values sent, never to the members, so repeated draws do not
    // compound it: a width of 6 at ratio 0.5 is sent as 3 each time.
    const float ratio = mParent != nullptr ? mParent->resolutionRatio() : 1.0f;
    program.setUniform2f("iResolution", static_cast<float>(mTextureSize.x),
                         static_cast<float>(mTextureSize.y));
    program.setUniform1f("WIDTH", mWidth * ratio);
    program.setUniform4f("rect", mClip.x * ratio, mClip.y * ratio, mClip.z * ratio,
                         mClip.w * ratio);
}

}  // namespace Tolvane::Core
