/*
 * Blends two pictures into the destination with one of the glow modes. A glow code is mapped to a
 * general blend mode, whose GLSL is wrapped in a function blendColor and registered in the layer's
 * shader manager. The constructor registers codes 0 to 5; draw looks the program up, builds it if
 * it is absent, and keeps it until the mode changes.
 */
#include "Render/GPU/BlendRender.h"

#include <string>

#include "Render/GPU/BlendModes.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

namespace {

constexpr int kGlowProgramCount = 6;

// Made from the glow code, not the mapped mode, so two codes that map to Add have separate
// entries.
std::string glowKey(int code) { return "Glow_BlendRender_" + std::to_string(code); }

}  // namespace

BlendRender::BlendRender(RenderPassOwner* layer) : mLayer(layer) {
    for (int code = 0; code < kGlowProgramCount; ++code) {
        buildShader(static_cast<GlowBlendMode>(code));
    }
}

BlendMode BlendRender::getBlendModeFromGlow(GlowBlendMode mode) {
    switch (mode) {
        case kGlowBlendMultiply:
            return kBlendMultiply;
        case kGlowBlendAdd:
            return kBlendAdd;
        case kGlowBlendLighten:
            return kBlendLighten;
        case kGlowBlendScreen:
            return kBlendScreen;
        case kGlowBlendOverlay:
            return kBlendOverlay;
        default:
            return kBlendAdd;
    }
}

void BlendRender::buildShader(GlowBlendMode mode) {
    std::shared_ptr<GLShaderManager> shaders = mLayer ? mLayer->shaderManager() : nullptr;
    if (!shaders) return;
    const BlendMode blendMode = getBlendModeFromGlow(mode);
    GLShaderProperty property;
    property.vertexSource = Render_GPU_Shaders_GlowBlendVertex_glsl;
    property.fragmentSource = Render_GPU_Shaders_GlowBlendFragment_glsl;
    // The definition follows the fragment text, so a call to blendColor there needs a prototype:
    // GLSL wants functions declared before use. For Multiply the wrapper returns
    // BlendMultiply(base, over).
    property.fragmentSource += "\n";
    property.fragmentSource += BlendModes::GetBlendDefineStr(blendMode);
    property.fragmentSource += "\nvec3 blendColor(vec3 base, vec3 over) {\n    return ";
    property.fragmentSource += BlendModes::GetBlendName(blendMode);
    property.fragmentSource += "(base, over);\n}\n";
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}, {"input_uv", 1}};
    shaders->addShader(glowKey(mode), property);
}

void BlendRender::draw(const std::shared_ptr<GLTexture>& base,
                       const std::shared_ptr<GLTexture>& blend, GlowBlendMode mode, float) {
    // The early returns come before blending is enabled, so none of them leaves it on.
    if (!base || !blend || mLayer == nullptr) return;
    std::shared_ptr<GLGlobalSettings> settings = mLayer->glGlobalSettings();
    if (!settings) return;
    OpenGLSuite* gl = Driver::GL();
    settings->enableBlend();
    // Treats the shader's output as premultiplied: 0.1 at alpha 0.25 over 0.8 gives 0.1 + 0.8 *
    // 0.75 = 0.7.
    gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    settings->mFrameBufferManager->useCurrentDestination(true);
    // A null mShader also leads here, so a failed lookup is tried again at the next draw.
    if (mode != mGlowBlendMode || !mShader) {
        mGlowBlendMode = mode;
        mShader = settings->mShaderManager->getShader(glowKey(mode));
        if (!mShader) {
            buildShader(mode);
            mShader = settings->mShaderManager->getShader(glowKey(mode));
        }
    }
    if (mShader) {
        GLShader& shader = *mShader;
        shader.useProgram();
        shader.setUniformTexture("baseTexture", GL_TEXTURE_2D, base->id, 0);
        shader.setUniform1f("flip", base->upsideDown ? -1.0f : 1.0f);
        shader.setUniformTexture("blendTexture", GL_TEXTURE_2D, blend->id, 1);
        DrawGLQuad(shader, settings->mQuadBuffer);
        shader.unuseProgram();
        // Unit 1 goes first so that unit 0 is left active.
        gl->glActiveTexture(GL_TEXTURE1);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Stands outside the test for a program, so blending goes off even when nothing was drawn.
    settings->disableBlend();
}

}  // namespace Tolvane::Core
