/*
 * Draws its input as a quad into the current destination, with a program shared through the
 * parent's shader manager. The constructor registers the sources under kPassName, prepareForFrame
 * looks the program up, and drawSelf uses what it finds. drawSelf does no lookup of its own, so
 * until prepareForFrame has succeeded it returns false and draws nothing.
 */
#include "Render/GPU/DivideAlphaPass.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

DivideAlphaPass::DivideAlphaPass(RenderPassOwner* layer) : RenderPass(layer, kPassName, 0, 0) {
    std::shared_ptr<GLShaderManager> shaders = layer ? layer->shaderManager() : nullptr;
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = Render_GPU_Shaders_FlipVertexLowp_glsl;
    property.fragmentSource = Render_GPU_Shaders_DivideAlphaFragment_glsl;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
    shaders->addShader(kPassName, property);
}

// Registers nothing and leaves mShader null; the copy's lookup goes by the same kPassName.
DivideAlphaPass::DivideAlphaPass(const DivideAlphaPass& other) : RenderPass(other) {}

DivideAlphaPass::~DivideAlphaPass() = default;

void DivideAlphaPass::prepareForFrame(const TimeUnit&) {
    if (mShader || mParent == nullptr) return;
    std::shared_ptr<GLShaderManager> shaders = mParent->shaderManager();
    if (shaders) mShader = shaders->getShader(kPassName);
}

bool DivideAlphaPass::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || !mShader || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    settings->mFrameBufferManager->useCurrentDestination(true);
    GLShader& shader = *mShader;
    shader.useProgram();
    shader.setUniform1f("flip", input->upsideDown ? -1.0f : 1.0f);
    shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
    DrawGLQuad(shader, settings->mQuadBuffer);
    shader.unuseProgram();
    return true;
}

// Drops this pass's reference only. The next prepareForFrame asks the manager for the program
// again.
void DivideAlphaPass::unprepare() { mShader.reset(); }

}  // namespace Tolvane::Core
