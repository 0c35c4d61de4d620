/*
 * Draws its input as a quad, either as a plain copy or with a background colour, into the current
 * destination or into an output of its own, a texture or a framebuffer. prepareForFrame builds a
 * destination from that output; drawSelf pushes it, draws and pops it. The two programs sit in the
 * shader manager under separate keys and are registered when a lookup finds none.
 */
#include "Render/GPU/FullScreenRenderPass.h"

#include <string>
#include <utility>

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

namespace {
const std::string kBackgroundKey = std::string(FullScreenRenderPass::kPassName) + "_b";
const std::string kCopyKey = std::string(FullScreenRenderPass::kPassName) + "_c";
}  // namespace

FullScreenRenderPass::FullScreenRenderPass(RenderPassOwner* layer, bool upsideDown,
                                           GLuint outputTexture, int outputFramebuffer)
    : RenderPass(layer, kPassName, 0, 0),
      mOutputFramebuffer(outputFramebuffer),
      mUpsideDown(upsideDown) {
    // 0 is never the name of a texture object in GL, so it means no output texture. For
    // outputFramebuffer a negative number means none, since 0 names the default framebuffer.
    if (outputTexture != 0) {
        mOutputTexture = std::make_shared<GLTexture>(outputTexture, width(true), height(true),
                                                     false, ColorFormatRGBA);
    }
}

FullScreenRenderPass::~FullScreenRenderPass() = default;

void FullScreenRenderPass::buildShader() {
    std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
    if (shaders) RegisterPrograms(*shaders);
}

// The two programs differ only in their fragment source, so one property serves both calls.
void FullScreenRenderPass::RegisterPrograms(GLShaderManager& shaders) {
    GLShaderProperty property;
    property.vertexSource = Render_GPU_Shaders_FlipVertex_glsl;
    property.priority = kGLShaderPriority0;
    property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
    property.fragmentSource = Render_GPU_Shaders_BackgroundFragment_glsl;
    shaders.addShader(kBackgroundKey, property);
    property.fragmentSource = Render_GPU_Shaders_CopyFragment_glsl;
    shaders.addShader(kCopyKey, property);
}

// Registers only when the first lookup misses. The second lookup's result is returned as it is,
// null included.
std::shared_ptr<GLShader> FullScreenRenderPass::CopyProgram(GLShaderManager& shaders) {
    std::shared_ptr<GLShader> program = shaders.getShader(kCopyKey);
    if (program) return program;
    RegisterPrograms(shaders);
    return shaders.getShader(kCopyKey);
}

void FullScreenRenderPass::setJustCopy(bool justCopy) {
    if (justCopy == mJustCopy) return;
    mJustCopy = justCopy;
    // mShader keeps the program of the former mode until the next drawSelf looks up the other key.
    mShaderDirty = true;
}

void FullScreenRenderPass::setCustomOutput(std::shared_ptr<GLTexture> texture) {
    if (mOutputDestination) {
        mOutputDestination->setTexture(std::move(texture));
    } else {
        mOutputTexture = std::move(texture);
    }
}

std::shared_ptr<GLTexture> FullScreenRenderPass::getOutputTexture() const {
    if (mOutputTexture) return mOutputTexture;
    if (mOutputDestination) return mOutputDestination->texture();
    return nullptr;
}

// Also null while an output is set but prepareForFrame has not built its destination yet, and
// again after unprepare.
std::shared_ptr<GLRenderDestination> FullScreenRenderPass::getDestination() const {
    if (!mOutputTexture && mOutputFramebuffer < 0) return nullptr;
    return mOutputDestination;
}

bool FullScreenRenderPass::useCustomOutputDestination() const {
    return mOutputTexture != nullptr || mOutputFramebuffer >= 0;
}

void FullScreenRenderPass::prepareForFrame(const TimeUnit&) {
    // A destination once built is kept from frame to frame with the size it was built at; after
    // unprepare the next call builds one at the current size.
    if (!useCustomOutputDestination() || mOutputDestination || mUseCurrentDestination) return;
    // The framebuffer wins when a texture is set as well.
    if (mOutputFramebuffer >= 0) {
        mOutputDestination = std::make_shared<GLRenderDestination>(
            width(true), height(true), static_cast<GLuint>(mOutputFramebuffer));
        return;
    }
    // Not null here: an output is set, and it is not a framebuffer.
    mOutputTexture->width = width(true);
    mOutputTexture->height = height(true);
    mOutputDestination = std::make_shared<GLRenderDestination>(mOutputTexture);
}

bool FullScreenRenderPass::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    const bool ownOutput = mOutputDestination && !mUseCurrentDestination;
    // Must come before useCurrentDestination, which would otherwise act on the destination that
    // was current before this pass.
    if (ownOutput) destinations.pushDestination(mOutputDestination);
    destinations.useCurrentDestination(true);

    if (!mShader || mShaderDirty) {
        mShaderDirty = false;
        const std::string& key = mJustCopy ? kCopyKey : kBackgroundKey;
        mShader = settings->mShaderManager->getShader(key);
        if (!mShader) {
            buildShader();
            mShader = settings->mShaderManager->getShader(key);
        }
    }
    if (mShader) {
        GLShader& shader = *mShader;
        shader.useProgram();
        shader.setUniformTexture("texture_q1k", GL_TEXTURE_2D, input->id, 0);
        // Set for the background program only; the copy mode leaves the colour out.
        if (!mJustCopy) shader.setUniform4f("color", mBackgroundColor);
        // Only a difference in orientation flips: an upside-down input for an upside-down output
        // gives 1, the same input for an upright output gives -1.
        shader.setUniform1f("flip", mUpsideDown == input->upsideDown ? 1.0f : -1.0f);
        DrawGLQuad(shader, settings->mQuadBuffer);
        shader.unuseProgram();
        OpenGLSuite* gl = Driver::GL();
        // Unbinds input from unit 0, so that it is not still bound there if something later
        // renders into it.
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }

    if (mOutputDestination && destinations.currentDestination() == mOutputDestination) {
        destinations.popDestination();
    }
    return true;
}

// mOutputTexture and mOutputFramebuffer are kept, so the next prepareForFrame can build the
// destination again.
void FullScreenRenderPass::unprepare() {
    mOutputDestination.reset();
    mShader.reset();
}

}  // namespace Tolvane::Core
