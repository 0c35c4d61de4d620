// The blend pass with a 4x4 placement: the tree's quad scaled to a centred rectangle of the
// source size, moved by a transform and a projection, over a background picture with a blend
// mode and an opacity. With the defaults (size (2, 2), identity matrices) it covers the whole
// destination. asFinal false keeps the picture's own alpha in the output (a later step applies
// the opacity). The AV layer and the drop-shadow style use it as a full-output pass.
//
// Programs are keyed "ZE_Blend_Pass2_<background>_<mode>", registered and cached as for
// AEBlendPass.
#pragma once

#include <memory>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/BlendPassPrograms.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class AEBlendPass2 : public RenderPass {
public:
    static constexpr const char* kPassName = "ZE_Blend_Pass2";

    explicit AEBlendPass2(RenderPassOwner* layer);
    // The source's background, mode, final switch, opacity, both matrices and size; no program
    // or cache.
    AEBlendPass2(const AEBlendPass2& other);
    ~AEBlendPass2() override;

    void setPreviousTexture(std::shared_ptr<GLTexture> texture) { mPreviousTexture = texture; }
    void setBlendMode(BlendMode mode) { mBlendMode = mode; }
    void setSourceTextureSize(const Vec2T<float>& size) { mSourceSize = size; }
    void setProjection(const Mat4T<float>& projection) { mProjection = projection; }
    // The identity with column 0 = (a, c, 0, 0), column 1 = (b, d, 0, 0), column 3 =
    // (tx, ty, 0, 1).
    void setTransForm(const AffineT<float>& affine);
    void setAlpha(float alpha, bool asFinal);
    const Mat4T<float>& transform() const { return mTransform; }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& texture, const TimeUnit& time) override;
    void unprepare() override;

    std::shared_ptr<GLShader> buildShader(bool withBackground, BlendMode mode, bool registerOnly);

private:
    std::shared_ptr<GLTexture> mPreviousTexture;
    BlendPassPrograms mPrograms;
    BlendMode mBlendMode = kBlendNormal;
    bool mAsFinal = true;
    float mAlpha = 1.0f;
    Mat4T<float> mTransform;
    Mat4T<float> mProjection;
    Vec2T<float> mSourceSize{2.0f, 2.0f};
};

}  // namespace Tolvane::Core
