/*
 * Turns the caller's textures and weights into MergeData entries, sets them as the uniforms of a
 * program registered at construction, and draws one quad with all inputs bound at once. The name
 * and entry lists are members, so their storage is reused from draw to draw.
 */
#include "Render/GPU/MergeRender.h"

#include "Render/GPU/Driver.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLQuad.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

MergeRender::MergeRender(RenderPassOwner* layer) : mLayer(layer) {
    std::shared_ptr<GLShaderManager> shaders = layer ? layer->shaderManager() : nullptr;
    if (!shaders) return;
    GLShaderProperty property;
    property.vertexSource = Render_GPU_Shaders_GlowMergeVertex_glsl;
    property.fragmentSource = Render_GPU_Shaders_GlowMergeFragment_glsl;
    property.priority = kGLShaderPriority2;
    property.attributeBindings = {{"position", 0}, {"input_uv", 1}};
    shaders->addShader(kShaderKey, property);
}

void MergeRender::draw(const std::vector<std::shared_ptr<GLTexture>>& textures,
                       const std::vector<float>& weights) {
    if (mLayer == nullptr) return;
    std::shared_ptr<GLGlobalSettings> settings = mLayer->glGlobalSettings();
    if (!settings) return;
    mNames.clear();
    // A null texture keeps its place as name 0, so the ones after it stay paired with their own
    // weights.
    for (const auto& texture : textures) mNames.push_back(texture ? texture->id : 0);
    // Alloc leaves the list alone when the counts don't match, so without this clear the previous
    // draw's entries would be used again. Three textures with four weights thus draw with all
    // inputs at zero.
    mData.clear();
    MergeData::Alloc(mNames, weights, mData);

    // This precedes the program lookup, so the destination is made current even when no program is
    // found and nothing is drawn.
    settings->mFrameBufferManager->useCurrentDestination(true);
    if (!mShader) mShader = settings->mShaderManager->getShader(kShaderKey);
    if (!mShader) return;
    GLShader& shader = *mShader;
    shader.useProgram();
    static const char* const kWeightNames[kMaxInputs] = {"m0", "m1", "m2", "m3", "m4"};
    static const char* const kTextureNames[kMaxInputs] = {"t0", "t1", "t2", "t3", "t4"};
    for (int k = 0; k < kMaxInputs; ++k) {
        // A missing entry adds nothing: texture 0 with weights (0, 0).
        const bool present = static_cast<size_t>(k) < mData.size();
        const MergeData entry = present ? mData[k] : MergeData();
        shader.setUniform2f(kWeightNames[k], entry.multiplier, entry.addend);
        shader.setUniformTexture(kTextureNames[k], GL_TEXTURE_2D, entry.texture, k);
    }
    DrawGLQuad(shader, settings->mQuadBuffer);
    shader.unuseProgram();
    OpenGLSuite* gl = Driver::GL();
    // Counting down leaves unit 0 as the active one.
    for (int k = kMaxInputs - 1; k >= 0; --k) {
        gl->glActiveTexture(GL_TEXTURE0 + k);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }
}

}  // namespace Tolvane::Core
