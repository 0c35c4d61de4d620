/*
 * Draws geometry supplied by the caller with the blend pass's fragment text, so a picture is
 * blended with its background only where that geometry lands.
 */
#include "Render/GPU/AreaBlendPass.h"

#include "Render/GPU/BlendPassShaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

AreaBlendPass::AreaBlendPass(RenderPassOwner* owner)
    : mOwner(owner),
      mPrograms(kPassName, Render_GPU_Shaders_AreaBlendVertex_glsl,
                Render_GPU_Shaders_BlendPassFragment_glsl) {}

void AreaBlendPass::draw(const GLTexture& picture, const GLTexture& background, BlendMode mode,
                         const Mat4T<float>& mvp, const std::function<void()>& drawGeometry) {
    // The background is a reference, so the flag is true here and in the unbinding below. Without
    // an owner the program comes from the pass's own cache.
    GLShader& shader = mPrograms.select(mOwner ? mOwner->shaderManager() : nullptr, true, mode);
    shader.useProgram();
    shader.setUniformMatrix4f("umvp", mvp);
    shader.setUniform1f("alpha", 1.0f);
    SetBlendPassTextures(shader, picture, &background);
    drawGeometry();
    shader.unuseProgram();
    UnbindBlendPassTextures(true);
}

}  // namespace Tolvane::Core
