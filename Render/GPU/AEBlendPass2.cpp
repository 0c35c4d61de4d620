#include "Render/GPU/AEBlendPass2.h"

#include "Render/GPU/BlendPassShaders.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/Shaders/ShaderSources.h"
#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

AEBlendPass2::AEBlendPass2(RenderLayer* layer) : RenderPass(layer, kPassName, 0, 0) {
    buildShader(true, kBlendNormal, true);
    buildShader(false, kBlendNormal, true);
}

AEBlendPass2::AEBlendPass2(const AEBlendPass2& other)
    : RenderPass(other.mParent, kPassName, 0, 0),
      mPreviousTexture(other.mPreviousTexture),
      mBlendMode(other.mBlendMode),
      mAsFinal(other.mAsFinal),
      mAlpha(other.mAlpha),
      mTransform(other.mTransform),
      mProjection(other.mProjection),
      mSourceSize(other.mSourceSize) {}

AEBlendPass2::~AEBlendPass2() = default;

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
    const std::string key = MakeBlendShaderKey(kPassName, withBackground, mode);
    if (registerOnly) {
        std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
        if (!shaders) return nullptr;
        GLShaderProperty property;
        property.vertexSource =
            MakeBlendVertexSource(Render_GPU_Shaders_BlendPass2Vertex_glsl, withBackground);
        property.fragmentSource = MakeBlendFragmentSource(
            Render_GPU_Shaders_BlendPass2Fragment_glsl, withBackground, mode);
        property.priority = kGLShaderPriority2;
        property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
        shaders->addShader(key, property);
        return shaders->getShader(key);
    }
    auto cached = mShaderCache.find(key);
    if (cached != mShaderCache.end()) return cached->second;
    auto shader = std::make_shared<GLShader>(
        MakeBlendVertexSource(Render_GPU_Shaders_BlendPass2Vertex_glsl, withBackground),
        MakeBlendFragmentSource(Render_GPU_Shaders_BlendPass2Fragment_glsl, withBackground,
                                mode),
        false);
    shader->addAttributeBinding("position", 0);
    shader->addAttributeBinding("inCoords", 1);
    mShaderCache.emplace(key, shader);
    return shader;
}

void AEBlendPass2::prepareForFrame(const TimeUnit& time) { RenderPass::prepareForFrame(time); }

void AEBlendPass2::selectShader(bool withBackground) {
    if (mShader && !mShaderKey.empty() && mKeyBackground == withBackground &&
        mKeyMode == mBlendMode) {
        return;
    }
    mKeyBackground = withBackground;
    mKeyMode = mBlendMode;
    mShaderKey = MakeBlendShaderKey(kPassName, withBackground, mBlendMode);
    std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
    mShader = shaders ? shaders->getShader(mShaderKey) : nullptr;
    if (!mShader) mShader = buildShader(withBackground, mBlendMode, false);
}

bool AEBlendPass2::drawSelf(const std::shared_ptr<GLTexture>& texture, const TimeUnit&) {
    if (!texture || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    settings->mFrameBufferManager->useCurrentDestination(true);

    const bool withBackground = mPreviousTexture != nullptr;
    selectShader(withBackground);
    GLShader& shader = *mShader;
    shader.useProgram();
    shader.setUniformMatrix4f("projection", mProjection);
    shader.setUniformMatrix4f("transform", mTransform);
    shader.setUniform1f("alpha", mAlpha);
    shader.setUniform1f("asFinal", mAsFinal ? 1.0f : 0.0f);
    shader.setUniform2f("size", mSourceSize);
    shader.setUniform1f("flip_source", texture->upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, texture->id, 0);
    if (withBackground) {
        shader.setUniform1f("flip_previous", mPreviousTexture->upsideDown ? -1.0f : 1.0f);
        shader.setUniformTexture("previousTexture", GL_TEXTURE_2D, mPreviousTexture->id, 1);
    }
    DrawGLQuad(shader, settings->mQuadBuffer);
    shader.unuseProgram();
    OpenGLSuite* gl = Driver::GL();
    if (withBackground) {
        gl->glActiveTexture(GL_TEXTURE1);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void AEBlendPass2::unprepare() {
    mShader.reset();
    mShaderKey.clear();
    mShaderCache.clear();
    mPreviousTexture.reset();
}

}  // namespace Core
}  // namespace Tolvane
