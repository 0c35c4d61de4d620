/*
 * Draws the input through one premultiplying program into a temporary target and hands the result
 * to the caller. The target is requested in the precise format of the owner, then filled by a
 * single pass, and null is returned as soon as a step fails.
 */
#include "Render/Effects/Common/PremultiplyPass.h"

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/RenderPassOwner.h"

extern const char Render_Effects_Common_PremultiplyFragment_glsl[];
extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];

namespace Tolvane::Core {

PremultiplyPass::PremultiplyPass()
    : mPass(kShaderKey, Render_Effects_Common_PremultiplyFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Common_EffectVertexPlainB_glsl) {}

std::shared_ptr<GLTexture> PremultiplyPass::draw(RenderPassOwner* owner,
                                                 const std::shared_ptr<GLTexture>& input) {
    if (owner == nullptr || !input) return nullptr;
    // Premultiplied bytes would lose the colour of faint pixels.
    std::shared_ptr<GLTexture> out =
        EffectTempTexture(owner, input->width, input->height, EffectPreciseFormat(owner));
    if (!out) return nullptr;
    const bool drawn = WithTempTarget(owner, out, [&] {
        // A program that cannot begin ends the draw with false, so the unfilled texture is never
        // returned as a copy.
        if (mPass.begin(owner, *input, true, false, "videoTexture") == nullptr) return false;
        mPass.draw();
        return true;
    });
    // On failure the pooled texture is let go when out leaves scope.
    if (!drawn) return nullptr;
    // Copied as stored: the copy keeps the input's orientation.
    out->upsideDown = input->upsideDown;
    return out;
}

}  // namespace Tolvane::Core
