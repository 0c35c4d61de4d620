/*
 * Runs a horizontal and a vertical pass per iteration, swapping between two textures that are
 * allocated once at full size. Smaller iterations use only a corner of them, so each pass is told
 * through inputScale what fraction of its source holds picture. The input is premultiplied once
 * before the loop, and only the last vertical pass writes to the caller's destination.
 */
#include "Render/Effects/Blur/FastBlurStrengthEqualOneRender.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectTarget.h"
#include "Render/GPU/Driver.h"

extern const char Render_Effects_Blur_FastBlurStrengthOneVertex_glsl[];
extern const char Render_Effects_Blur_FastBlurStrengthOneFragment_glsl[];

namespace Tolvane::Core {

namespace {

constexpr float kScales[FastBlurStrengthEqualOneRender::kIterations] = {0.2f, 0.3f, 0.5f, 0.8f,
                                                                        1.0f};

}  // namespace

FastBlurStrengthEqualOneRender::FastBlurStrengthEqualOneRender(RenderPassOwner* layer)
    : mLayer(layer),
      mPass(kShaderKey, Render_Effects_Blur_FastBlurStrengthOneFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Blur_FastBlurStrengthOneVertex_glsl) {
    mPass.registerProgram(layer);
}

bool FastBlurStrengthEqualOneRender::draw(const Vec2i& size,
                                          const std::shared_ptr<GLTexture>& input, float amount) {
    // The scales below are divided by the amount, so 0 must not get past this point.
    if (!input || amount <= 0.0f) return false;
    // The passes' premultiplied pictures are divided by their alpha by the next pass.
    const ColorFormat format = EffectPreciseFormat(mLayer);
    std::shared_ptr<GLTexture> across = EffectTempTexture(mLayer, size.x, size.y, format);
    std::shared_ptr<GLTexture> down = EffectTempTexture(mLayer, size.x, size.y, format);
    if (!across || !down) return false;
    OpenGLSuite* gl = Driver::GL();
    // One pass from source into the bound destination, drawn into its lower-left w x h part.
    auto pass = [&](const GLTexture& source, float dx, float dy, float inputScale, int w, int h,
                    int viewW, int viewH, bool straightOut) {
        GLShader* shader = mPass.begin(mLayer, source, true, false, "source");
        if (shader == nullptr) return false;
        gl->glViewport(0, 0, viewW, viewH);
        // This is the size of the scaled picture, not of the viewport; the two differ in the last
        // pass when its scale is below 1.
        shader->setUniform2f("resolution", static_cast<float>(w), static_cast<float>(h));
        shader->setUniform2f("direction", dx, dy);
        shader->setUniform1f("inputScale", inputScale);
        shader->setUniform1f("amount", amount);
        shader->setUniform1f("blendGamma", kBlendGamma);
        shader->setUniform1f("straightOut", straightOut ? 1.0f : 0.0f);
        mPass.draw();
        return true;
    };
    std::shared_ptr<GLTexture> source = mPremultiply.draw(mLayer, input);
    if (!source) return false;
    // The premultiplied copy is read over its full extent; later iterations read a texture filled
    // only up to the scale of the iteration before.
    float previousScale = 1.0f;
    for (int i = 0; i < kIterations; ++i) {
        // An amount of 0.5 gives scales 0.4, 0.6, 1, 1 and 1, so a width of 1000 is worked at 400,
        // 600 and then 1000. Amounts up to 0.2 run all five iterations at full size. The lower
        // bound of 1 on each side keeps a tiny picture from vanishing.
        const float f = std::min(kScales[i] / amount, 1.0f);
        const int w = std::max(static_cast<int>(std::floor(f * static_cast<float>(size.x))), 1);
        const int h = std::max(static_cast<int>(std::floor(f * static_cast<float>(size.y))), 1);
        // The horizontal pass changes scale, reading at the previous one and writing at f; the
        // vertical pass then reads and writes at f, except in the last iteration.
        if (!WithTempTarget(mLayer, across, [&] {
                return pass(*source, 1.0f, 0.0f, previousScale, w, h, w, h, false);
            })) {
            return false;
        }
        const bool last = i == kIterations - 1;
        if (last) {
            // The last pass reads the scaled picture and fills the whole destination.
            if (!pass(*across, 0.0f, 1.0f, f, w, h, size.x, size.y, true)) return false;
        } else if (!WithTempTarget(mLayer, down, [&] {
                       return pass(*across, 0.0f, 1.0f, f, w, h, w, h, false);
                   })) {
            return false;
        }
        // The next iteration reads down while writing across, then reads across while writing
        // down, so no pass samples the texture it draws into.
        source = down;
        previousScale = f;
    }
    return true;
}

}  // namespace Tolvane::Core
