/*
 * Draws its input as a quad into the current destination, with a program that drawSelf creates
 * when it has none and keeps until unprepare. No call to prepareForFrame is needed first; an
 * input, a parent and the parent's settings are enough.
 */
#include "Render/GPU/FXAARenderPass.h"

#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

FXAARenderPass::FXAARenderPass(RenderPassOwner* layer) : RenderPass(layer, kPassName, 0, 0) {}

// Bypasses the base's copy constructor: only the parent is taken from other.
FXAARenderPass::FXAARenderPass(const FXAARenderPass& other)
    : RenderPass(other.mParent, kPassName, 0, 0) {}

FXAARenderPass::~FXAARenderPass() = default;

void FXAARenderPass::prepareForFrame(const TimeUnit&) {}

bool FXAARenderPass::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    settings->mFrameBufferManager->useCurrentDestination(true);
    if (!mShader) {
        mShader = std::make_unique<GLShader>(Render_GPU_Shaders_FXAAVertex_glsl,
                                             Render_GPU_Shaders_FXAAFragment_glsl, false);
        // The same indexes as in the other passes that draw mQuadBuffer through DrawGLQuad; keep
        // them alike.
        mShader->addAttributeBinding("position", 0);
        mShader->addAttributeBinding("inCoords", 1);
    }
    GLShader& shader = *mShader;
    shader.useProgram();
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
    shader.setUniform1f("flip", input->upsideDown ? -1.0f : 1.0f);
    // The size comes from the parent, not from input.
    shader.setUniform2f("iResolution", static_cast<float>(mParent->width(false)),
                        static_cast<float>(mParent->height(false)));
    DrawGLQuad(shader, settings->mQuadBuffer);
    return true;
}

void FXAARenderPass::unprepare() { mShader.reset(); }

}  // namespace Tolvane::Core
