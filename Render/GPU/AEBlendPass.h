// Draws a picture placed by a 2D affine transform (view pixels, y downwards) over a background
// picture with a blend mode and an opacity, into the current destination (bound and cleared to
// transparent black first). Without a background the picture is drawn alone with its opacity.
// Layer styles' final composite, the drop-shadow style and shape groups use it.
//
// Programs are keyed "ZE_Blend_Pass_<background>_<mode>"; the mode-0 pair is registered in the
// tree's shader manager at construction, other keys are built by the pass itself and kept in its
// own cache. Input and output hold straight colour.
#pragma once

#include <memory>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/BlendPassPrograms.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class AEBlendPass : public RenderPass {
public:
    static constexpr const char* kPassName = "ZE_Blend_Pass";

    explicit AEBlendPass(RenderPassOwner* layer);
    // The source's background, mode, opacity, placement, source size and view size; no program,
    // cache or buffer.
    AEBlendPass(const AEBlendPass& other);
    ~AEBlendPass() override;

    // Stores the size and the orthographic projection of a w x h view (near -1, far 100).
    void setViewSize(int width, int height);
    void setPreviousTexture(std::shared_ptr<GLTexture> texture) { mPreviousTexture = texture; }
    void setBlendMode(BlendMode mode) { mBlendMode = mode; }
    void setSourceTextureSize(int width, int height);
    void setTransForm(const AffineT<float>& affine) { mAffine = affine; }
    void setProjection(const Mat4T<float>& projection) { mProjection = projection; }
    void setAlpha(float alpha) { mAlpha = alpha; }
    // Whether drawSelf clears the destination before drawing (on by default). A caller whose
    // quad covers every pixel it lets through (a scissor box inside the quad) turns it off.
    void setClearFirst(bool clear) { mClearFirst = clear; }
    const Mat4T<float>& projection() const { return mProjection; }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& texture, const TimeUnit& time) override;
    void unprepare() override;

    // registerOnly: registers the program in the tree's shader manager (and returns what it
    // holds under the key). Otherwise the pass's own program for the key, made on first use.
    std::shared_ptr<GLShader> buildShader(bool withBackground, BlendMode mode, bool registerOnly);

private:
    // The picture is laid unmoved over a view of its own size, with a background of that size:
    // every read of either falls on a texel's centre, so both are read unfiltered.
    bool picturesOnPixels(const GLTexture& texture) const;

    GLuint mVertexBuffer = 0;
    std::shared_ptr<GLTexture> mPreviousTexture;
    BlendPassPrograms mPrograms;
    BlendMode mBlendMode = kBlendNormal;
    float mAlpha = 1.0f;
    bool mClearFirst = true;
    AffineT<float> mAffine;
    Mat4T<float> mProjection;
    int mSourceWidth = 1;
    int mSourceHeight = 1;
    int mViewWidth = 1;
    int mViewHeight = 1;
};

// The orthographic projection of a w x h view centred on the origin, near -1, far 100.
Mat4T<float> MakeBlendViewProjection(int width, int height);

}  // namespace Tolvane::Core
