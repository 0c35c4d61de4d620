/*
 * Draws one picture through an affine transform, alone or blended with mPreviousTexture, as a
 * single textured quad. The constructor requests both normal-mode programs ahead of use; drawSelf
 * selects the one that fits the current background and blend mode, sets its uniforms, binds the
 * textures, draws and unbinds. The vertex buffer is made on first preparation and belongs to this
 * object, so the GL context must be current whenever it is made, used or deleted.
 */
#include "Render/GPU/AEBlendPass.h"

#include "Render/GPU/BlendPassShaders.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

namespace {
// The unit quad x, y, u, v as a triangle strip; (0, 0) is the picture's top left corner.
const float kUnitQuad[16] = {1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
}  // namespace

// Scales x and y so that the full width or height spans 2 clip units: a width of 200 gives a
// factor of 0.01. The depth terms map z = 1 to -1 and z = -100 to 1. Both sizes are divisors and
// must not be zero.
Mat4T<float> MakeBlendViewProjection(int width, int height) {
    Mat4T<float> projection;
    projection.elements[0] = 2.0f / static_cast<float>(width);
    projection.elements[5] = 2.0f / static_cast<float>(height);
    projection.elements[10] = -2.0f / 101.0f;
    projection.elements[14] = -99.0f / 101.0f;
    return projection;
}

AEBlendPass::AEBlendPass(RenderPassOwner* layer)
    : RenderPass(layer, kPassName, 0, 0),
      mPrograms(kPassName, Render_GPU_Shaders_BlendPassVertex_glsl,
                Render_GPU_Shaders_BlendPassFragment_glsl) {
    mProjection = MakeBlendViewProjection(1, 1);
    buildShader(true, kBlendNormal, true);
    buildShader(false, kBlendNormal, true);
}

// The copy takes over the parent and the background texture but gets its own program set. The
// buffer name is not copied, because both destructors would delete it; the copy makes its own
// buffer when first prepared.
AEBlendPass::AEBlendPass(const AEBlendPass& other)
    : RenderPass(other.mParent, kPassName, 0, 0),
      mPreviousTexture(other.mPreviousTexture),
      mPrograms(kPassName, Render_GPU_Shaders_BlendPassVertex_glsl,
                Render_GPU_Shaders_BlendPassFragment_glsl),
      mBlendMode(other.mBlendMode),
      mAlpha(other.mAlpha),
      mAffine(other.mAffine),
      mProjection(MakeBlendViewProjection(1, 1)),
      mSourceWidth(other.mSourceWidth),
      mSourceHeight(other.mSourceHeight) {
    setViewSize(other.mViewWidth, other.mViewHeight);
}

AEBlendPass::~AEBlendPass() {
    if (mVertexBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
}

void AEBlendPass::setViewSize(int width, int height) {
    if (width == mViewWidth && height == mViewHeight) return;
    mViewWidth = width;
    mViewHeight = height;
    mProjection = MakeBlendViewProjection(width, height);
}

void AEBlendPass::setSourceTextureSize(int width, int height) {
    mSourceWidth = width;
    mSourceHeight = height;
}

std::shared_ptr<GLShader> AEBlendPass::buildShader(bool withBackground, BlendMode mode,
                                                   bool registerOnly) {
    return mPrograms.build(mParent ? mParent->shaderManager() : nullptr, withBackground, mode,
                           registerOnly);
}

void AEBlendPass::prepareForFrame(const TimeUnit& time) {
    if (mVertexBuffer == 0) mVertexBuffer = MakeGLQuadBuffer(kUnitQuad);
    RenderPass::prepareForFrame(time);
}

bool AEBlendPass::drawSelf(const std::shared_ptr<GLTexture>& texture, const TimeUnit& time) {
    if (!texture || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    // Covers a draw with no prepareForFrame before it, or one that follows unprepare.
    if (mVertexBuffer == 0) prepareForFrame(time);
    settings->mFrameBufferManager->useCurrentDestination(mClearFirst);

    const bool withBackground = mPreviousTexture != nullptr;
    GLShader& shader = mPrograms.select(settings->mShaderManager, withBackground, mBlendMode);
    shader.useProgram();
    // The shader reads the affine as a, c, b, d, tx, ty.
    const float affine[6] = {mAffine.a, mAffine.c, mAffine.b, mAffine.d, mAffine.tx, mAffine.ty};
    shader.setUniform1fv("affine", affine, 6);
    shader.setUniformMatrix4f("projection", mProjection);
    shader.setUniform2f("size", static_cast<float>(mSourceWidth),
                        static_cast<float>(mSourceHeight));
    shader.setUniform1f("alpha", mAlpha);
    shader.setUniform2f("viewPort", static_cast<float>(mViewWidth),
                        static_cast<float>(mViewHeight));
    SetBlendPassTextures(shader, *texture, mPreviousTexture.get());
    UnfilteredReads unfiltered;
    if (picturesOnPixels(*texture)) {
        unfiltered.add(0, texture->id);
        if (withBackground) unfiltered.add(1, mPreviousTexture->id);
    }
    DrawGLQuad(shader, mVertexBuffer, GL_TRIANGLE_STRIP);
    unfiltered.end();
    shader.unuseProgram();
    UnbindBlendPassTextures(withBackground);
    return true;
}

// True when picture texels and output pixels match one to one: no transform, and source, textures
// and viewport all of the view's size. A 960 x 540 texture in a 1920 x 1080 view is stretched, so
// it gives false.
bool AEBlendPass::picturesOnPixels(const GLTexture& texture) const {
    if (!mAffine.isIdentity() || mSourceWidth != mViewWidth || mSourceHeight != mViewHeight)
        return false;
    const auto viewSized = [this](const GLTexture& picture) {
        return picture.width == mViewWidth && picture.height == mViewHeight;
    };
    if (!viewSized(texture) || (mPreviousTexture && !viewSized(*mPreviousTexture))) return false;
    // The view size is only what the caller set, so the real viewport is asked from GL, after the
    // cheaper checks have passed. Entries 2 and 3 are its width and height.
    GLint viewport[4] = {};
    Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
    return viewport[2] == mViewWidth && viewport[3] == mViewHeight;
}

void AEBlendPass::unprepare() {
    mPrograms.clear();
    if (mVertexBuffer != 0) {
        Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
        // Zero marks the buffer as absent: the destructor then skips it and the next
        // prepareForFrame makes a new one.
        mVertexBuffer = 0;
    }
    mPreviousTexture.reset();
}

}  // namespace Tolvane::Core
