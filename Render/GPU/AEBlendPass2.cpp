/*
 * Draws one picture as a scaled, transformed quad into the current destination, blended over an
 * optional background. The setters only store state; drawSelf picks the program for the
 * (background, mode) pair, hands it that state as uniforms, binds the textures, draws and unbinds.
 * Setters must therefore run before drawSelf, and the background must be given again after
 * unprepare.
 */
#include "Render/GPU/AEBlendPass2.h"

#include "Render/GPU/BlendPassShaders.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

AEBlendPass2::AEBlendPass2(RenderPassOwner* layer)
    : RenderPass(layer, kPassName, 0, 0),
      mPrograms(kPassName, Render_GPU_Shaders_BlendPass2Vertex_glsl,
                Render_GPU_Shaders_BlendPass2Fragment_glsl) {
    // Registered up front so that select finds both Normal programs in the manager.
    buildShader(true, kBlendNormal, true);
    buildShader(false, kBlendNormal, true);
}

// Registers nothing: keys depend on the pass name, not on the object, so the copy can use the
// programs its source registered.
AEBlendPass2::AEBlendPass2(const AEBlendPass2& other)
    : RenderPass(other.mParent, kPassName, 0, 0),
      mPreviousTexture(other.mPreviousTexture),
      mPrograms(kPassName, Render_GPU_Shaders_BlendPass2Vertex_glsl,
                Render_GPU_Shaders_BlendPass2Fragment_glsl),
      mBlendMode(other.mBlendMode),
      mAsFinal(other.mAsFinal),
      mAlpha(other.mAlpha),
      mTransform(other.mTransform),
      mProjection(other.mProjection),
      mSourceSize(other.mSourceSize) {}

AEBlendPass2::~AEBlendPass2() = default;

// Starts again from the identity, so nothing of an earlier transform stays. A point (x, y) goes to
// (a x + b y + tx, c x + d y + ty): with a = 2, b = 0 and tx = 5, x = 3 lands on 11.
void AEBlendPass2::setTransForm(const AffineT<float>& affine) {
    mTransform = Mat4T<float>();
    mTransform.elements[0] = affine.a;
    mTransform.elements[1] = affine.c;
    mTransform.elements[4] = affine.b;
    mTransform.elements[5] = affine.d;
    mTransform.elements[12] = affine.tx;
    mTransform.elements[13] = affine.ty;
}

void AEBlendPass2::setAlpha(float alpha, bool asFinal) {
    mAlpha = alpha;
    mAsFinal = asFinal;
}

std::shared_ptr<GLShader> AEBlendPass2::buildShader(bool withBackground, BlendMode mode,
                                                    bool registerOnly) {
    return mPrograms.build(mParent ? mParent->shaderManager() : nullptr, withBackground, mode,
                           registerOnly);
}

void AEBlendPass2::prepareForFrame(const TimeUnit& time) { RenderPass::prepareForFrame(time); }

bool AEBlendPass2::drawSelf(const std::shared_ptr<GLTexture>& texture, const TimeUnit&) {
    if (!texture || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    settings->mFrameBufferManager->useCurrentDestination(true);

    // Taken once, because the same answer must choose the program and the units to unbind.
    const bool withBackground = mPreviousTexture != nullptr;
    GLShader& shader = mPrograms.select(settings->mShaderManager, withBackground, mBlendMode);
    shader.useProgram();
    shader.setUniformMatrix4f("projection", mProjection);
    shader.setUniformMatrix4f("transform", mTransform);
    shader.setUniform1f("alpha", mAlpha);
    shader.setUniform1f("asFinal", mAsFinal ? 1.0f : 0.0f);
    shader.setUniform2f("size", mSourceSize);
    SetBlendPassTextures(shader, *texture, mPreviousTexture.get());
    DrawGLQuad(shader, settings->mQuadBuffer);
    shader.unuseProgram();
    UnbindBlendPassTextures(withBackground);
    return true;
}

void AEBlendPass2::unprepare() {
    mPrograms.clear();
    mPreviousTexture.reset();
}

}  // namespace Tolvane::Core
