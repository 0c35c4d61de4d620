#include "Render/GPU/AEBlendPass.h"

#include <cstdint>

#include "Render/GPU/BlendPassShaders.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/Shaders/ShaderSources.h"
#include "Render/Tree/RenderLayer.h"

namespace Tolvane {
namespace Core {

namespace {
// The unit quad x, y, u, v as a triangle strip; (0, 0) is the picture's top left corner.
const float kUnitQuad[16] = {1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};
}  // namespace

Mat4T<float> MakeBlendViewProjection(int width, int height) {
    Mat4T<float> projection;
    projection.elements[0] = 2.0f / static_cast<float>(width);
    projection.elements[5] = 2.0f / static_cast<float>(height);
    projection.elements[10] = -2.0f / 101.0f;
    projection.elements[14] = -99.0f / 101.0f;
    return projection;
}

AEBlendPass::AEBlendPass(RenderLayer* layer) : RenderPass(layer, kPassName, 0, 0) {
    mProjection = MakeBlendViewProjection(1, 1);
    buildShader(true, kBlendNormal, true);
    buildShader(false, kBlendNormal, true);
}

AEBlendPass::AEBlendPass(const AEBlendPass& other)
    : RenderPass(other.mParent, kPassName, 0, 0),
      mPreviousTexture(other.mPreviousTexture),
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
    const std::string key = MakeBlendShaderKey(kPassName, withBackground, mode);
    if (registerOnly) {
        std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
        if (!shaders) return nullptr;
        GLShaderProperty property;
        property.vertexSource =
            MakeBlendVertexSource(Render_GPU_Shaders_BlendPassVertex_glsl, withBackground);
        property.fragmentSource = MakeBlendFragmentSource(
            Render_GPU_Shaders_BlendPassFragment_glsl, withBackground, mode);
        property.priority = kGLShaderPriority2;
        property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
        shaders->addShader(key, property);
        return shaders->getShader(key);
    }
    auto cached = mShaderCache.find(key);
    if (cached != mShaderCache.end()) return cached->second;
    auto shader = std::make_shared<GLShader>(
        MakeBlendVertexSource(Render_GPU_Shaders_BlendPassVertex_glsl, withBackground),
        MakeBlendFragmentSource(Render_GPU_Shaders_BlendPassFragment_glsl, withBackground, mode),
        false);
    shader->addAttributeBinding("position", 0);
    shader->addAttributeBinding("inCoords", 1);
    mShaderCache.emplace(key, shader);
    return shader;
}

void AEBlendPass::prepareForFrame(const TimeUnit& time) {
    if (mVertexBuffer == 0) {
        OpenGLSuite* gl = Driver::GL();
        gl->glGenBuffers(1, &mVertexBuffer);
        gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof kUnitQuad, kUnitQuad, GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    RenderPass::prepareForFrame(time);
}

void AEBlendPass::selectShader(bool withBackground) {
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

bool AEBlendPass::drawSelf(const std::shared_ptr<GLTexture>& texture, const TimeUnit& time) {
    if (!texture || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    if (mVertexBuffer == 0) prepareForFrame(time);
    settings->mFrameBufferManager->useCurrentDestination(true);

    const bool withBackground = mPreviousTexture != nullptr;
    selectShader(withBackground);
    GLShader& shader = *mShader;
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
    shader.setUniform1f("flip_source", texture->upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, texture->id, 0);
    if (withBackground) {
        shader.setUniform1f("flip_previous", mPreviousTexture->upsideDown ? -1.0f : 1.0f);
        shader.setUniformTexture("previousTexture", GL_TEXTURE_2D, mPreviousTexture->id, 1);
    }

    OpenGLSuite* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    shader.setAttribute2fv(0, reinterpret_cast<const void*>(uintptr_t{0}), 16);
    shader.setAttribute2fv(1, reinterpret_cast<const void*>(uintptr_t{8}), 16);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    shader.disableVertexAttributeArray(0);
    shader.disableVertexAttributeArray(1);
    shader.unuseProgram();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (withBackground) {
        gl->glActiveTexture(GL_TEXTURE1);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void AEBlendPass::unprepare() {
    mShader.reset();
    mShaderKey.clear();
    mShaderCache.clear();
    if (mVertexBuffer != 0) {
        Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
        mVertexBuffer = 0;
    }
    mPreviousTexture.reset();
}

}  // namespace Core
}  // namespace Tolvane
